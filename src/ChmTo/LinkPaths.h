#pragma once
// Small path helpers for page collection and link resolution. Paths are in the backslash form
// of the analysis code; a full path begins with a backslash ("\tmp\quillmere-Ab12\a.htm").
#include "HTMLProcess/functions.h"
#include "platform/Text.h"

namespace qm::link {

// Everything up to and including the last '\' or ':' (empty when there is none).
inline String FolderOf(const String& path) {
  const size_t p = path.find_last_of(u"\\:");
  return p == String::npos ? String() : path.substr(0, p + 1);
}

// The part after the last '\' or ':'.
inline String FileNameOf(const String& path) {
  const size_t p = path.find_last_of(u"\\:");
  return p == String::npos ? path : path.substr(p + 1);
}

// NormalizePath keeps no leading backslash (it reads it as an empty segment). A full path must
// keep it, or it would turn into a path relative to the current directory.
inline String NormalizeFullPath(const String& path) {
  String n = NormalizePath(path);
  if (!path.empty() && (path[0] == u'\\' || path[0] == u'/') && (n.empty() || n[0] != u'\\'))
    n.insert(n.begin(), u'\\');
  return n;
}

// The place on disk a path stands for: like NormalizeFullPath, but a last segment "." or ".."
// is resolved too (NormalizePath keeps it as a name, the file system does not).
inline String ResolvedPath(const String& path) {
  String p = UrlToPath(path);
  const String last = FileNameOf(p);
  if (last == u"." || last == u"..") p += u'\\';
  return NormalizeFullPath(p);
}

// True when path is folder itself or lies below it, after resolving "." and "..". Compared with
// regard to letter case: on this file system another case is another folder.
inline bool IsWithin(const String& path, const String& folder) {
  const String f = ResolvedPath(folder);
  const String p = ResolvedPath(path);
  return !f.empty() && f.back() == u'\\' && p.compare(0, f.size(), f) == 0;
}

// True when path lies strictly below folder (a file or folder inside it).
inline bool IsBelow(const String& path, const String& folder) {
  return IsWithin(path, folder) && ResolvedPath(path).size() > ResolvedPath(folder).size();
}

}  // namespace qm::link
