#pragma once
// Reading compiled help files (.chm) in-process with libmspack: the list of stored files and
// extraction of the user files into a folder. Help files are outside input: every stored name
// is checked before anything is written, and nothing lands outside the target folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// A help file that cannot be opened or read: missing, not a help file, truncated, damaged.
// The message names the file.
class ChmError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One file stored in a help file.
struct ChmEntry {
  std::string Name;     // the stored name, UTF-8, e.g. "/html/intro.htm"
  unsigned Section = 0;  // 0 stored as is, 1 compressed
  std::int64_t Offset = 0;
  std::int64_t Length = 0;
};

// What a stored name means for extraction.
enum class ChmEntryKind {
  UserFile,   // a file of the project: written at its path
  System,     // the compiler's own data ("#...", "$...", "::..."): not written
  Directory,  // a folder record (name ends with "/"): nothing to write
  Unsafe,     // absolute, climbs with "..", or names a drive/stream: never written
};
ChmEntryKind ClassifyChmEntry(std::string_view name);
// The path below the target folder where a user file goes (native, relative), or nothing when
// the name is not a user file that can be written safely.
std::optional<std::filesystem::path> ChmEntryTarget(std::string_view name);

struct ChmExtractReport {
  int Written = 0;
  std::vector<std::string> Refused;  // user files not written: unsafe names, unwritable paths
};

class ChmArchive {
 public:
  // Opens the help file and reads its directory. displayName is how messages name the file
  // (the file itself when empty). Throws ChmError.
  explicit ChmArchive(const std::filesystem::path& file, std::string displayName = {});
  ~ChmArchive();
  ChmArchive(const ChmArchive&) = delete;
  ChmArchive& operator=(const ChmArchive&) = delete;

  // Every stored file but the "::" ones, in directory order.
  const std::vector<ChmEntry>& Entries() const { return entries_; }

  // Writes every user file at its path below folder (created when missing), decompressed.
  // Existing files are replaced, except the help file being read. Throws ChmError when the
  // help file turns out damaged or truncated, std::runtime_error when the disk refuses a write.
  ChmExtractReport ExtractAll(const std::filesystem::path& folder);

 private:
  struct Impl;
  Impl* impl_;
  std::vector<ChmEntry> entries_;
};

}  // namespace qm
