#include "platform/TempFiles.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/Files.h"

namespace qm {

std::u16string MakeTempFolder(const std::string& prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl = (base / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(tmpl.data()))
    throw std::runtime_error("Cannot create a work folder in " + base.string() + ": " + std::strerror(errno));
  return FromNativePath(tmpl) + u"\\";
}

bool DeleteFolder(const std::u16string& folder) {
  if (folder.empty()) return false;
  const std::filesystem::path p = ToNativePath(folder);
  std::error_code ec;
  std::filesystem::remove_all(p, ec);
  return !std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

}  // namespace qm

namespace qm {

bool IsNewOrEmptyFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) return true;
  return std::filesystem::is_directory(dir, ec) && std::filesystem::is_empty(dir, ec);
}

std::string CopyFolderInto(const std::u16string& folder, const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec) std::filesystem::copy(ToNativePath(folder), dir, std::filesystem::copy_options::recursive, ec);
  if (ec) return "cannot copy the work folder to " + dir.string() + ": " + ec.message();
  return {};
}

}  // namespace qm
