// URL resolution: every spelling of a link that help pages use (relative, root-relative, the
// help system's "ms-its:" and "mk:@MSITStore:" forms, absolute paths) becomes a path to a file
// in the decompiled folder.
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ChmTo/AttributeScanner.h"
#include "ChmTo/ChmTo.h"
#include "ChmTo/LinkPaths.h"
#include "HTMLProcess/functions.h"
#include "platform/Files.h"

namespace qm {

namespace {

// White space and control characters off both ends.
String TrimControl(const String& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

bool StartsWithLower(const String& s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && LowerAscii(s.substr(0, prefix.size())) == prefix;
}

}  // namespace

// One protocol form: prefix, help-file reference, "::", path inside that help file.
static String ResolveHelpFileForm(Tchm2word& c, const String& U, std::u16string_view prefix) {
  if (!StartsWithLower(U, prefix)) return U;
  const size_t p = U.find(u"::", prefix.size());
  if (p == String::npos) return U;
  const String R = U.substr(prefix.size(), p - prefix.size());
  const String T = U.substr(p + 2);

  // The job converts a temporary copy; links name the file the user chose, so that file's name
  // and folder are the ones to compare with.
  const String& source = c.SourceChmFile.empty() ? c.chmFile : c.SourceChmFile;
  if (SameText(R, link::FileNameOf(source))) return T;

  const String folder = link::FolderOf(source);
  const String F = link::NormalizeFullPath(folder + R);
  // Only help files beside this one (or below its folder) are opened: a page must not make us
  // read any file it likes.
  if (!link::IsBelow(F, folder) || !FileExists(F)) return String();
  const String name = link::FileNameOf(F);
  const String S = c.rootFolder + name + u"\\";
  if (!DirectoryExists(S)) {
    Tchm other;
    other.LoadFromCHM(F);
    other.rootFolder = S;
    other.decompile();
    c.ForgetLinkTargets();
  }
  return u"/" + name + T;
}

String Tchm2word::ProcessDecompiledUrl(const String& Url, const String& CurrentUrl) {
  String U = TrimControl(Url);
  U = ResolveHelpFileForm(*this, U, u"ms-its:");
  U = ResolveHelpFileForm(*this, U, u"mk:@msitstore:");
  if (U.size() <= 2) return U;

  if (U[0] == u'/' || U[0] == u'\\') {
    const String target = rootFolder + U.substr(1);
    // A root-relative link that climbs out of the root with ".." keeps only its file name, as
    // every other link leaving the root does.
    if (!link::IsWithin(target, rootFolder)) return link::FileNameOf(UrlToPath(U));
    return GetRelativeUrl(CurrentUrl, target);
  }
  if (U[1] == u':') return link::FileNameOf(UrlToPath(U));
  if (U.find(u"..") != String::npos && IsOutOfRootfolder(link::FolderOf(CurrentUrl) + U))
    return link::FileNameOf(UrlToPath(U));
  return U;
}

bool Tchm2word::IsOutOfRootfolder(const String& url) { return !link::IsWithin(url, rootFolder); }

String Tchm2word::ProcessSCR(const String& S, const String& CurrentUrl) {
  String out;
  out.reserve(S.size() + S.size() / 8);
  link::ScanAttributes(
      S, [&](std::u16string_view t) { out.append(t); },
      [&](const String& name, const String& value) {
        out += IsUrlAttribute(name) ? ProcessDecompiledUrl(value, CurrentUrl) : value;
      });
  return out;
}

void Tchm2word::ProcessTocLink() {
  for (int i = 0; i < List.Count(); ++i) {
    TTitleList* e = List.Items(i);
    if (e->Status != 0) continue;
    if (StartsWithLower(e->Url, u"http://")) {
      e->Status = 3;
      continue;
    }
    e->Url = UrlToPath(ProcessDecompiledUrl(e->Url, rootFolder));
  }
  ResolveFragmentEntries();
}

namespace {

// The pages of the work folder in the help file's own order (its file system lists names
// with a-z folded to upper case), as paths relative to root.
std::vector<String> PagesInHelpFileOrder(const String& root) {
  namespace fs = std::filesystem;
  std::vector<String> pages;
  std::error_code ec;
  const fs::path base = ToNativePath(root);
  for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    const String rel = UrlToPath(FromNativePath(it->path().lexically_relative(base).generic_string()));
    const size_t dot = rel.rfind(u'.');
    if (dot != String::npos && IsHtmlExt(rel.substr(dot))) pages.push_back(rel);
  }
  auto upper = [](String s) {
    for (auto& c : s)
      if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return s;
  };
  std::sort(pages.begin(), pages.end(), [&](const String& a, const String& b) { return upper(a) < upper(b); });
  return pages;
}

}  // namespace

void Tchm2word::ResolveFragmentEntries() {
  // Entries naming only a fragment ("#Bug-Reports"), as some generators write every entry.
  std::vector<TTitleList*> pending;
  for (int i = 0; i < List.Count(); ++i) {
    TTitleList* e = List.Items(i);
    if (e->Status == 0 && e->Url.size() > 1 && e->Url[0] == u'#') pending.push_back(e);
  }
  if (pending.empty()) return;

  // The default topic first, then the help file's order; the first page naming the anchor
  // (an id or a name) wins, an exact name before one in another letter case.
  std::vector<String> pages;
  const String start = UrlToPath(SplitUrlAnchor(DefaultPage).FileName);
  if (!start.empty()) pages.push_back(NormalizePath(start));
  for (String& p : PagesInHelpFileOrder(rootFolder))
    if (pages.empty() || !SameText(p, pages.front())) pages.push_back(std::move(p));

  std::unordered_map<String, String> exact, folded;  // anchor -> page
  size_t scanned = 0;
  auto pageOf = [&](const String& anchor) -> const String* {
    for (;;) {
      if (auto it = exact.find(anchor); it != exact.end()) return &it->second;
      if (scanned == pages.size()) break;
      const String& page = pages[scanned++];
      if (!link::IsBelow(rootFolder + page, rootFolder)) continue;
      link::ScanAttributes(
          LoadTextFile(rootFolder + page, String()), [](std::u16string_view) {},
          [&](const String& name, const String& value) {
            if (!IsAnchorAttribute(name) || value.empty()) return;
            exact.emplace(value, page);
            folded.emplace(LowerAscii(value), page);
          });
    }
    auto it = folded.find(LowerAscii(anchor));
    return it == folded.end() ? nullptr : &it->second;
  };
  for (TTitleList* e : pending)
    if (const String* page = pageOf(e->Url.substr(1))) e->Url = *page + e->Url;
}

}  // namespace qm
