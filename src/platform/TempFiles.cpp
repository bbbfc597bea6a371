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
