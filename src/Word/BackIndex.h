#pragma once
// A back-of-book index: index entry fields (XE) where the topics stand, and an INDEX field at
// the end of the document whose result lists the entries with their pages.
#include <functional>
#include <optional>
#include <vector>

#include "Word/Model.h"

namespace qm::word {

// One entry of the index: its levels ("Files", "opening" for a subentry) and the bookmarks of
// the places it points at.
struct IndexEntry {
  std::vector<String> path;
  std::vector<String> bookmarks;
};

// The field code of an index entry field for that path: XE "Files:opening".
String IndexEntryFieldCode(const std::vector<String>& path);

// Appends the index at the end of the body: the caption on a new page, then the INDEX field.
// Its result lists every entry (parents before their subentries, sorted without regard to case);
// pages come from pageOf (bookmark to page number) and stay out where it does not know them.
void AppendIndex(DocumentData& doc, const String& caption, const std::vector<IndexEntry>& entries);
// Rebuilds the result of the document's index with the pages now known. False when there is none.
bool FillIndex(DocumentData& doc, const std::vector<IndexEntry>& entries,
               const std::function<std::optional<int>(const String& bookmark)>& pageOf);

}  // namespace qm::word
