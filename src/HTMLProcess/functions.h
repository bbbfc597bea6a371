#pragma once
// Path, URL and text helpers. Paths use backslash separators (see platform/Files.h).
#include <string>

#include "platform/Text.h"

namespace qm {

String UrlToPath(const String& s);             // every '/' becomes '\'
String NormalizePath(const String& path);      // canonical form with backslashes, "." and ".." resolved
String GetRelativeUrl(const String& baseFile, const String& targetFile);  // forward slashes
struct UrlParts {
  String FileName;  // before '#'
  String Anchor;    // after '#', without it
};
UrlParts SplitUrlAnchor(const String& url);
bool IsSimilarText(const String& s1, const String& s2);
// Every occurrence of what (ASCII letter case ignored) replaced by with.
String ReplaceIgnoringCase(const String& text, const String& what, const String& with);

}  // namespace qm
