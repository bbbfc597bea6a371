#pragma once
// The file-system edge. Inside the analysis code paths keep the help system's form: backslash
// separators throughout, folders ending in a backslash (a work folder reads like
// "\tmp\quillmere-Ab12Cd\"). Only here are they turned into native paths and back.
#include <filesystem>
#include <string>

namespace qm {

// "\tmp\w\a\b.htm" -> /tmp/w/a/b.htm ; every backslash becomes the native separator.
std::filesystem::path ToNativePath(const std::u16string& p);
// The reverse: native separators become backslashes.
std::u16string FromNativePath(const std::filesystem::path& p);

bool FileExists(const std::u16string& p);       // a regular file (or link to one) is there
bool DirectoryExists(const std::u16string& p);

}  // namespace qm
