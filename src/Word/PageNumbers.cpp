/*
 * Fills the body's PAGEREF field results from the caller's bookmark-to-page lookup, and removes a
 * bookmark's markers. Both edit through EditStory: filling returns 0 because field results count
 * no positions, while removal returns nullopt so the cached bookmark names are rebuilt.
 */
#include "Word/PageNumbers.h"

namespace qm::word {

namespace {

// The bookmark a PAGEREF field code names: "PAGEREF _Toc00000001 \h" gives "_Toc00000001".
String ReferencedBookmark(const String& code) {
  // Leading spaces are skipped; a code not starting with PAGEREF gives an empty name, which the
  // caller skips.
  size_t i = code.find_first_not_of(u' ');
  static const String kPageRef = u"PAGEREF";
  if (i == String::npos || code.compare(i, kPageRef.size(), kPageRef) != 0) return String();
  i = code.find_first_not_of(u' ', i + kPageRef.size());
  if (i == String::npos) return String();
  // The name ends at the next space or the code's end: "PAGEREF _Toc1" gives "_Toc1".
  size_t end = code.find(u' ', i);
  return code.substr(i, end == String::npos ? String::npos : end - i);
}

}  // namespace

FilledReferences FillPageReferences(DocumentData& doc,
                                    const std::function<std::optional<int>(const String&)>& pageOf) {
  FilledReferences n;
  // Field results do not count as positions: the story's length is unchanged.
  EditStory(doc.body, [&] {
    for (const ParagraphRef& ref : ListParagraphs(doc.body)) {
      for (Inline& item : ref.paragraph->items) {
        Field* f = std::get_if<Field>(&item);
        if (!f) continue;
        const String name = ReferencedBookmark(f->code);
        if (name.empty()) continue;
        ++n.found;
        // A field whose bookmark pageOf cannot place keeps its old result and is counted only in
        // found.
        if (auto page = pageOf(name)) {
          f->result = FromUtf8(std::to_string(*page));
          ++n.filled;
        }
      }
    }
    return 0L;
  });
  return n;
}

void RemoveBookmark(DocumentData& doc, const String& name) {
  EditStory(doc.body, [&]() -> std::optional<long> {
    for (const ParagraphRef& ref : ListParagraphs(doc.body)) {
      auto& items = ref.paragraph->items;
      // Starts and ends of the name are erased in every paragraph, so a bookmark spanning
      // paragraphs goes whole.
      std::erase_if(items, [&](const Inline& it) {
        if (auto* s = std::get_if<BookmarkStart>(&it)) return s->name == name;
        if (auto* e = std::get_if<BookmarkEnd>(&it)) return e->name == name;
        return false;
      });
    }
    return std::nullopt;  // a bookmark name gone
  });
}

}  // namespace qm::word
