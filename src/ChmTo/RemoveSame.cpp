// The per-page driver of distillation: find the header and footer blocks that most contents
// pages share, narrow every page past them, drop the caption block when pages repeat it,
// extract each page's content and cut pages that several entries point into. Then the pages
// that only links reach join the contents under one caption, or stay out.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ChmTo/ChmTo.h"
#include "ChmTo/DistillText.h"
#include "ChmTo/LinkPaths.h"
#include "HTMLProcess/functions.h"

namespace qm {

namespace {

// Texts whose lengths differ by more than 50 are never similar (nor is an empty text), so
// that test, which costs nothing, spares most comparisons.
bool MayBeSimilar(const String& a, const String& b) {
  if (a.empty() || b.empty()) return false;
  return (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) <= 50;
}

// Two pages' current blocks match: the same text, or the same navigation skeleton with other
// link targets and texts.
enum class BlockMatch { None, Text, Navigation };
BlockMatch Match(const TChmTopicFile& a, const TChmTopicFile& b) {
  if (MayBeSimilar(a.Text, b.Text) && IsSimilarText(a.Text, b.Text)) return BlockMatch::Text;
  if (!a.Skeleton.empty() && a.Skeleton == b.Skeleton) return BlockMatch::Navigation;
  return BlockMatch::None;
}

// One phase of the shared-block search: while page j's current block is shared by at least
// `threshold` other contents pages, every page holding that block moves past it. removed
// counts the blocks each rule took away.
template <typename Step>
void RemoveCommonBlocks(TChmTopicFileList& pages, int contentsPages, int threshold, TRemovedBlocks& removed,
                        Step step) {
  auto mayMatch = [](const TChmTopicFile& a, const TChmTopicFile& b) {
    return MayBeSimilar(a.Text, b.Text) || (!a.Skeleton.empty() && a.Skeleton == b.Skeleton);
  };
  auto take = [&](TChmTopicFile& p, BlockMatch m) {
    ++(m == BlockMatch::Text ? removed.Shared : removed.Navigation);
    step(p);
  };
  int j = 0;
  while (j < pages.Count()) {
    TChmTopicFile* pj = pages.Items(j);
    // Only whether `threshold` pages share the block matters: the count stops as soon as it is
    // reached, or as soon as the pages left could no longer reach it.
    int candidates = 0;
    for (int c = 0; c < contentsPages; ++c)
      if (c != j && mayMatch(*pj, *pages.Items(c))) ++candidates;
    int shared = 0;
    for (int c = 0; c < contentsPages && shared < threshold && shared + candidates >= threshold; ++c) {
      if (c == j || !mayMatch(*pj, *pages.Items(c))) continue;
      --candidates;
      if (Match(*pj, *pages.Items(c)) != BlockMatch::None) ++shared;
    }
    if (shared < threshold) {
      ++j;
      continue;
    }
    BlockMatch own = BlockMatch::Navigation;
    for (int l = 0; l < pages.Count(); ++l) {
      TChmTopicFile* pl = pages.Items(l);
      if (l == j) continue;
      const BlockMatch m = Match(*pj, *pl);
      if (m == BlockMatch::Text) own = BlockMatch::Text;
      if (m != BlockMatch::None) take(*pl, m);
    }
    take(*pj, own);
  }
}

// The page an entry's page part names, found the way page collection listed it. `pages` is a
// sorted index of the page list by file name (a list of thousands of pages is searched once
// per entry).
TChmTopicFile* PageOfEntry(const TStringList<TChmTopicFile>& pages, const String& root, const String& pagePart) {
  if (pagePart.empty()) return nullptr;
  const int k = pages.IndexOf(link::NormalizeFullPath(root + pagePart));
  return k < 0 ? nullptr : pages.Objects(k);
}

// A path below the work folder, relative to it.
String RelativeToRoot(const String& path, const String& root) {
  if (path.size() >= root.size() && SameText(path.substr(0, root.size()), root)) return path.substr(root.size());
  return path;
}

// A title part every page repeats (" - PanoTools.org Wiki", "KeePass: ") names the site, not
// the topic. It counts as such only when it holds a separator and leaves each title a word.
bool IsSiteAffix(const String& affix) {
  return affix.find_first_of(u"-|:\u2013\u2014\u00B7") != String::npos;
}

void DropSharedTitleAffixes(const std::vector<TTitleList*>& entries) {
  if (entries.size() < 2) return;
  const String& first = entries[0]->Topic;
  size_t prefix = first.size(), suffix = first.size();
  for (size_t k = 1; k < entries.size(); ++k) {
    const String& t = entries[k]->Topic;
    size_t p = 0;
    while (p < prefix && p < t.size() && t[p] == first[p]) ++p;
    prefix = p;
    size_t q = 0;
    while (q < suffix && q < t.size() && t[t.size() - 1 - q] == first[first.size() - 1 - q]) ++q;
    suffix = q;
  }
  // Whole words only: the prefix ends, the suffix begins, at a space.
  while (prefix > 0 && first[prefix - 1] != u' ') --prefix;
  while (suffix > 0 && first[first.size() - suffix] != u' ') --suffix;
  const String pre = first.substr(0, prefix), post = first.substr(first.size() - suffix);
  const bool dropPre = IsSiteAffix(pre), dropPost = IsSiteAffix(post);
  for (const TTitleList* e : entries) {
    const String& t = e->Topic;
    const size_t from = dropPre ? prefix : 0, to = t.size() - (dropPost ? suffix : 0);
    if (to <= from || TrimWhitespace(t.substr(from, to - from)).empty()) return;  // a title would vanish
  }
  for (TTitleList* e : entries) {
    String& t = e->Topic;
    const size_t from = dropPre ? prefix : 0, to = t.size() - (dropPost ? suffix : 0);
    t = TrimWhitespace(t.substr(from, to - from));
  }
}

// Puts back around each page's kept element the text its content window holds beside it,
// less the blocks that are navigation: the same text, or the same navigation skeleton, on at
// least `threshold` other contents pages (the rules of the shared-block search, wherever the
// block stands). Such a block loses its inline content; the block tags around it stay.
void KeepTextBeside(TChmTopicFileList& pages, int contentsPages, int threshold, TRemovedBlocks& removed) {
  struct Side {
    String* markup;
    std::vector<TMarkupBlock> blocks;
  };
  std::vector<std::vector<Side>> sides(size_t(pages.Count()));
  std::unordered_map<String, int> texts, skeletons;  // pages holding each, contents pages only
  for (int k = 0; k < pages.Count(); ++k) {
    TChmTopicFile* p = pages.Items(k);
    if (p->LeadOut.empty() && p->TailOut.empty()) continue;
    std::unordered_set<String> seenText, seenSkeleton;
    for (String* m : {&p->LeadOut, &p->TailOut}) {
      Side side{m, SplitMarkupBlocks(*m)};
      if (k < contentsPages)
        for (const TMarkupBlock& b : side.blocks) {
          if (!b.Text.empty() && seenText.insert(b.Text).second) ++texts[b.Text];
          if (!b.Skeleton.empty() && seenSkeleton.insert(b.Skeleton).second) ++skeletons[b.Skeleton];
        }
      sides[size_t(k)].push_back(std::move(side));
    }
  }
  auto sharedBy = [](const std::unordered_map<String, int>& counts, const String& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
  };
  for (int k = 0; k < pages.Count(); ++k) {
    TChmTopicFile* p = pages.Items(k);
    if (sides[size_t(k)].empty()) continue;
    const int self = k < contentsPages ? 1 : 0;
    String kept[2];
    bool anyText = false;
    for (size_t s = 0; s < 2; ++s) {
      const Side& side = sides[size_t(k)][s];
      size_t at = 0;
      for (const TMarkupBlock& b : side.blocks) {
        if (b.Text.empty()) continue;
        const bool navigation = threshold >= 1 && (sharedBy(texts, b.Text) - self >= threshold ||
                                                   (!b.Skeleton.empty() && sharedBy(skeletons, b.Skeleton) - self >= threshold));
        if (navigation) {
          ++removed.Beside;
          kept[s] += side.markup->substr(at, b.From - at);
          at = b.To;
        } else {
          anyText = true;
        }
      }
      kept[s] += side.markup->substr(at);
    }
    // Nothing but navigation beside the element: the element alone, as before.
    if (anyText) p->Body = kept[0] + p->Body + kept[1];
    p->LeadOut.clear();
    p->TailOut.clear();
  }
}

// Whether the page's current block (reported by SearchDown) is its caption and nothing more.
// A block of several paragraphs whose first ones are the caption holds text of the topic after
// them. A page without a caption or title element is named by that block (Title3): it is the
// caption.
bool IsWholeCaption(TChmTopicFile& p) {
  if (TrimWhitespace(p.Title1).empty() && TrimWhitespace(p.Title2).empty()) return true;
  if (!p.IsTitle(p.Text)) return false;
  const size_t from = size_t(std::max(p.SamePointL, 1) - 1);
  const size_t to = std::min(size_t(std::max(p.i, 0)), p.Body.size());
  String text;
  for (size_t k = from; k < to; ++k) {
    if (p.Body[k] != u'<') {
      text += p.Body[k];
      continue;
    }
    const size_t end = p.Body.find(u'>', k);
    if (end == String::npos || end >= to) break;
    size_t n = k + 1;
    if (n < end && p.Body[n] == u'/') ++n;
    const bool paragraph = n + 1 <= end && (p.Body[n] == u'p' || p.Body[n] == u'P') &&
                           (n + 1 == end || IsSpaceChar(p.Body[n + 1]) || p.Body[n + 1] == u'/');
    if (paragraph) {
      const String head = distill::BlockText(text);
      if (!head.empty() && head.size() < p.Text.size() && (p.IsSimilar(head, p.Title1) || p.IsSimilar(head, p.Title2)))
        return false;
    }
    k = end;
  }
  return true;
}

}  // namespace

void Tchm2word::RemoveSame() {
  TopicList.Clear();
  RemovedBlocks = TRemovedBlocks{};
  for (int k = 0; k < Files.Count(); ++k) {
    const TTitleList* entry = Files.Objects(k);
    TopicList.Add(std::make_unique<TChmTopicFile>(Files[k], entry ? entry->Topic : String(), this));
  }
  for (int k = 0; k < NonTocicFiles.Count(); ++k)
    TopicList.Add(std::make_unique<TChmTopicFile>(NonTocicFiles[k], String(), this));

  // First page of a name wins, as in a search of the page list.
  TStringList<TChmTopicFile> byName(true, false, true);
  for (int k = 0; k < TopicList.Count(); ++k) byName.Add(TopicList.Items(k)->Filename, TopicList.Items(k));

  // Fragments become bookmarks of their page; count the entries that name each page.
  for (int k = 0; k < List.Count(); ++k) {
    TTitleList* entry = List.Items(k);
    const UrlParts parts = SplitUrlAnchor(entry->Url);
    TChmTopicFile* page = PageOfEntry(byName, rootFolder, parts.FileName);
    if (!page) continue;
    if (!parts.Anchor.empty() && !page->Bookmarks.GetItemByName(parts.Anchor)) {
      auto b = std::make_unique<TBookmark>();
      b->Name = parts.Anchor;
      b->Title = entry->Topic;
      page->Bookmarks.Add(std::move(b));
    }
    ++page->QuoteCount;
  }
  // A page named by one entry only is shown whole.
  for (int k = 0; k < List.Count(); ++k) {
    TTitleList* entry = List.Items(k);
    const UrlParts parts = SplitUrlAnchor(entry->Url);
    TChmTopicFile* page = PageOfEntry(byName, rootFolder, parts.FileName);
    if (page && page->QuoteCount == 1) entry->Url = parts.FileName;
  }
  // An entry naming a page whole, with entries for fragments of that page below it (a class
  // page, then one entry per member): printed whole, the page would repeat every section.
  for (int k = 0; k < List.Count(); ++k) {
    const TTitleList* entry = List.Items(k);
    if (entry->Status != 0) continue;
    const UrlParts parts = SplitUrlAnchor(entry->Url);
    if (!parts.Anchor.empty()) continue;
    TChmTopicFile* page = PageOfEntry(byName, rootFolder, parts.FileName);
    if (!page || page->QuoteCount <= 1 || page->HeadOnly) continue;
    for (int j = k + 1; j < List.Count() && List.Items(j)->Level > entry->Level; ++j) {
      const UrlParts child = SplitUrlAnchor(List.Items(j)->Url);
      if (List.Items(j)->Status == 0 && !child.Anchor.empty() &&
          PageOfEntry(byName, rootFolder, child.FileName) == page) {
        page->HeadOnly = true;
        break;
      }
    }
  }

  const int N = Files.Count();
  const int T = int(std::lround(N * 0.8));

  // A block counts as shared only when T other contents pages hold it; with no contents page
  // nothing can be shared (and a zero threshold would call every block shared).
  if (T >= 1) {
    for (int k = 0; k < TopicList.Count(); ++k) {
      TChmTopicFile* p = TopicList.Items(k);
      p->IniticalizeTags();
      p->i = p->h;
      p->SearchUp();
    }
    RemoveCommonBlocks(TopicList, N, T, RemovedBlocks, [](TChmTopicFile& p) { p.SearchUp(); });

    for (int k = 0; k < TopicList.Count(); ++k) {
      TChmTopicFile* p = TopicList.Items(k);
      p->IniticalizeTags();
      p->FindText = false;
      p->InTag = false;
      p->IsTagName = false;
      p->TagAll.clear();
      p->TagName.clear();
      p->Text.clear();
      p->i = 1;
      p->SearchDown();
    }
    RemoveCommonBlocks(TopicList, N, T, RemovedBlocks, [](TChmTopicFile& p) { p.SearchDown(); });

    // Pages that open with their own caption lose that block.
    int titled = 0;
    for (int k = 0; k < N && k < TopicList.Count(); ++k)
      if (TopicList.Items(k)->IsTitle(TopicList.Items(k)->Text)) ++titled;
    if (titled > N * 0.8) {
      for (int k = 0; k < TopicList.Count(); ++k) {
        TChmTopicFile* p = TopicList.Items(k);
        p->Title3 = p->Text;
        // Only a block that is the caption leaves whole. One that holds more (the caption and
        // the sentence after it, in paragraphs of one container) is left to the distiller,
        // which drops the caption alone; one that is no caption is text of the topic.
        if (!IsWholeCaption(*p)) continue;
        p->TitleFound = true;
        ++RemovedBlocks.Captions;
        p->SearchDown();
      }
      RemoveCommonBlocks(TopicList, N, T, RemovedBlocks, [](TChmTopicFile& p) { p.SearchDown(); });
    }
  }

  for (int k = 0; k < TopicList.Count(); ++k) TopicList.Items(k)->Body = TopicList.Items(k)->Distiller();
  KeepTextBeside(TopicList, N, T, RemovedBlocks);

  for (int k = 0; k < TopicList.Count(); ++k) {
    TChmTopicFile* p = TopicList.Items(k);
    p->FindAnchors();
    if (p->QuoteCount > 1) {
      p->ProcessBookmarks();
      p->Bookmarks.Sort();
      p->SplitFileByBookmark();
      if (p->HeadOnly && p->Bookmarks.Count() > 0) {
        const int first = std::clamp(p->Bookmarks.Items(0)->Position, 1, int(p->Body.size()) + 1);
        p->Body = RepairTableEdges(p->Body.substr(0, size_t(first - 1)));
        p->FindAnchors();
      }
    }
    SaveTextFile(p->BeforeBody + p->Body + p->AfterBody, p->Filename);
  }
}

void Tchm2word::NonTocFileToToc() {
  if (Discard || NonTocicFiles.Count() == 0) return;

  auto caption = std::make_unique<TTitleList>();
  caption->Topic = Addenda;
  caption->Level = 0;
  caption->Status = 2;
  List.Add(std::move(caption));

  std::vector<TTitleList*> titled;  // entries named by their page's title element
  for (int k = 0; k < NonTocicFiles.Count(); ++k) {
    const String& path = NonTocicFiles[k];
    auto entry = std::make_unique<TTitleList>();
    // The title element is markup: its character references are decoded like any heading's.
    entry->Topic = TrimWhitespace(DecodeEntities(GetHtmlTitle(LoadTextFile(path, String()))));
    const bool hasTitle = !entry->Topic.empty();
    // Without a title: the keyword of a page only the index reaches, else the page's first block.
    if (entry->Topic.empty())
      if (const auto it = IndexOnlyPages.find(LowerAscii(path)); it != IndexOnlyPages.end()) entry->Topic = it->second;
    if (entry->Topic.empty())
      if (const TChmTopicFile* page = TopicList.GetItemByFilename(path)) entry->Topic = page->Title3;
    entry->Level = 1;
    entry->Url = RelativeToRoot(path, rootFolder);
    entry->Status = 0;
    TTitleList* added = List.Add(std::move(entry));
    NonTocicFiles.SetObject(k, added);
    if (hasTitle) titled.push_back(added);
  }
  DropSharedTitleAffixes(titled);
}

}  // namespace qm
