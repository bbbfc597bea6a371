// The converter object and page collection: starting from the pages the table of contents
// names, every page they reach through links is collected, has its links rewritten into local
// relative paths and is saved back; the style sheets they link to are noted on the way.
#include <string_view>
#include <vector>

#include "ChmTo/AttributeScanner.h"
#include "ChmTo/ChmTo.h"
#include "ChmTo/LinkPaths.h"
#include "HTMLProcess/HTMLProcess.h"
#include "HTMLProcess/functions.h"
#include "platform/Files.h"

namespace qm {

Tchm2word::Tchm2word() = default;

Tchm2word::~Tchm2word() = default;

namespace {

// The extension the crawl goes by: from the last "." with no "\" or ":" after it ("/" does not
// count, and an anchor or query stays attached: "page.htm#top" gives ".htm#top").
String LinkExtension(const String& v) {
  const size_t dot = v.rfind(u'.');
  if (dot == String::npos) return String();
  if (v.find_first_of(u"\\:", dot + 1) != String::npos) return String();
  return v.substr(dot);
}

bool StartsWithLowerAscii(const String& s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && LowerAscii(s.substr(0, prefix.size())) == prefix;
}

// One page being crawled: its folder, the link values found in it, and how far they are handled.
struct PageFrame {
  String base;
  std::vector<String> links;
  size_t next = 0;
};

}  // namespace

// Loads one page, rewrites its links, saves it and returns the values of its URL-carrying
// attributes in text order. A page that gives no text is neither written nor scanned.
static std::vector<String> VisitPage(Tchm2word& c, const String& f) {
  std::vector<String> links;
  const String text = LoadTextFile(f, String());
  if (text.empty()) return links;
  const String rewritten = c.ProcessSCR(text, f);
  SaveTextFile(rewritten, f);
  link::ScanAttributes(
      rewritten, [](std::u16string_view) {},
      [&](const String& name, const String& value) {
        if (IsUrlAttribute(name)) links.push_back(value);
      });
  return links;
}

String Tchm2word::AddLinkedFile(const String& base, const String& V) {
  auto [it, isNew] = linkTargets_.try_emplace(base + V);
  LinkTarget& t = it->second;
  if (isNew) {
    const String ext = LinkExtension(V);
    const bool html = IsHtmlExt(ext);
    if (!html && !SameText(ext, u".css")) return String();
    const String P = link::NormalizeFullPath(base + V);
    // Whatever a link says, nothing outside the work folder is read or rewritten.
    if (!link::IsBelow(P, rootFolder) || !FileExists(P)) return String();
    t.kind = html ? LinkTarget::Page : LinkTarget::StyleSheet;
    t.path = P;
  }
  switch (t.kind) {
    case LinkTarget::None:
      return String();
    case LinkTarget::StyleSheet:
      CSSFiles.Add(t.path);
      return String();
    case LinkTarget::Page:
      break;
  }
  if (t.collected) return String();
  t.collected = true;
  if (Files.IndexOf(t.path) >= 0 || NonTocicFiles.IndexOf(t.path) >= 0) return String();
  NonTocicFiles.Add(t.path);
  return t.path;
}

void Tchm2word::GetLinkPages(const String& f) {
  // Depth first, in the order a recursive walk would take (a new page is visited as soon as a
  // link finds it, before the rest of the current page's links), but with a list of our own
  // instead of the call stack, so that a long chain of pages cannot exhaust it.
  if (!link::IsBelow(f, rootFolder)) return;  // only pages of the work folder are rewritten
  std::vector<PageFrame> stack;
  stack.push_back(PageFrame{link::FolderOf(f), VisitPage(*this, f), 0});
  while (!stack.empty()) {
    PageFrame& top = stack.back();
    if (top.next >= top.links.size()) {
      stack.pop_back();
      continue;
    }
    const String page = AddLinkedFile(top.base, top.links[top.next++]);
    if (!page.empty()) stack.push_back(PageFrame{link::FolderOf(page), VisitPage(*this, page), 0});
  }
}

void Tchm2word::FillFileList() {
  Files.Clear();
  CSSFiles.Clear();
  linkTargets_.clear();
  for (int i = 0; i < List.Count(); ++i) {
    TTitleList* e = List.Items(i);
    if (e->Status != 0) continue;
    // Normalised like link targets, so that a link reaching a contents page written with "." or
    // ".." segments recognises it.
    const String page = link::NormalizeFullPath(rootFolder + SplitUrlAnchor(e->Url).FileName);
    if (!link::IsBelow(page, rootFolder)) continue;
    Files.Add(page, e);  // a page already present keeps its first entry
  }
  // Visiting adds nothing to Files, so its lines can be walked while pages are visited.
  for (int i = 0; i < Files.Count(); ++i) GetLinkPages(Files[i]);

  // Pages only the index points to (a glossary) join the pages that links reach, when those
  // are appended, together with what they link to.
  IndexOnlyPages.clear();
  if (Discard) return;
  for (const auto& [url, keyword] : IndexPages) {
    if (StartsWithLowerAscii(url, u"http://") || StartsWithLowerAscii(url, u"https://")) continue;
    const String page = link::NormalizeFullPath(
        rootFolder + SplitUrlAnchor(UrlToPath(ProcessDecompiledUrl(url, rootFolder))).FileName);
    if (!IsHtmlExt(LinkExtension(page)) || !link::IsBelow(page, rootFolder) || !FileExists(page)) continue;
    if (Files.IndexOf(page) >= 0 || NonTocicFiles.IndexOf(page) >= 0) continue;
    NonTocicFiles.Add(page);
    IndexOnlyPages.emplace(LowerAscii(page), keyword);
    GetLinkPages(page);
  }
}

}  // namespace qm
