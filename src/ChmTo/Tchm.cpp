// The project loader: system information straight from the help file, and extraction of the
// help file into the work folder followed by its contents and index.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "ChmTo/ChmTo.h"
#include "LanguageProcess/LanguageProcess.h"
#include "platform/ChmArchive.h"
#include "platform/Files.h"
#include "platform/Host.h"
#include "platform/Tr.h"

namespace qm {

namespace fs = std::filesystem;

Tchm::Tchm() = default;
Tchm::~Tchm() = default;

// ---- System information ------------------------------------------------------------------

namespace {

class InputFile {
 public:
  explicit InputFile(const String& path) : shown_(ToNativePath(path).string()) {
    fd_ = ::open(shown_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
      throw std::runtime_error(
          ToUtf8(Arg(Tr("Files", "Cannot open %1: %2"), {FromUtf8(shown_), FromUtf8(std::strerror(errno))})));
    struct stat st;
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd_);
      throw std::runtime_error(
          ToUtf8(Arg(Tr("Files", "Cannot open %1: %2"), {FromUtf8(shown_), FromUtf8(std::strerror(e))})));
    }
    size_ = st.st_size;
  }
  ~InputFile() { ::close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::int64_t Size() const { return size_; }
  const std::string& Shown() const { return shown_; }

  // Reads up to n bytes at pos; the count read.
  size_t ReadSome(std::int64_t pos, char* buf, size_t n) const {
    size_t done = 0;
    while (done < n) {
      ssize_t k = ::pread(fd_, buf + done, n - done, off_t(pos) + off_t(done));
      if (k < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error(ToUtf8(
            Arg(Tr("Files", "Cannot read %1: %2"), {FromUtf8(shown_), FromUtf8(std::strerror(errno))})));
      }
      if (k == 0) break;
      done += size_t(k);
    }
    return done;
  }

  // Exactly n bytes at pos, or a clear error: records that claim more than the file holds.
  Bytes ReadExact(std::int64_t pos, std::int64_t n) const {
    if (pos < 0 || n < 0 || pos + n > size_) Damaged();
    Bytes b(size_t(n), '\0');
    if (ReadSome(pos, b.data(), b.size()) != b.size()) Damaged();
    return b;
  }
  int U16(std::int64_t pos) const {
    Bytes b = ReadExact(pos, 2);
    return int(static_cast<unsigned char>(b[0]) | (static_cast<unsigned char>(b[1]) << 8));
  }
  int S16(std::int64_t pos) const { return int(std::int16_t(std::uint16_t(U16(pos)))); }

  [[noreturn]] void Damaged() const {
    throw std::runtime_error(
        ToUtf8(Arg(Tr("Files", "%1: damaged system information (a record runs past the end of the file)"),
                   {FromUtf8(shown_)})));
  }

 private:
  std::string shown_;
  int fd_ = -1;
  std::int64_t size_ = 0;
};

// Position of the data of the compiler-version record: "HHA" with the record code 9 four
// bytes before it. -1 when the file has none. Reads from the start until the first match.
std::int64_t FindVersionRecord(const InputFile& f) {
  constexpr size_t kWindow = size_t(1) << 20;
  std::string buf(size_t(std::min<std::int64_t>(std::int64_t(kWindow), f.Size())), '\0');
  std::int64_t w = 0;
  while (w + 3 <= f.Size()) {
    const size_t n = f.ReadSome(w, buf.data(), buf.size());
    if (n < 3) break;
    std::string_view v(buf.data(), n);
    for (size_t i = v.find("HHA"); i != std::string_view::npos; i = v.find("HHA", i + 1)) {
      const std::int64_t p = w + std::int64_t(i);
      if (p < 4) continue;
      const int code = i >= 4 ? int(static_cast<unsigned char>(v[i - 4]) | (static_cast<unsigned char>(v[i - 3]) << 8))
                              : f.U16(p - 4);
      if (code == 9) return p;
    }
    if (w + std::int64_t(n) >= f.Size()) break;
    w += std::int64_t(n) - 2;  // a match may start in the last two bytes
  }
  return -1;
}

String HexId(int w) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  String s = u"0x";
  for (int shift = 12; shift >= 0; shift -= 4) s.push_back(kHex[(w >> shift) & 0xF]);
  return s;
}

}  // namespace

void Tchm::LoadFromCHM(const String& ChmFile) {
  InputFile f(ChmFile);
  const std::int64_t p = FindVersionRecord(f);
  if (p >= 0) {
    const int l1 = f.S16(p - 2);
    if (l1 < 0) f.Damaged();
    std::int64_t q = p + l1;  // the language record
    const int l2 = f.S16(q + 2);
    if (l2 < 2) f.Damaged();
    const int w = f.U16(q + 4);
    q += 4 + l2;
    // Default topic and title: the text without its terminating zero; a length of 0 is
    // an empty text with nothing to step over.
    const int l3 = f.S16(q + 2);
    if (l3 < 0) f.Damaged();
    Bytes topic = f.ReadExact(q + 4, l3 > 0 ? l3 - 1 : 0);
    q += 4 + l3;
    const int l4 = f.S16(q + 2);
    if (l4 < 0) f.Damaged();
    Bytes title = f.ReadExact(q + 4, l4 > 0 ? l4 - 1 : 0);

    rDefaultPage = std::move(topic);
    rTitle = std::move(title);
    LangID = HexId(w);
    rCodePage = CodePage = LanguageTable().GetCodepageById(LangID);
    Title = AnsiToWide(rTitle, rCodePage);
    DefaultPage = AnsiToWide(rDefaultPage, rCodePage);
  }
  chmFile = ChmFile;
}

// ---- Extraction ------------------------------------------------------------------------------

namespace {

// Upper-case fold of A-Z: the order in which the help system's file system lists names.
int CompareUpper(const String& a, const String& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = (a[i] >= u'a' && a[i] <= u'z') ? char16_t(a[i] - 32) : a[i];
    char16_t y = (b[i] >= u'a' && b[i] <= u'z') ? char16_t(b[i] - 32) : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

String WithSlash(const String& folder) {
  if (!folder.empty() && folder.back() != u'\\') return folder + u"\\";
  return folder;
}

// The help system's file names ignore letter case: folder + name when a file of that name
// exists in any case, the exact spelling first; empty when none.
String FindFileNamed(const String& folder, const String& name) {
  const String exact = WithSlash(folder) + name;
  if (FileExists(exact)) return exact;
  String best;
  std::error_code ec;
  for (fs::directory_iterator it(ToNativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const String n = FromUtf8(it->path().filename().string());
    if (SameText(n, name) && (best.empty() || CompareUpper(n, best) < 0)) best = n;
  }
  return best.empty() ? String() : WithSlash(folder) + best;
}

String BaseNameWithoutExt(const String& path) {
  String name = path;
  const size_t slash = name.find_last_of(u"\\/");
  if (slash != String::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != String::npos) name.erase(dot);
  return name;
}

}  // namespace

String FindFileByExt(const String& Folder, const String& Ext) {
  const String suffix = u"." + Ext;
  String best;
  std::error_code ec;
  for (fs::directory_iterator it(ToNativePath(Folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const String n = FromUtf8(it->path().filename().string());
    if (n.size() < suffix.size() || !SameText(n.substr(n.size() - suffix.size()), suffix)) continue;
    if (best.empty() || CompareUpper(n, best) < 0) best = n;
  }
  return best.empty() ? String() : WithSlash(Folder) + best;
}

void Tchm::decompile() {
  const String root = WithSlash(rootFolder);
  std::error_code ec;
  fs::create_directories(ToNativePath(root), ec);
  if (!DirectoryExists(root)) {
    UserHost().ShowError(Arg(Tr("Files", "Cannot create %1"), {rootFolder}));
  } else {
    // The help file is read from a working copy under a plain name inside the work folder.
    const String copy = root + u"_$$.chm";
    const fs::path source = ToNativePath(chmFile), work = ToNativePath(copy);
    const bool sameFile = fs::equivalent(source, work, ec);
    if (!sameFile) {
      fs::copy_file(source, work, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        fs::remove(work, ec);
        throw std::runtime_error(ToUtf8(Arg(Tr("Files", "Cannot copy %1 into the work folder: %2"),
                                            {FromUtf8(source.string()), FromUtf8(ec.message())})));
      }
    }
    struct RemoveCopy {
      fs::path p;
      bool keep;
      ~RemoveCopy() {
        std::error_code e;
        if (!keep) fs::remove(p, e);
      }
    } removeCopy{work, sameFile};
    ChmArchive archive(work, source.string());
    archive.ExtractAll(ToNativePath(root));
  }

  FileName = BaseNameWithoutExt(chmFile);
  hhcFile = FindFileNamed(root, FileName + u".hhc");
  if (hhcFile.empty()) hhcFile = FindFileByExt(root, u"hhc");
  LoadContents(hhcFile);
  hhkFile = FindFileNamed(root, FileName + u".hhk");
  if (hhkFile.empty()) hhkFile = FindFileByExt(root, u"hhk");
  LoadIndex(hhkFile);
}

}  // namespace qm
