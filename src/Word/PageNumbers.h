#pragma once
// Page numbers laid out elsewhere (by the office process) written into the document's page
// references, so that the table of contents and the index show them without the reader having
// to refresh their fields.
#include <functional>
#include <optional>

#include "Word/Model.h"

namespace qm::word {

// Sets the result of every page reference field (PAGEREF name ...) of the body, tables of
// contents included, to pageOf(name) where it knows the bookmark. Returns the number of fields
// found and the number filled.
struct FilledReferences {
  int found = 0;
  int filled = 0;
};
FilledReferences FillPageReferences(DocumentData& doc,
                                    const std::function<std::optional<int>(const String& bookmark)>& pageOf);

// Removes the start and end of the named bookmark from the body.
void RemoveBookmark(DocumentData& doc, const String& name);

}  // namespace qm::word
