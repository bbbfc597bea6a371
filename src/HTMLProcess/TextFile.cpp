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

namespace qm {
namespace {

std::string Quoted(const String& fileName) { return "\"" + ToUtf8(fileName) + "\""; }

Bytes ReadAllBytes(const String& fileName) {
  const auto path = ToNativePath(fileName);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file " + Quoted(fileName) + ". " + std::strerror(errno));
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Cannot read file " + Quoted(fileName) + ". " + std::strerror(errno));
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

// Whether writing text with an encoding code keeps every character. A code page write ends
// at the first zero character, so a text holding one does not fit either.
bool EncodingHolds(const String& text, int code) {
  if (code == 1 || code == 2) return true;
  if (code < 1) return CanEncodeCodePage(text, 0);
  return text.find(u'\0') == String::npos && CanEncodeCodePage(text, code);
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
  // Every "charset=" in any letter case reads as the lower-case form, so the search below
  // finds the first one whatever its case.
  String s = text;
  for (size_t p = 0; p + kKey.size() <= s.size();) {
    if (SameText(s.substr(p, kKey.size()), kKey)) {
      s.replace(p, kKey.size(), kKey);
      p += kKey.size();
    } else {
      ++p;
    }
  }
  const size_t at = s.find(kKey);
  if (at == String::npos) return {};
  String name;
  for (size_t i = at + kKey.size(); i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == 9 || c == 10 || c == 13 || c == u'"' || c == u'\'' || c == u'>') break;
    name.push_back(c);
  }
  return LowerAscii(name);
}

String ReadTextFile(const String& fileName, const String& codePage) {
  if (!FileExists(fileName)) return {};
  const Bytes data = ReadAllBytes(fileName);
  auto byteAt = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
  if (data.size() >= 2 && byteAt(0) == 0xEF && byteAt(1) == 0xBB)
    return FromUtf8(std::string_view(data).substr(std::min<size_t>(3, data.size())));
  if (data.size() >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
    String s((data.size() - 2) / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(byteAt(2 + 2 * i) | (byteAt(3 + 2 * i) << 8));
    return s;
  }
  String cp = codePage;
  if (cp.empty()) cp = CharsetMapLookup(GetCharset(DecodeCodePage(data, 0)));
  if (!cp.empty()) return AnsiToWide(data, ParseCodePage(cp));
  return DecodeCodePage(data, 0);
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
  const Bytes data = EncodeText(text, encodingCode);
  std::ofstream out(ToNativePath(fileName), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create file " + Quoted(fileName) + ". " + std::strerror(errno));
  out.write(data.data(), std::streamsize(data.size()));
  out.close();
  if (!out) throw std::runtime_error("Cannot write file " + Quoted(fileName) + ". " + std::strerror(errno));
}

bool SaveTextFile(const String& text, const String& fileName) {
  int code = GetTextEncoding(text);
  // A declared (or defaulted) code page that cannot hold the text would lose characters,
  // e.g. a page read through a byte-order mark that declares no charset. UTF-8 with its mark
  // keeps them all, and the mark tells every reader how to decode the file.
  if (!EncodingHolds(text, code)) code = 1;
  String name = fileName;
  for (;;) {
    try {
      WriteTextFile(text, name, code);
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
