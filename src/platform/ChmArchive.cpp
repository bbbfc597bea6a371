#include "platform/ChmArchive.h"

#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Tr.h"

namespace qm {

namespace fs = std::filesystem;

// ---- Stored names --------------------------------------------------------------------------

ChmEntryKind ClassifyChmEntry(std::string_view name) {
  if (name.substr(0, 2) == "::") return ChmEntryKind::System;
  std::string_view rest = name;
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return ChmEntryKind::Directory;
  if (rest.front() == '#' || rest.front() == '$') return ChmEntryKind::System;
  // A second leading separator makes the name absolute.
  if (rest.front() == '/' || rest.front() == '\\') return ChmEntryKind::Unsafe;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    if (part == "..") return ChmEntryKind::Unsafe;
    // A colon names a drive or a stream on some systems: such a name could land elsewhere.
    if (part.find(':') != std::string_view::npos) return ChmEntryKind::Unsafe;
    start = end + 1;
  }
  const char last = rest.back();
  if (last == '/' || last == '\\') return ChmEntryKind::Directory;
  return ChmEntryKind::UserFile;
}

std::optional<fs::path> ChmEntryTarget(std::string_view name) {
  if (ClassifyChmEntry(name) != ChmEntryKind::UserFile) return std::nullopt;
  if (name.front() == '/') name.remove_prefix(1);
  fs::path p;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    // Empty and "." parts add nothing (the help system reads "a//b" and "a/./b" as "a/b").
    if (!part.empty() && part != ".") p /= fs::path(std::string(part));
    start = end + 1;
  }
  if (p.empty()) return std::nullopt;
  return p;
}

// ---- libmspack's view of the file system ---------------------------------------------------

namespace {

// Header bytes that readers of files from the Free Pascal help compiler must see mended, so
// that libmspack reads those files as Microsoft's reader does:
// - the second header GUID: Microsoft's ends in ...11 at 0x28, the Free Pascal compiler repeats
//   the first (...10); libmspack insists on Microsoft's.
// - the first directory-listing chunk: with more than one chunk that compiler records chunk 1
//   as the first although chunk 0 is a listing too; libmspack trusts the header and would lose
//   every file listed in chunk 0.
struct Patch {
  std::int64_t Offset;
  unsigned char Byte;
};

std::uint64_t Le(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool ReadAt(int fd, std::int64_t pos, unsigned char* buf, size_t n) {
  return ::pread(fd, buf, n, off_t(pos)) == ssize_t(n);
}

std::vector<Patch> HeaderPatches(int fd) {
  std::vector<Patch> patches;
  unsigned char h[0x58];
  if (!ReadAt(fd, 0, h, sizeof h) || std::memcmp(h, "ITSF", 4) != 0) return patches;
  if (h[0x28] == 0x10) patches.push_back({0x28, 0x11});
  const std::uint64_t itsp = Le(h + 0x48, 8);  // second header section: the directory header
  unsigned char d[0x54];
  if (itsp > (std::uint64_t(1) << 40) || !ReadAt(fd, std::int64_t(itsp), d, sizeof d) ||
      std::memcmp(d, "ITSP", 4) != 0)
    return patches;
  const std::uint64_t headerLength = Le(d + 0x08, 4), chunkSize = Le(d + 0x10, 4);
  const auto firstListing = std::int32_t(Le(d + 0x20, 4)), chunks = std::int32_t(Le(d + 0x2C, 4));
  if (firstListing > 0 && firstListing < chunks && chunkSize > 0) {
    unsigned char sig[4];
    if (ReadAt(fd, std::int64_t(itsp + headerLength), sig, 4) && std::memcmp(sig, "PMGL", 4) == 0)
      for (int k = 0; k < 4; ++k) patches.push_back({std::int64_t(itsp) + 0x20 + k, 0});
  }
  return patches;
}

struct QmFile {
  int fd = -1;
  std::int64_t pos = 0;
  std::vector<Patch> patches;  // input only
  struct QmSystem* sys = nullptr;
};

struct QmSystem {
  mspack_system base;  // first: libmspack hands this pointer back to us
  int outputOpenErrno = 0;
  int writeErrno = 0;
  int readErrno = 0;
};

mspack_file* SysOpen(mspack_system* self, const char* filename, int mode) {
  auto* sys = reinterpret_cast<QmSystem*>(self);
  int fd;
  if (mode == MSPACK_SYS_OPEN_READ) {
    fd = ::open(filename, O_RDONLY | O_CLOEXEC);
    if (fd < 0) sys->readErrno = errno;
  } else if (mode == MSPACK_SYS_OPEN_WRITE) {
    fd = ::open(filename, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) sys->outputOpenErrno = errno;
  } else {
    return nullptr;  // never asked for by the decompressor
  }
  if (fd < 0) return nullptr;
  auto* f = new QmFile;
  f->fd = fd;
  if (mode == MSPACK_SYS_OPEN_READ) f->patches = HeaderPatches(fd);
  f->sys = sys;
  return reinterpret_cast<mspack_file*>(f);
}

void SysClose(mspack_file* file) {
  auto* f = reinterpret_cast<QmFile*>(file);
  if (!f) return;
  ::close(f->fd);
  delete f;
}

int SysRead(mspack_file* file, void* buffer, int bytes) {
  auto* f = reinterpret_cast<QmFile*>(file);
  if (!f || bytes < 0) return -1;
  auto* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  while (done < bytes) {
    ssize_t n = ::pread(f->fd, out + done, size_t(bytes - done), off_t(f->pos + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      f->sys->readErrno = errno;
      return -1;
    }
    if (n == 0) break;
    done += int(n);
  }
  for (const Patch& p : f->patches)
    if (f->pos <= p.Offset && p.Offset < f->pos + done) out[p.Offset - f->pos] = p.Byte;
  f->pos += done;
  return done;
}

int SysWrite(mspack_file* file, void* buffer, int bytes) {
  auto* f = reinterpret_cast<QmFile*>(file);
  if (!f || bytes < 0) return -1;
  const auto* in = static_cast<const unsigned char*>(buffer);
  int done = 0;
  while (done < bytes) {
    ssize_t n = ::write(f->fd, in + done, size_t(bytes - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      f->sys->writeErrno = errno;
      return -1;
    }
    done += int(n);
  }
  f->pos += done;
  return done;
}

int SysSeek(mspack_file* file, off_t offset, int mode) {
  auto* f = reinterpret_cast<QmFile*>(file);
  if (!f) return -1;
  std::int64_t base;
  switch (mode) {
    case MSPACK_SYS_SEEK_START: base = 0; break;
    case MSPACK_SYS_SEEK_CUR: base = f->pos; break;
    case MSPACK_SYS_SEEK_END: {
      struct stat st;
      if (::fstat(f->fd, &st) != 0) return -1;
      base = st.st_size;
      break;
    }
    default: return -1;
  }
  const std::int64_t to = base + offset;
  if (to < 0) return -1;
  f->pos = to;
  return 0;
}

off_t SysTell(mspack_file* file) {
  auto* f = reinterpret_cast<QmFile*>(file);
  return f ? off_t(f->pos) : -1;
}

void SysMessage(mspack_file*, const char*, ...) {}  // the decompressor's warnings are not ours to print
void* SysAlloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void SysFree(void* p) { std::free(p); }
void SysCopy(void* src, void* dest, size_t bytes) { std::memmove(dest, src, bytes); }

std::string Describe(int err, int readErrno) {
  switch (err) {
    case MSPACK_ERR_OPEN:
      return ToUtf8(Arg(Tr("Files", "cannot be opened (%1)"),
                        {FromUtf8(std::strerror(readErrno ? readErrno : ENOENT))}));
    case MSPACK_ERR_READ:
    case MSPACK_ERR_SEEK:
      if (readErrno)
        return ToUtf8(Arg(Tr("Files", "cannot be read (%1)"), {FromUtf8(std::strerror(readErrno))}));
      return ToUtf8(Tr("Files", "truncated (the file ends before its data does)"));
    case MSPACK_ERR_SIGNATURE:
      return ToUtf8(Tr("Files", "not a compiled help file"));
    case MSPACK_ERR_DATAFORMAT:
      return ToUtf8(Tr("Files", "damaged (invalid headers or directory)"));
    case MSPACK_ERR_CHECKSUM:
    case MSPACK_ERR_DECRUNCH:
      return ToUtf8(Tr("Files", "damaged (compressed data cannot be unpacked)"));
    case MSPACK_ERR_NOMEMORY:
      return ToUtf8(Tr("Files", "too large to read (out of memory)"));
    default:
      return ToUtf8(Arg(Tr("Files", "cannot be read (error %1)"), {FromUtf8(std::to_string(err))}));
  }
}

}  // namespace

struct ChmArchive::Impl {
  QmSystem sys{};
  mschm_decompressor* d = nullptr;
  mschmd_header* chm = nullptr;
  std::string file;  // native path, kept alive while the header is open
  std::string display;
  std::vector<mschmd_file*> files;  // parallel to entries_

  [[noreturn]] void Fail(int err) const { throw ChmError(display + ": " + Describe(err, sys.readErrno)); }
};

ChmArchive::ChmArchive(const fs::path& file, std::string displayName) : impl_(new Impl) {
  std::unique_ptr<Impl> guard(impl_);
  Impl& m = *impl_;
  m.file = file.string();
  m.display = displayName.empty() ? m.file : std::move(displayName);

  int selftest;
  MSPACK_SYS_SELFTEST(selftest);
  if (selftest != MSPACK_ERR_OK) throw ChmError("the help-file reader was built for another file offset size");

  // Say plainly what is wrong with the file before libmspack turns it into an error code.
  std::error_code ec;
  if (fs::is_directory(file, ec))
    throw ChmError(ToUtf8(Arg(Tr("Files", "%1: a folder, not a help file"), {FromUtf8(m.display)})));
  int probe = ::open(m.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe < 0)
    throw ChmError(ToUtf8(Arg(Tr("Files", "%1: cannot be opened (%2)"),
                              {FromUtf8(m.display), FromUtf8(std::strerror(errno))})));
  char magic[4] = {};
  const bool isChm = ::pread(probe, magic, 4, 0) == 4 && std::memcmp(magic, "ITSF", 4) == 0;
  ::close(probe);
  if (!isChm) throw ChmError(ToUtf8(Arg(Tr("Files", "%1: not a compiled help file"), {FromUtf8(m.display)})));

  m.sys.base = mspack_system{SysOpen, SysClose, SysRead,  SysWrite, SysSeek, SysTell,
                             SysMessage, SysAlloc, SysFree, SysCopy, nullptr};
  m.d = mspack_create_chm_decompressor(&m.sys.base);
  if (!m.d) throw ChmError("the help-file reader cannot start (out of memory)");
  m.chm = m.d->open(m.d, m.file.c_str());
  if (!m.chm) {
    int err = m.d->last_error(m.d);
    mspack_destroy_chm_decompressor(m.d);
    m.d = nullptr;
    m.Fail(err);
  }
  for (mschmd_file* f = m.chm->files; f; f = f->next) {
    entries_.push_back(ChmEntry{f->filename ? f->filename : "", f->section ? f->section->id : 0,
                                std::int64_t(f->offset), std::int64_t(f->length)});
    m.files.push_back(f);
  }
  guard.release();
}

ChmArchive::~ChmArchive() {
  if (impl_->d) {
    if (impl_->chm) impl_->d->close(impl_->d, impl_->chm);
    mspack_destroy_chm_decompressor(impl_->d);
  }
  delete impl_;
}

ChmExtractReport ChmArchive::ExtractAll(const fs::path& folder) {
  Impl& m = *impl_;
  ChmExtractReport report;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder))
    throw std::runtime_error(ToUtf8(
        Arg(Tr("Files", "Cannot create %1: %2"), {FromUtf8(folder.string()), FromUtf8(ec.message())})));

  // In order of section and offset: the decompressor then carries on with one stream instead
  // of starting over from the last reset point for every file.
  std::vector<size_t> order(entries_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (entries_[a].Section != entries_[b].Section) return entries_[a].Section < entries_[b].Section;
    return entries_[a].Offset < entries_[b].Offset;
  });

  const fs::path source = fs::path(m.file);
  for (size_t i : order) {
    const ChmEntry& e = entries_[i];
    const ChmEntryKind kind = ClassifyChmEntry(e.Name);
    if (kind == ChmEntryKind::Unsafe) {
      report.Refused.push_back(e.Name);
      continue;
    }
    std::optional<fs::path> rel = ChmEntryTarget(e.Name);
    if (!rel) continue;  // system data and folder records
    const fs::path out = folder / *rel;

    fs::create_directories(out.parent_path(), ec);
    if (!fs::is_directory(out.parent_path())) {  // a file of the same name is in the way
      report.Refused.push_back(e.Name);
      continue;
    }
    const fs::file_status st = fs::symlink_status(out, ec);
    if (fs::exists(st)) {
      // Never replace the help file being read, nor anything but a plain file.
      if (!fs::is_regular_file(st) || fs::equivalent(out, source, ec)) {
        report.Refused.push_back(e.Name);
        continue;
      }
    }

    m.sys.outputOpenErrno = m.sys.writeErrno = m.sys.readErrno = 0;
    const int err = m.d->extract(m.d, m.files[i], out.c_str());
    if (err == MSPACK_ERR_OK) {
      ++report.Written;
      continue;
    }
    if (err == MSPACK_ERR_OPEN && m.sys.outputOpenErrno) {
      report.Refused.push_back(e.Name);
      continue;
    }
    fs::remove(out, ec);  // no half-written pages left behind
    if (err == MSPACK_ERR_WRITE)
      throw std::runtime_error(ToUtf8(
          Arg(Tr("Files", "Cannot write %1: %2"),
              {FromUtf8(out.string()), FromUtf8(std::strerror(m.sys.writeErrno ? m.sys.writeErrno : EIO))})));
    m.Fail(err);
  }
  return report;
}

}  // namespace qm
