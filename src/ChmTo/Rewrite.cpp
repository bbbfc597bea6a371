// The last rewrite of every page shown by the contents: links to other topics become links to
// their bookmarks, anchors get names that cannot clash between topics, and a hint with the
// target's chapter number may follow each such link. Entries that point into a cut page are
// then pointed at its section files.
#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

#include "ChmTo/ChmTo.h"
#include "ChmTo/LinkPaths.h"
#include "HTMLProcess/functions.h"
#include "platform/Files.h"

namespace qm {

namespace {

// Up to and including the last backslash.
String FolderOf(const String& path) {
  const size_t p = path.rfind(u'\\');
  return p == String::npos ? String() : path.substr(0, p + 1);
}

// Replaces every occurrence of what (A-Z compared without case) by with; replaced text is not
// searched again.
// Both the English placeholder and the one in the default hint format of the settings stand
// for the target's chapter number.
String HintText(const String& format, const String& chapterNumber) {
  String s = ReplaceIgnoringCase(format, u"[Title No.]", chapterNumber);
  return ReplaceIgnoringCase(s, u"[\u6807\u9898\u7f16\u53f7]", chapterNumber);
}

// The anchor a fragment lands on: the one of exactly that name, else one whose name differs
// only in letter case (browsers of help files forgive it); null when there is none.
const String* AnchorSpelling(const TStringList<>& anchors, const String& f) {
  if (f.empty()) return nullptr;
  const int exact = anchors.IndexOf(f);
  if (exact >= 0) return &anchors[exact];
  for (const auto& line : anchors.Lines())
    if (SameText(line.Text, f)) return &line.Text;
  return nullptr;
}

bool HasAnchor(const TStringList<>& anchors, const String& f) { return AnchorSpelling(anchors, f) != nullptr; }

// Text as HTML character data.
String EscapeHtml(const String& text) {
  String out;
  for (char16_t c : text) {
    if (c == u'&') out += u"&amp;";
    else if (c == u'<') out += u"&lt;";
    else if (c == u'>') out += u"&gt;";
    else out += c;
  }
  return out;
}

bool IsCodeTag(const String& name) {
  for (const char16_t* t : {u"pre", u"code", u"kbd", u"samp", u"tt"})
    if (SameText(name, t)) return true;
  return false;
}

using Sections = std::vector<Tchm2word::TSectionFile*>;  // of one page, in Index order

// Where a link into a cut page lands: the section of the bookmark the fragment names, else the
// first section holding an anchor of that name. Null when neither exists.
const Tchm2word::TSectionFile* SectionForFragment(const TChmTopicFile* page, const Sections* sections,
                                                  const String& f) {
  if (!page || !sections || f.empty()) return nullptr;
  const int x = page->Bookmarks.GetItemIdByName(f);
  for (const auto* s : *sections)
    if (s->Index == x) return s;
  for (const auto* s : *sections)
    if (HasAnchor(s->Anchors, f)) return s;
  return nullptr;
}

// A link to entry's bookmark, or to the anchor of the fragment f in its page when anchors (the
// anchors of the file that entry shows) hold it; a fragment naming no anchor lands on the topic.
String LinkTo(const TTitleList* entry, const String& f, const TStringList<>* anchors) {
  String v = u"#" + entry->Bookmark;
  if (const String* a = anchors ? AnchorSpelling(*anchors, f) : nullptr) v += u"_" + *a;
  return v;
}

}  // namespace

String Tchm2word::RewriteAttributeValue(const String& N, const String& V, TTitleList* Base,
                                        std::optional<String>& Pending) {
  if (IsAnchorAttribute(N)) {
    if (V.empty()) return V;
    return Base->Bookmark + u"_" + (V[0] == u'#' ? V.substr(1) : V);
  }
  if (!SameText(N, u"href")) return V;

  const UrlParts parts = SplitUrlAnchor(V);
  const String& P = parts.FileName;
  const String& F = parts.Anchor;
  // The page part of Base's url: a section entry still carries its fragment here.
  const String baseUrl = SplitUrlAnchor(Base->Url).FileName;
  IndexForRewrite();
  auto sectionsOf = [this](const TChmTopicFile* page) -> const Sections* {
    const auto it = rewriteSections_.find(page);
    return it == rewriteSections_.end() ? nullptr : &it->second;
  };

  // A link to the topic it stands in gets no hint, however it is written.
  auto target = [&](const TTitleList* e) {
    if (e == Base)
      Pending.reset();
    else
      Pending = e->ChapterNumber;
  };

  if (!P.empty()) {
    if (P.find(u':') != String::npos) return V;  // web, mail, help-file or absolute address
    const String Q = P[0] == u'/' ? UrlToPath(P.substr(1)) : NormalizePath(FolderOf(baseUrl) + UrlToPath(P));
    TTitleList* entry = List.GetItemByUrl(Q);
    const TChmTopicFile* page = RewritePage(rootFolder + Q);
    const Sections* sections = sectionsOf(page);
    // A cut page: a fragment lands on the section that holds it, unless the link comes from
    // the entry that shows the whole page, which keeps its own copy of the anchor.
    if (entry != Base || (page && page->HeadOnly && !HasAnchor(page->Anchors, F))) {
      if (const TSectionFile* s = SectionForFragment(page, sections, F)) {
        target(s->Entry);
        return LinkTo(s->Entry, F, &s->Anchors);
      }
    }
    if (entry) {
      target(entry);
      return LinkTo(entry, F, page ? &page->Anchors : nullptr);
    }
    // A cut page that no entry shows whole: its first section stands for it.
    if (sections && !sections->empty()) {
      target(sections->front()->Entry);
      return LinkTo(sections->front()->Entry, F, nullptr);
    }
    Pending.reset();
    return V;
  }

  if (F.empty()) return V;
  // A link inside the page itself gets no hint. In a section file it may reach into another
  // section of the same page, which is another topic and so gets one.
  const auto own = rewriteShownBy_.find(Base);
  if (own != rewriteShownBy_.end()) {
    const TSectionFile* s = SectionForFragment(own->second->Page, sectionsOf(own->second->Page), F);
    if (s && s->Entry != Base) {
      target(s->Entry);
      return LinkTo(s->Entry, F, &s->Anchors);
    }
    return LinkTo(Base, F, &own->second->Anchors);
  }
  const TChmTopicFile* page = RewritePage(rootFolder + Base->Url);
  // The entry of a page cut below it shows only the page's head: the rest lies in sections.
  if (page && page->HeadOnly && !HasAnchor(page->Anchors, F)) {
    if (const TSectionFile* s = SectionForFragment(page, sectionsOf(page), F)) {
      target(s->Entry);
      return LinkTo(s->Entry, F, &s->Anchors);
    }
  }
  return LinkTo(Base, F, page ? &page->Anchors : nullptr);
}

void Tchm2word::IndexForRewrite() {
  if (rewriteSectionCount_ != SectionFiles.size()) {
    rewriteSections_.clear();
    rewriteShownBy_.clear();
    for (const auto& s : SectionFiles) {
      rewriteSections_[s->Page].push_back(s.get());
      rewriteShownBy_.emplace(s->Entry, s.get());
    }
    for (auto& [page, list] : rewriteSections_)
      std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->Index < b->Index; });
    rewriteSectionCount_ = SectionFiles.size();
  }
}

// Page collection lists pages under their normalised full path; look them up the same way
// (letter case ignored, the first page of a name wins).
TChmTopicFile* Tchm2word::RewritePage(const String& path) {
  if (rewritePageCount_ != TopicList.Count()) {
    rewritePages_.clear();
    for (int k = 0; k < TopicList.Count(); ++k)
      rewritePages_.emplace(LowerAscii(TopicList.Items(k)->Filename), TopicList.Items(k));
    rewritePageCount_ = TopicList.Count();
  }
  const auto it = rewritePages_.find(LowerAscii(link::NormalizeFullPath(path)));
  return it == rewritePages_.end() ? nullptr : it->second;
}

String Tchm2word::ChangeUrlBookmark(const String& str, TTitleList* Base) {
  String out;
  out.reserve(str.size() + str.size() / 8);

  bool inTag = false;      // between '<' and '>'
  bool isTagName = false;  // still reading the tag's name
  String tagName;
  bool inATag = false;     // attributes of an A start tag are being rewritten
  bool isEndA = false;     // the tag being read is "/A"
  String attrName;
  bool inValue = false;
  char16_t quote = 0;  // 0 for an unquoted value
  String value;
  std::optional<String> pending;  // chapter number of the hyperlink being read
  bool armed = false;             // a hint follows the end tag being read
  // Open pre, code, kbd, samp and tt elements: a hint inside them would corrupt a listing.
  int codeDepth = 0;

  auto endValue = [&]() {
    out += RewriteAttributeValue(attrName, value, Base, pending);
    value.clear();
    attrName.clear();
    inValue = false;
    quote = 0;
  };
  auto endTag = [&]() {
    if (isEndA && armed) {
      if (AddHint && codeDepth == 0) out += u"(" + HintText(HintFormat, *pending) + u")";
      pending.reset();
      armed = false;
    }
    inTag = isTagName = inATag = isEndA = false;
  };

  const size_t n = str.size();
  for (size_t k = 0; k < n; ++k) {
    const char16_t c = str[k];
    if (inValue) {
      const bool ends = quote ? c == quote : (IsSpaceChar(c) || c == u'>');
      if (!ends) {
        value += c;
        continue;
      }
      endValue();
      out += c;
      if (c == u'>') endTag();
      continue;
    }
    if (c == u'<') {
      out += c;
      inTag = isTagName = true;
      inATag = isEndA = armed = false;
      tagName.clear();
      attrName.clear();
      continue;
    }
    out += c;
    if (!inTag) continue;
    if (isTagName) {
      if (IsSpaceChar(c) || c == u'>') {
        isTagName = false;
        if (SameText(tagName, u"A")) {
          inATag = true;
          pending.reset();
        } else if (SameText(tagName, u"/A")) {
          isEndA = true;
          armed = pending.has_value();
        } else if (IsCodeTag(tagName)) {
          ++codeDepth;
        } else if (!tagName.empty() && tagName[0] == u'/' && IsCodeTag(tagName.substr(1))) {
          codeDepth = std::max(0, codeDepth - 1);
        }
        if (c == u'>') endTag();
      } else {
        tagName += c;
      }
      continue;
    }
    if (c == u'>') {
      endTag();
    } else if (inATag) {
      // Whitespace may stand on either side of "=" (line breaks too).
      auto spaceEnd = [&](size_t from) {
        while (from < n && IsSpaceChar(str[from])) ++from;
        return from;
      };
      if (IsSpaceChar(c)) {
        const size_t j = spaceEnd(k);
        if (attrName.empty() || j >= n || str[j] != u'=') attrName.clear();
      } else if (c == u'=') {
        inValue = true;
        value.clear();
        const size_t j = spaceEnd(k + 1);
        if (j < n && str[j] != u'>') {
          out.append(str, k + 1, j - k - 1);
          k = j - 1;
        }
        if (k + 1 < n && (str[k + 1] == u'"' || str[k + 1] == u'\'')) {
          quote = str[++k];
          out += quote;
        }
      } else {
        attrName += c;
      }
    }
  }
  // A value cut off by the end of the text is kept as it was written.
  if (inValue) out += value;
  return out;
}

String Tchm2word::DistillPages() {
  // Section files of cut pages: the first entry (contents order) showing each one, and the
  // anchors its extracted content kept.
  SectionFiles.clear();
  // Earlier stages may have rebuilt the page list: start the look-ups afresh.
  rewritePageCount_ = -1;
  rewriteSectionCount_ = size_t(-1);
  std::set<std::pair<const TChmTopicFile*, int>> seen;
  for (int e = 0; e < List.Count(); ++e) {
    TTitleList* entry = List.Items(e);
    if (entry->Status != 0) continue;
    const UrlParts parts = SplitUrlAnchor(entry->Url);
    if (parts.Anchor.empty()) continue;
    TChmTopicFile* page = RewritePage(rootFolder + parts.FileName);
    if (!page || page->QuoteCount <= 1) continue;
    const int x = page->Bookmarks.GetItemIdByName(parts.Anchor);
    if (x < 0) continue;
    if (!seen.emplace(page, x).second) continue;
    auto s = std::make_unique<TSectionFile>();
    s->Page = page;
    s->Index = x;
    s->FileName = SectionFileName(page->Filename, x);
    s->Entry = entry;
    TChmTopicFile section(s->FileName, entry->Topic, this);
    section.FindAnchors();
    for (int a = 0; a < section.Anchors.Count(); ++a) s->Anchors.Add(section.Anchors[a]);
    SectionFiles.push_back(std::move(s));
  }

  TStringList<TTitleList> urls(true, false, true);
  for (int e = 0; e < List.Count(); ++e) {
    TTitleList* entry = List.Items(e);
    if (!entry->Url.empty()) urls.Add(entry->Url, entry);
  }
  auto rewrite = [&](const String& file, TTitleList* base) {
    const String text = LoadTextFile(file, String());
    if (text.empty()) return;
    SaveTextFile(UnhideAndLeftAlign(ChangeUrlBookmark(text, base)), file);
  };
  for (int u = 0; u < urls.Count(); ++u) {
    // Contents urls come from the help file: never follow one out of the work folder.
    if (!link::IsWithin(rootFolder + urls[u], rootFolder)) continue;
    rewrite(rootFolder + urls[u], urls.Objects(u));
  }
  for (const auto& s : SectionFiles) {
    // A section file that is a contents page too has been rewritten once already.
    if (SameText(s->FileName.substr(0, rootFolder.size()), rootFolder) &&
        urls.IndexOf(s->FileName.substr(rootFolder.size())) >= 0)
      continue;
    rewrite(s->FileName, s->Entry);
  }
  return String();
}

void Tchm2word::ProcessTocLink2() {
  for (int e = 0; e < List.Count(); ++e) {
    TTitleList* entry = List.Items(e);
    if (entry->Status != 0) continue;
    const UrlParts parts = SplitUrlAnchor(entry->Url);
    if (parts.Anchor.empty()) continue;
    const TChmTopicFile* page = RewritePage(rootFolder + parts.FileName);
    if (!page) continue;
    const int x = page->Bookmarks.GetItemIdByName(parts.Anchor);
    // A fragment that is no bookmark of the page has no section file.
    if (x < 0) continue;
    entry->Url = SectionFileName(parts.FileName, x);
  }
}

void Tchm2word::LinkRepeatedPages() {
  if (FullRepeats) return;
  std::unordered_map<String, const TTitleList*> first;  // lower-cased url -> first entry
  const String format = HintFormat.empty() ? String(u"see [Title No.]") : HintFormat;
  for (int e = 0; e < List.Count(); ++e) {
    TTitleList* entry = List.Items(e);
    if (entry->Status != 0 || entry->Url.empty()) continue;
    const auto [it, isFirst] = first.emplace(LowerAscii(entry->Url), entry);
    if (isFirst) continue;
    // A page of the work folder's root under a name no help file page has.
    String name = u"_repeat" + FromUtf8(std::to_string(e)) + u".htm";
    while (FileExists(rootFolder + name)) name.insert(0, 1, u'_');
    const String text = u"<html><head><meta charset=\"utf-8\"></head><body><p><a href=\"#" + it->second->Bookmark +
                        u"\">" + EscapeHtml(HintText(format, it->second->ChapterNumber)) + u"</a></p></body></html>";
    if (!SaveTextFile(text, rootFolder + name)) continue;
    entry->Url = name;
  }
}

void Tchm2word::ReleasePages() {
  rewritePages_.clear();
  rewriteSections_.clear();
  rewriteShownBy_.clear();
  rewritePageCount_ = -1;
  rewriteSectionCount_ = size_t(-1);
  SectionFiles.clear();
  TopicList.Clear();
  linkTargets_.clear();
}

}  // namespace qm
