// Path, URL and text helpers: pure string work, no file-system access.
#include "HTMLProcess/functions.h"

#include <vector>

#include "platform/StringList.h"

namespace qm {

namespace {

String ReplaceAll(const String& s, std::u16string_view from, std::u16string_view to) {
  String r;
  r.reserve(s.size());
  size_t pos = 0, hit;
  while ((hit = s.find(from, pos)) != String::npos) {
    r.append(s, pos, hit - pos);
    r += to;
    pos = hit + from.size();
  }
  r.append(s, pos, String::npos);
  return r;
}

String Slashes(String s, char16_t from, char16_t to) {
  for (auto& c : s)
    if (c == from) c = to;
  return s;
}

// The extension of a name: from its last '.', '\' or ':' to the end when that character is a
// '.', else empty.
String FileExt(const String& name) {
  const size_t p = name.find_last_of(u".\\:");
  if (p == String::npos || name[p] != u'.') return String();
  return name.substr(p);
}

// "C:" or "\\server\share" at the start of a backslash path, else empty.
String FileDrive(const String& path) {
  if (path.size() >= 2 && path[1] == u':' &&
      ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')))
    return path.substr(0, 2);
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    const size_t server = path.find(u'\\', 2);
    if (server == String::npos) return path;
    const size_t share = path.find(u'\\', server + 1);
    return share == String::npos ? path : path.substr(0, share);
  }
  return String();
}

// The folder names of a path's folder part (up to its last '\', drive removed).
std::vector<String> FolderNames(const String& path) {
  std::vector<String> names;
  const size_t last = path.rfind(u'\\');
  if (last == String::npos) return names;
  String folder = path.substr(0, last + 1).substr(FileDrive(path).size());
  String cur;
  for (char16_t c : folder) {
    if (c == u'\\') {
      names.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return names;
}

}  // namespace

String UrlToPath(const String& s) { return Slashes(s, u'/', u'\\'); }

String NormalizePath(const String& path) {
  const String p = ReplaceAll(UrlToPath(path), u"%20", u" ");

  std::vector<String> segments;
  String cur;
  for (char16_t c : p) {
    cur += c;
    if (c == u'\\') {
      segments.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) segments.push_back(cur);

  // From the end, each "..\" cancels the nearest kept segment before it; with nothing left to
  // cancel it simply vanishes, so a path never climbs above its start.
  std::vector<bool> keep(segments.size(), false);
  int pending = 0;
  for (size_t k = segments.size(); k-- > 0;) {
    const String& s = segments[k];
    if (s == u"..\\") {
      ++pending;
    } else if (s == u".\\" || s == u"\\") {
      // dropped
    } else if (pending > 0) {
      --pending;
    } else {
      keep[k] = true;
    }
  }
  String r;
  for (size_t k = 0; k < segments.size(); ++k)
    if (keep[k]) r += segments[k];
  return r;
}

String GetRelativeUrl(const String& baseFile, const String& targetFile) {
  const String base = UrlToPath(baseFile);
  const String target = UrlToPath(targetFile);
  if (!SameText(FileDrive(base), FileDrive(target))) return Slashes(target, u'\\', u'/');

  const std::vector<String> b = FolderNames(base);
  const std::vector<String> t = FolderNames(target);
  size_t common = 0;
  while (common < b.size() && common < t.size() && SameText(b[common], t[common])) ++common;

  String r;
  for (size_t k = common; k < b.size(); ++k) r += u"..\\";
  for (size_t k = common; k < t.size(); ++k) r += t[k] + u"\\";
  const size_t last = target.rfind(u'\\');
  r += last == String::npos ? target : target.substr(last + 1);
  return Slashes(r, u'\\', u'/');
}

UrlParts SplitUrlAnchor(const String& url) {
  UrlParts r;
  const size_t hash = url.find(u'#');
  if (hash == String::npos) {
    r.FileName = url;
    return r;
  }
  r.FileName = url.substr(0, hash);
  const size_t second = url.find(u'#', hash + 1);
  r.Anchor = url.substr(hash + 1, second == String::npos ? String::npos : second - hash - 1);

  // "notes#1\intro.htm": the '#' is part of a folder or file name, not an anchor.
  const String anchorExt = LowerAscii(FileExt(r.Anchor));
  const String fileExt = LowerAscii(FileExt(r.FileName));
  if ((anchorExt == u".htm" || anchorExt == u".html") && fileExt != u".htm" && fileExt != u".html") {
    r.FileName = url;
    r.Anchor.clear();
  }
  return r;
}

bool IsSimilarText(const String& s1, const String& s2) {
  if (s1.empty() || s2.empty()) return false;
  const String l1 = LowerAscii(s1);
  const String l2 = LowerAscii(s2);
  if (l1 == l2) return true;
  if (l1.size() < 5 || l2.size() < 5) return false;
  const size_t diff = l1.size() > l2.size() ? l1.size() - l2.size() : l2.size() - l1.size();
  if (diff > 50) return false;

  const String& a = l2.size() < l1.size() ? l2 : l1;
  const String& b = l2.size() < l1.size() ? l1 : l2;
  const size_t la = a.size(), lb = b.size();
  // 1-based reads; the position just past the end reads as NUL.
  auto at = [](const String& s, size_t i) -> char16_t { return i <= s.size() ? s[i - 1] : char16_t(0); };

  size_t i = 1, j = 1, resume = 1, run = 0, total = 0;
  for (;;) {
    if (at(a, i) == at(b, j)) {
      ++run;
      ++i;
      ++j;
      resume = j;
    } else {
      if (run >= 3) total += run;
      run = 0;
      ++j;
    }
    if (i > la) {
      if (run >= 3) total += run;
      break;
    }
    if (j > lb) {
      ++i;
      j = resume;
      // Each position of a (and the one just past its end) counts at most once: when even all
      // that are left could not lift the total past the mark, the answer is already known.
      if ((total + run + (i <= la + 1 ? la + 2 - i : 0)) * 5 <= la * 4) return false;
    }
  }
  // total / la > 0.8, in integers.
  return total * 5 > la * 4;
}

String ReplaceIgnoringCase(const String& text, const String& what, const String& with) {
  if (what.empty()) return text;
  const String hay = LowerAscii(text);
  const String needle = LowerAscii(what);
  String out;
  size_t from = 0;
  for (size_t p = hay.find(needle); p != String::npos; p = hay.find(needle, from)) {
    out.append(text, from, p - from);
    out += with;
    from = p + needle.size();
  }
  out.append(text, from, String::npos);
  return out;
}

}  // namespace qm
