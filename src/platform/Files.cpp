/*
 * Swaps backslashes and native slashes, passing through UTF-8, and answers existence checks on the
 * converted path.
 */
#include "platform/Files.h"

#include "platform/Text.h"

namespace qm {

std::filesystem::path ToNativePath(const std::u16string& p) {
  std::u16string s = p;
  for (auto& c : s)
    if (c == u'\\') c = u'/';
  return std::filesystem::path(ToUtf8(s));
}

std::u16string FromNativePath(const std::filesystem::path& p) {
  std::u16string s = FromUtf8(p.string());
  for (auto& c : s)
    if (c == u'/') c = u'\\';
  return s;
}

bool FileExists(const std::u16string& p) {
  std::error_code ec;
  // The error_code overload makes a missing or unreadable path answer false instead of throwing.
  return std::filesystem::is_regular_file(ToNativePath(p), ec);
}

bool DirectoryExists(const std::u16string& p) {
  std::error_code ec;
  return std::filesystem::is_directory(ToNativePath(p), ec);
}

}  // namespace qm
