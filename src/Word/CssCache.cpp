// The style sheets and engines that the pages of one conversion share.
#include <filesystem>
#include <system_error>

#include "HTMLProcess/HTMLProcess.h"
#include "Word/CssCascade.h"
#include "platform/Files.h"

namespace qm::css {

std::shared_ptr<const StyleSheet> StyleCache::SheetFile(const String& file) {
  std::error_code ec;
  const auto native = ToNativePath(file);
  const auto size = std::filesystem::file_size(native, ec);
  if (ec) return nullptr;
  const auto time = std::filesystem::last_write_time(native, ec);
  if (ec) return nullptr;
  const int64_t mtime = int64_t(time.time_since_epoch().count());
  {
    std::lock_guard lock(mutex_);
    auto it = files_.find(file);
    if (it != files_.end() && it->second.size == int64_t(size) && it->second.mtime == mtime) return it->second.sheet;
  }
  // Read and parsed outside the lock: another thread may do the same sheet at once, and the
  // later one simply wins.
  String text;
  try {
    text = ReadTextFile(file, String());
  } catch (const std::exception&) {
    return nullptr;  // an unreadable sheet styles nothing
  }
  auto sheet = std::make_shared<const StyleSheet>(ParseStyleSheet(ToUtf8(text)));
  std::lock_guard lock(mutex_);
  files_[file] = FileEntry{int64_t(size), mtime, sheet};
  return sheet;
}

std::shared_ptr<const StyleSheet> StyleCache::SheetText(const std::string& css) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = texts_.find(css); it != texts_.end()) return it->second;
  }
  auto sheet = std::make_shared<const StyleSheet>(ParseStyleSheet(css));
  std::lock_guard lock(mutex_);
  return texts_.emplace(css, sheet).first->second;
}

std::shared_ptr<const StyleEngine> StyleCache::Engine(bool quirks,
                                                      const std::vector<std::shared_ptr<const StyleSheet>>& sheets) {
  std::pair<bool, std::vector<const StyleSheet*>> key{quirks, {}};
  for (const auto& s : sheets) key.second.push_back(s.get());
  std::lock_guard lock(mutex_);
  auto& slot = engines_[key];
  if (!slot) {
    // The engine keeps its sheets alive, so the key's pointers stay unique while it exists.
    auto engine = std::make_shared<StyleEngine>(quirks);
    for (const auto& s : sheets) engine->AddAuthorSheet(s);
    slot = std::move(engine);
  }
  return slot;
}

}  // namespace qm::css
