// Text files in their declared encodings: reading pages, style sheets and sitemaps into text,
// and writing rewritten pages back the way their own charset declaration says.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "HTMLProcess/HTMLProcess.h"
#include "LanguageProcess/LanguageProcess.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Host.h"
#include "platform/Tr.h"

namespace qm {
namespace {

Bytes ReadAllBytes(const String& fileName) {
  const auto path = ToNativePath(fileName);
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error(
        ToUtf8(Arg(Tr("Files", "Cannot open file \"%1\". %2"), {fileName, FromUtf8(std::strerror(errno))})));
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    throw std::runtime_error(
        ToUtf8(Arg(Tr("Files", "Cannot read file \"%1\". %2"), {fileName, FromUtf8(std::strerror(errno))})));
  return data;
}

// "0" and other decimal texts; anything else is the caller's mistake.
int ParseCodePage(const String& codePage) {
  const std::string s = ToUtf8(codePage);
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    throw std::runtime_error("'" + s + "' is not a valid integer value");
  return int(v);
}

// Encodes text for writing and tells whether every character survived. A code-page write
// ends at the first zero character, so a text holding one does not survive either.
Bytes EncodeChecked(const String& text, int code, bool& lossy) {
  lossy = false;
  if (code == 1 || code == 2) return EncodeText(text, code);
  if (code < 1) return EncodeCodePage(text, 0, &lossy);
  const size_t end = text.find(u'\0');
  Bytes out = EncodeCodePage(std::u16string_view(text).substr(0, end), code, &lossy);
  if (end != String::npos) lossy = true;
  return out;
}

void WriteBytes(const Bytes& data, const String& fileName) {
  // Overwritten in place and cut to length afterwards: truncating to zero first makes the file
  // system flush the old blocks on close, which costs milliseconds per page on a large help file.
  const auto path = ToNativePath(fileName);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0)
    throw std::runtime_error(ToUtf8(
        Arg(Tr("Files", "Cannot create file \"%1\". %2"), {fileName, FromUtf8(std::strerror(errno))})));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      throw std::runtime_error(
          ToUtf8(Arg(Tr("Files", "Cannot write file \"%1\". %2"), {fileName, FromUtf8(std::strerror(err))})));
    }
    done += size_t(n);
  }
  if (::ftruncate(fd, off_t(data.size())) != 0 || ::close(fd) != 0)
    throw std::runtime_error(
        ToUtf8(Arg(Tr("Files", "Cannot write file \"%1\". %2"), {fileName, FromUtf8(std::strerror(errno))})));
}

}  // namespace

bool IsFileLocked(const String& fileName) {
  if (!FileExists(fileName)) return false;
  int fd = ::open(ToNativePath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // not a lock: the read itself will report why
  bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

String GetTempFile() {
  std::error_code ec;
  const auto folder = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::string tmpl = (folder / "~wiXXXXXX").string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return {};
  ::close(fd);
  return FromNativePath(tmpl);
}

String AnsiToWide(const Bytes& bytes, int codePage) {
  if (codePage == 0) return DecodeCodePage(bytes, 0);
  // Read as a zero-terminated string: the text ends at the first zero byte.
  const size_t end = bytes.find('\0');
  return DecodeCodePage(std::string_view(bytes).substr(0, end), codePage);
}

Bytes WideToAnsi(const String& text, int codePage) {
  if (codePage == 0) return EncodeCodePage(text, 0);
  const size_t end = text.find(u'\0');
  return EncodeCodePage(std::u16string_view(text).substr(0, end), codePage);
}

String GetCharset(const String& text) {
  static const String kKey = u"charset=";
  // The first "charset=" in any letter case: the same one that a search for the lower-case
  // form finds once every spelling has been lower-cased, and that is what is meant. Pages can
  // be large: compare in place.
  size_t at = String::npos;
  for (size_t p = 0; p + kKey.size() <= text.size() && at == String::npos; ++p) {
    size_t k = 0;
    while (k < kKey.size() && FoldAscii(text[p + k]) == kKey[k]) ++k;
    if (k == kKey.size()) at = p;
  }
  if (at == String::npos) return {};
  String name;
  size_t from = at + kKey.size();
  // The short form of later pages quotes the name: <meta charset="UTF-8">.
  if (from < text.size() && (text[from] == u'"' || text[from] == u'\'')) ++from;
  for (size_t i = from; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == 9 || c == 10 || c == 13 || c == u'"' || c == u'\'' || c == u'>') break;
    name.push_back(c);
  }
  return LowerAscii(name);
}

namespace {

// Mark, then (when declarationFirst or no code page is given) the declared charset, then the
// code page; a declaration this program has no name for counts as none when declarationFirst.
String DecodeText(const Bytes& data, const String& codePage, bool declarationFirst) {
  auto byteAt = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
  if (data.size() >= 2 && byteAt(0) == 0xEF && byteAt(1) == 0xBB)
    return FromUtf8(std::string_view(data).substr(std::min<size_t>(3, data.size())));
  if (data.size() >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
    String s((data.size() - 2) / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(byteAt(2 + 2 * i) | (byteAt(3 + 2 * i) << 8));
    return s;
  }
  String cp = codePage;
  if (cp.empty() || declarationFirst) {
    const String declared = CharsetMapLookup(GetCharset(DecodeCodePage(data, 0)));
    if (!declared.empty() || !declarationFirst) cp = declared;
  }
  if (!cp.empty()) return AnsiToWide(data, ParseCodePage(cp));
  return DecodeCodePage(data, 0);
}

}  // namespace

String ReadTextFile(const String& fileName, const String& codePage) {
  if (!FileExists(fileName)) return {};
  return DecodeText(ReadAllBytes(fileName), codePage, false);
}

String ReadDeclaredTextFile(const String& fileName, int codePage) {
  if (!FileExists(fileName)) return {};
  return DecodeText(ReadAllBytes(fileName), FromUtf8(std::to_string(codePage)), true);
}

String LoadTextFile(const String& fileName, const String& codePage) {
  String source = fileName;
  String copy;
  if (IsFileLocked(fileName)) {
    copy = GetTempFile();
    if (!copy.empty()) {
      std::error_code ec;
      std::filesystem::copy_file(ToNativePath(fileName), ToNativePath(copy),
                                 std::filesystem::copy_options::overwrite_existing, ec);
      if (!ec) source = copy;
    }
  }
  String result;
  try {
    result = ReadTextFile(source, codePage);
  } catch (const std::exception& e) {
    UserHost().ShowError(FromUtf8(e.what()));
    result.clear();
  }
  if (!copy.empty()) {
    std::error_code ec;
    std::filesystem::remove(ToNativePath(copy), ec);
  }
  return result;
}

int GetTextEncoding(const String& text) {
  const String name = GetCharset(text);
  if (name == u"utf-8") return 1;
  if (name == u"unicode") return 2;
  const String cp = CharsetMapLookup(name);
  if (cp.empty()) return 0;
  try {
    return ParseCodePage(cp);
  } catch (const std::exception&) {
    return 0;
  }
}

Bytes EncodeText(const String& text, int encodingCode) {
  if (encodingCode == 1) return "\xEF\xBB\xBF" + ToUtf8(text);
  if (encodingCode == 2) {
    Bytes out("\xFF\xFE");
    out.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  }
  if (encodingCode < 1) return EncodeCodePage(text, 0);
  return WideToAnsi(text, encodingCode);
}

void WriteTextFile(const String& text, const String& fileName, int encodingCode) {
  if (text.empty()) return;
  WriteBytes(EncodeText(text, encodingCode), fileName);
}

bool SaveTextFile(const String& text, const String& fileName) {
  if (text.empty()) return true;  // nothing is written, as WriteTextFile does
  bool lossy = false;
  Bytes data = EncodeChecked(text, GetTextEncoding(text), lossy);
  // A declared (or defaulted) code page that cannot hold the text would lose characters,
  // e.g. a page read through a byte-order mark that declares no charset. UTF-8 with its mark
  // keeps them all, and the mark tells every reader how to decode the file.
  if (lossy) data = EncodeText(text, 1);
  String name = fileName;
  for (;;) {
    try {
      WriteBytes(data, name);
      return true;
    } catch (const std::exception& e) {
      UserHost().ShowError(FromUtf8(e.what()));
      auto chosen = UserHost().AskSaveFileName(name);
      if (!chosen) return false;
      name = *chosen;
    }
  }
}

}  // namespace qm
