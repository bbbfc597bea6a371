#include "platform/TempFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/Tr.h"

namespace qm {

std::u16string MakeTempFolder(const std::string& prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl = (base / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(tmpl.data()))
    throw std::runtime_error(ToUtf8(Arg(Tr("Files", "Cannot create a work folder in %1: %2"),
                                        {FromUtf8(base.string()), FromUtf8(std::strerror(errno))})));
  return FromNativePath(tmpl) + u"\\";
}

bool DeleteFolder(const std::u16string& folder) {
  namespace fs = std::filesystem;
  if (folder.empty()) return false;
  const fs::path p = ToNativePath(folder);
  std::error_code ec;
  // A work folder holds every file of a help file: tens of thousands for a large reference. On
  // a busy disk each removal waits about a millisecond for the file system, one after another
  // that is a minute; the files are therefore removed by several threads at once (the waits
  // overlap), then the emptied folders in one walk. Symbolic links are removed, never followed.
  std::vector<fs::path> files;
  if (fs::is_directory(fs::symlink_status(p, ec))) {
    for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (!it->is_directory(typeError) || it->is_symlink(typeError)) files.push_back(it->path());
    }
  }
  constexpr size_t kPerThread = 256;
  const size_t threads = std::min<size_t>(8, files.size() / kPerThread);
  if (threads > 1) {
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t k; (k = next.fetch_add(1)) < files.size();) ::unlink(files[k].c_str());
    };
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
  }
  fs::remove_all(p, ec);
  return !fs::exists(fs::symlink_status(p, ec));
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
