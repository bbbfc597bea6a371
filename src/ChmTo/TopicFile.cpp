// One page being distilled (TChmTopicFile), the converter's list of them, and the bookmarks
// that contents fragments set inside a page.
#include "ChmTo/ChmTo.h"

namespace qm {

// ---- TChmTopicFile ------------------------------------------------------------------------

TChmTopicFile::TChmTopicFile() = default;

TChmTopicFile::TChmTopicFile(const String& TopicFile, const String& Title, Tchm2word* owner)
    : TChmTopicFile() {
  Owner = owner;
  Filename = TopicFile;
  Title1 = Title;
  // No code page: the page's own charset declaration decides.
  const HtmlBodyParts parts = SplitHtmlBody(LoadTextFile(TopicFile, String()));
  BeforeBody = parts.BeforeBody;
  Body = parts.Body;
  AfterBody = parts.AfterBody;
  Title2 = TrimWhitespace(DecodeEntities(GetHtmlTitle(BeforeBody)));
  h = int(Body.size());
  L = 0;
  SamePointL = 0;
  // The content window starts out as the whole body.
  SamePointH = h + 1;
}

void TChmTopicFile::IniticalizeTags() {
  Tags.Clear();
  auto root = std::make_unique<THtmlTag>();
  root->Name = u"Root";
  T = root.get();
  CurrentIndex = Tags.Add(std::move(root));
}

// ---- TChmTopicFileList --------------------------------------------------------------------

TChmTopicFile* TChmTopicFileList::GetItemByFilename(const String& FileName) const {
  auto it = byName_.find(LowerAscii(FileName));
  return it == byName_.end() ? nullptr : it->second;
}

// ---- TBookmarks ---------------------------------------------------------------------------

namespace {
// A fragment may be handed over with its '#'.
String BookmarkKey(const String& name) {
  if (!name.empty() && name[0] == u'#') return name.substr(1);
  return name;
}
}  // namespace

TBookmark* TBookmarks::GetItemByName(const String& name) const {
  const int id = GetItemIdByName(name);
  return id < 0 ? nullptr : items_[size_t(id)].get();
}

int TBookmarks::GetItemIdByName(const String& name) const {
  const String key = BookmarkKey(name);
  for (size_t k = 0; k < items_.size(); ++k)
    if (SameText(items_[k]->Name, key)) return int(k);
  return -1;
}

void TBookmarks::Sort() {
  // This exact exchange order fixes which of two bookmarks at the same position comes first,
  // and with it the section numbers of the cut page's files.
  const int n = Count();
  if (n < 2) return;
  for (int a = 0; a <= n - 2; ++a)
    for (int b = a + 1; b <= n - 1; ++b)
      if (items_[size_t(b)]->Position < items_[size_t(a)]->Position) std::swap(items_[size_t(a)], items_[size_t(b)]);
}

}  // namespace qm
