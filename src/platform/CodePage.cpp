/*
 * Converts text between Windows code pages and UTF-16. Each page number is looked up in a fixed
 * table that picks one of five paths. Single-byte pages use a 256-entry table built once per page
 * from iconv, or from the built-in table for 720, and cached. Multi-byte and stateful pages run
 * through iconv with an output buffer that grows. UTF-8 uses the program's own codec, and HZ is
 * handled here over EUC-CN. Code page 0 means the process-wide ANSI page, which starts at 1252.
 * Encoders put '?' for characters the page lacks and report any loss.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace qm {
namespace {

// Picks the path taken by DecodeCodePage, EncodeCodePage and IsCodePageSupported.
enum class Kind {
  Single,  // one byte per character: converted through a 256-entry table
  Multi,   // multi-byte or stateful: converted by iconv directly
  Utf8,    // our own UTF-8 codec (same replacement rules as the rest of the program)
  Hz,      // HZ-GB-2312: iconv has none; built here over GB2312
  Cp720,   // DOS Arabic: iconv has none; table below
};

// name goes to iconv_open for Single and Multi pages; CodePageConverterName returns it for every
// page.
struct CodePageInfo {
  int codePage;
  const char* name;
  Kind kind;
};

// Windows code-page numbers and what converts them here. Covers every code page that the
// language table and the charset map name and that can be converted at all, plus the usual
// DOS, EBCDIC and Macintosh pages a help file may carry.
constexpr CodePageInfo kCodePages[] = {
    {37, "IBM037", Kind::Single},
    {437, "IBM437", Kind::Single},
    {500, "IBM500", Kind::Single},
    {708, "ASMO-708", Kind::Single},
    {720, "CP720", Kind::Cp720},
    {737, "CP737", Kind::Single},
    {775, "IBM775", Kind::Single},
    {850, "IBM850", Kind::Single},
    {852, "IBM852", Kind::Single},
    {855, "IBM855", Kind::Single},
    {857, "IBM857", Kind::Single},
    {858, "IBM858", Kind::Single},
    {860, "IBM860", Kind::Single},
    {861, "IBM861", Kind::Single},
    {862, "IBM862", Kind::Single},
    {863, "IBM863", Kind::Single},
    {864, "IBM864", Kind::Single},
    {865, "IBM865", Kind::Single},
    {866, "IBM866", Kind::Single},
    {869, "IBM869", Kind::Single},
    {870, "IBM870", Kind::Single},
    {874, "WINDOWS-874", Kind::Single},
    {875, "IBM875", Kind::Single},
    {932, "CP932", Kind::Multi},
    {936, "CP936", Kind::Multi},
    {949, "CP949", Kind::Multi},
    {950, "CP950", Kind::Multi},
    {1026, "IBM1026", Kind::Single},
    {1047, "IBM1047", Kind::Single},
    {1140, "IBM1140", Kind::Single},
    {1141, "IBM1141", Kind::Single},
    {1142, "IBM1142", Kind::Single},
    {1143, "IBM1143", Kind::Single},
    {1144, "IBM1144", Kind::Single},
    {1145, "IBM1145", Kind::Single},
    {1146, "IBM1146", Kind::Single},
    {1147, "IBM1147", Kind::Single},
    {1148, "IBM1148", Kind::Single},
    {1149, "IBM1149", Kind::Single},
    {1250, "CP1250", Kind::Single},
    {1251, "CP1251", Kind::Single},
    {1252, "CP1252", Kind::Single},
    {1253, "CP1253", Kind::Single},
    {1254, "CP1254", Kind::Single},
    {1255, "CP1255", Kind::Single},
    {1256, "CP1256", Kind::Single},
    {1257, "CP1257", Kind::Single},
    {1258, "CP1258", Kind::Single},
    {1361, "JOHAB", Kind::Multi},
    {10000, "MACINTOSH", Kind::Single},
    {10007, "MAC-CYRILLIC", Kind::Single},
    {10029, "MAC-CENTRALEUROPE", Kind::Single},
    {10079, "MAC-IS", Kind::Single},
    {20127, "US-ASCII", Kind::Single},
    {20866, "KOI8-R", Kind::Single},
    {20932, "EUC-JP", Kind::Multi},
    {20936, "EUC-CN", Kind::Multi},
    {21866, "KOI8-U", Kind::Single},
    {28591, "ISO-8859-1", Kind::Single},
    {28592, "ISO-8859-2", Kind::Single},
    {28593, "ISO-8859-3", Kind::Single},
    {28594, "ISO-8859-4", Kind::Single},
    {28595, "ISO-8859-5", Kind::Single},
    {28596, "ISO-8859-6", Kind::Single},
    {28597, "ISO-8859-7", Kind::Single},
    {28598, "ISO-8859-8", Kind::Single},
    {28599, "ISO-8859-9", Kind::Single},
    {28603, "ISO-8859-13", Kind::Single},
    {28605, "ISO-8859-15", Kind::Single},
    {38598, "ISO-8859-8", Kind::Single},  // logical order: the same bytes as 28598
    {50220, "ISO-2022-JP", Kind::Multi},
    // The two variants that allow half-width katakana (ESC ( I).
    {50221, "ISO-2022-JP-3", Kind::Multi},
    {50222, "ISO-2022-JP-3", Kind::Multi},
    {50225, "ISO-2022-KR", Kind::Multi},
    {51932, "EUC-JP", Kind::Multi},
    {51936, "EUC-CN", Kind::Multi},
    {51949, "EUC-KR", Kind::Multi},
    {52936, "HZ-GB-2312", Kind::Hz},
    {54936, "GB18030", Kind::Multi},
    {65000, "UTF-7", Kind::Multi},
    {65001, "UTF-8", Kind::Utf8},
};

// Upper half of DOS code page 720 (the lower half is ASCII).
constexpr char16_t kCp720High[128] = {
    0x0080, 0x0081, 0x00E9, 0x00E2, 0x0084, 0x00E0, 0x0086, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x008D, 0x008E, 0x008F, 0x0090, 0x0651, 0x0652, 0x00F4, 0x00A4, 0x0640, 0x00FB, 0x00F9,
    0x0621, 0x0622, 0x0623, 0x0624, 0x00A3, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B,
    0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x0641, 0x00B5, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646,
    0x0647, 0x0648, 0x0649, 0x064A, 0x2261, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F, 0x0650, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char16_t kReplacement = 0xFFFD;

// Atomic, so readers on any thread need no lock. It is changed only through SetSystemAnsiCodePage,
// which accepts supported pages only.
std::atomic<int> g_ansiCodePage{1252};

// UTF-16 in native order without a byte-order mark, so iconv's output bytes copy straight into
// char16_t and String data can be passed straight in.
const char* const kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// A linear scan where 0 resolves to the current ANSI page. Numbers not in kCodePages, e.g. 1200,
// give null.
const CodePageInfo* FindInfo(int codePage) {
  if (codePage == 0) codePage = g_ansiCodePage.load();
  for (const auto& info : kCodePages)
    if (info.codePage == codePage) return &info;
  return nullptr;
}

// Owns one iconv descriptor. iconv_open returns (iconv_t)-1 on failure; ok() tests for that, and
// only a valid descriptor is closed.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Output buffer for iconv that grows on demand, so no text is ever cut for want of room.
class OutBuffer {
 public:
  // At least 16 bytes, because grow() doubles and a zero-size buffer would never grow.
  explicit OutBuffer(size_t initial) : buf_(initial < 16 ? 16 : initial, '\0') {}
  // Call ptr() and left() afresh before each iconv call: both are recomputed from used_, because
  // grow() may move the buffer.
  char** ptr() {
    cur_ = buf_.data() + used_;
    return &cur_;
  }
  size_t* left() {
    left_ = buf_.size() - used_;
    return &left_;
  }
  // After an iconv call: records what it wrote.
  void commit() { used_ = size_t(cur_ - buf_.data()); }
  void grow() { buf_.resize(buf_.size() * 2); }
  // Doubles until n more bytes fit, e.g. 10 free bytes and n = 30 with a 32-byte buffer take two
  // doublings to 128.
  void append(const char* p, size_t n) {
    while (buf_.size() - used_ < n) grow();
    std::copy(p, p + n, buf_.data() + used_);
    used_ += n;
  }
  // Trims to what was written and moves it out; the buffer is empty afterwards.
  std::string take() {
    buf_.resize(used_);
    return std::move(buf_);
  }

 private:
  std::string buf_;
  size_t used_ = 0;
  char* cur_ = nullptr;
  size_t left_ = 0;
};

// Runs iconv over the whole input. On an invalid or unconvertible sequence onBad(in, inLeft,
// out) must step past it (and may write a substitute). Ends with the shift back to the
// initial state that stateful encodings need. Returns the count of irreversible conversions.
template <typename OnBad>
size_t RunIconv(iconv_t cd, const char* in, size_t inLeft, OutBuffer& out, OnBad onBad) {
  size_t irreversible = 0;
  char* inp = const_cast<char*>(in);
  // iconv returns (size_t)-1 on error; any other value means all input was consumed, and that
  // value is the count of irreversible conversions. On E2BIG the same input is retried after
  // growing. onBad must advance inp/inLeft, or the loop never ends.
  while (inLeft > 0) {
    size_t r = iconv(cd, &inp, &inLeft, out.ptr(), out.left());
    // errno is saved before commit or grow can run.
    int err = errno;
    out.commit();
    if (r != size_t(-1)) {
      irreversible += r;
      break;
    }
    if (err == E2BIG) {
      out.grow();
    } else if (err == EILSEQ || err == EINVAL) {
      onBad(inp, inLeft, out);
    } else {
      break;
    }
  }
  // Passing null input asks iconv to write the shift back to the initial state, retried while the
  // output is too small.
  for (;;) {
    size_t r = iconv(cd, nullptr, nullptr, out.ptr(), out.left());
    int err = errno;
    out.commit();
    if (r != size_t(-1) || err != E2BIG) break;
    out.grow();
  }
  return irreversible;
}

// Halves the byte count, so an odd trailing byte is dropped. It relies on kUtf16 being native
// order.
String FromUtf16Bytes(const std::string& bytes) {
  String s(bytes.size() / 2, u'\0');
  std::copy(bytes.data(), bytes.data() + s.size() * 2, reinterpret_cast<char*>(s.data()));
  return s;
}

// ---- Single-byte pages ----------------------------------------------------------------------

struct SingleByteTable {
  // toWide maps bytes to units, and toByte is the reverse for encoding. question is this page's
  // byte for '?', kept at '?' if the page has none.
  char16_t toWide[256];
  std::unordered_map<char16_t, unsigned char> toByte;
  unsigned char question = '?';
  bool asciiSame = true;  // bytes 00-7F are ASCII: the common fast path
};

// emplace never replaces, so when two bytes decode to the same character the lower byte wins in
// toByte. Undefined bytes outside 80-9F read as U+FFFD but stay out of toByte, so U+FFFD never
// encodes back to them.
void FinishTable(SingleByteTable& t, const bool defined[256]) {
  // Bytes 80-9F that the page leaves undefined read as the C1 controls of the same value,
  // which keeps such bytes through a read and write-back.
  for (int b = 0x80; b < 0xA0; ++b)
    if (!defined[b]) t.toWide[b] = char16_t(b);
  for (int b = 0; b < 256; ++b) {
    if (!defined[b] && !(b >= 0x80 && b < 0xA0)) continue;
    t.toByte.emplace(t.toWide[b], static_cast<unsigned char>(b));
  }
  // False for pages such as IBM037, where the low half is not ASCII. That turns off the fast path
  // in EncodeCodePage.
  for (int b = 0; b < 0x80; ++b)
    if (t.toWide[b] != char16_t(b)) t.asciiSame = false;
  // Looked up because '?' is not byte 0x3F on every page.
  auto q = t.toByte.find(u'?');
  if (q != t.toByte.end()) t.question = q->second;
}

// Converts every byte alone. A byte counts as defined only when it converts cleanly to exactly one
// UTF-16 unit; lead bytes and unmapped bytes read as U+FFFD. Returns null when iconv lacks the
// page.
std::unique_ptr<SingleByteTable> BuildTable(const CodePageInfo& info) {
  auto t = std::make_unique<SingleByteTable>();
  bool defined[256] = {};
  if (info.kind == Kind::Cp720) {
    for (int b = 0; b < 128; ++b) t->toWide[b] = char16_t(b);
    for (int b = 128; b < 256; ++b) t->toWide[b] = kCp720High[b - 128];
    for (auto& d : defined) d = true;
    FinishTable(*t, defined);
    return t;
  }
  Iconv cd(kUtf16, info.name);
  if (!cd.ok()) return nullptr;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    OutBuffer out(16);
    bool bad = false;
    RunIconv(cd.get(), &in, 1, out, [&](char*& p, size_t& n, OutBuffer&) {
      bad = true;
      p += n;
      n = 0;
    });
    // Resets the converter so no state from one byte carries into the next.
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    String w = FromUtf16Bytes(out.take());
    if (!bad && w.size() == 1) {
      t->toWide[b] = w[0];
      defined[b] = true;
    } else {
      t->toWide[b] = kReplacement;
    }
  }
  FinishTable(*t, defined);
  return t;
}

// Builds each page's table once under the mutex. A null result is cached too and returned again
// without retrying. Tables are never freed, so returned pointers stay valid for the whole process.
const SingleByteTable* TableFor(const CodePageInfo& info) {
  static std::mutex m;
  static std::map<int, std::unique_ptr<SingleByteTable>> tables;
  std::lock_guard<std::mutex> lock(m);
  auto it = tables.find(info.codePage);
  if (it == tables.end()) it = tables.emplace(info.codePage, BuildTable(info)).first;
  return it->second.get();
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Units making up the character at i (a surrogate pair counts as one character).
size_t CharUnits(std::u16string_view s, size_t i) {
  // A lone surrogate counts as one unit.
  return (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) ? 2 : 1;
}

// ---- HZ-GB-2312: ASCII with GB2312 runs between "~{" and "~}", bytes without the high bit --

String DecodeHz(std::string_view bytes) {
  // Outside GB mode, "~~" gives '~', "~{" enters GB mode and "~" followed by a newline is dropped.
  // Inside GB mode, "~}" leaves it. Returns empty text when iconv lacks EUC-CN.
  Iconv cd(kUtf16, "EUC-CN");
  if (!cd.ok()) return {};
  String out;
  out.reserve(bytes.size());
  bool gb = false;
  const size_t n = bytes.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (size_t i = 0; i < n;) {
    unsigned char b = at(i);
    if (b == '~' && i + 1 < n) {
      unsigned char c = at(i + 1);
      if (!gb && c == '~') {
        out.push_back(u'~');
        i += 2;
        continue;
      }
      if (!gb && c == '{') {
        gb = true;
        i += 2;
        continue;
      }
      if (gb && c == '}') {
        gb = false;
        i += 2;
        continue;
      }
      if (!gb && c == '\n') {  // line continuation
        i += 2;
        continue;
      }
    }
    // In GB mode, pairs of bytes in 21-7E get their high bit set and are decoded as EUC-CN, e.g.
    // 0x30 0x21 becomes 0xB0 0xA1.
    if (gb && b >= 0x21 && b <= 0x7E && i + 1 < n && at(i + 1) >= 0x21 && at(i + 1) <= 0x7E) {
      char pair[2] = {static_cast<char>(b | 0x80), static_cast<char>(at(i + 1) | 0x80)};
      OutBuffer o(8);
      bool bad = false;
      RunIconv(cd.get(), pair, 2, o, [&](char*& p, size_t& k, OutBuffer&) {
        bad = true;
        p += k;
        k = 0;
      });
      String w = FromUtf16Bytes(o.take());
      if (bad || w.empty())
        out.push_back(kReplacement);
      else
        out += w;
      i += 2;
      continue;
    }
    // Any other byte passes as ASCII, even inside GB mode (a lone trailing byte, for one); bytes
    // of 0x80 and above become U+FFFD.
    out.push_back(b < 0x80 ? char16_t(b) : kReplacement);
    ++i;
  }
  return out;
}

// ASCII leaves GB mode, and '~' is doubled. Every other character is encoded alone through EUC-CN
// and kept only as two high-bit bytes, written with those bits cleared inside "~{...~}". Anything
// else becomes '?' outside GB mode and sets lossy, which is never reset here. The output always
// ends outside GB mode.
Bytes EncodeHz(std::u16string_view text, bool& lossy) {
  Iconv cd("EUC-CN", kUtf16);
  if (!cd.ok()) {
    lossy = true;
    return {};
  }
  Bytes out;
  bool gb = false;
  for (size_t i = 0; i < text.size();) {
    const size_t units = CharUnits(text, i);
    const char16_t c = text[i];
    if (c < 0x80) {
      if (gb) {
        out += "~}";
        gb = false;
      }
      if (c == u'~')
        out += "~~";
      else
        out.push_back(static_cast<char>(c));
      i += units;
      continue;
    }
    OutBuffer o(8);
    bool bad = false;
    RunIconv(cd.get(), reinterpret_cast<const char*>(text.data() + i), units * 2, o,
             [&](char*& p, size_t& k, OutBuffer&) {
               bad = true;
               p += k;
               k = 0;
             });
    Bytes g = o.take();
    if (!bad && g.size() == 2 && (static_cast<unsigned char>(g[0]) & 0x80) &&
        (static_cast<unsigned char>(g[1]) & 0x80)) {
      if (!gb) {
        out += "~{";
        gb = true;
      }
      out.push_back(static_cast<char>(g[0] & 0x7F));
      out.push_back(static_cast<char>(g[1] & 0x7F));
    } else {
      lossy = true;
      if (gb) {
        out += "~}";
        gb = false;
      }
      out.push_back('?');
    }
    i += units;
  }
  if (gb) out += "~}";
  return out;
}

}  // namespace

int SystemAnsiCodePage() { return g_ansiCodePage.load(); }

void SetSystemAnsiCodePage(int codePage) {
  // 0 would mean the ANSI page itself, so it is refused along with unsupported pages.
  if (codePage == 0 || !IsCodePageSupported(codePage))
    throw std::invalid_argument("Code page " + std::to_string(codePage) + " cannot be converted");
  g_ansiCodePage.store(codePage);
}

// 0 resolves to the current ANSI page. For single-byte pages this builds and caches the table.
// Multi pages need both directions, while HZ opens only EUC-CN to UTF-16 here.
bool IsCodePageSupported(int codePage) {
  const CodePageInfo* info = FindInfo(codePage);
  if (!info) return false;
  switch (info->kind) {
    case Kind::Single:
    case Kind::Cp720:
      return TableFor(*info) != nullptr;
    case Kind::Multi: {
      Iconv a(kUtf16, info->name), b(info->name, kUtf16);
      return a.ok() && b.ok();
    }
    case Kind::Hz: {
      Iconv a(kUtf16, "EUC-CN");
      return a.ok();
    }
    case Kind::Utf8:
      return true;
  }
  return false;
}

// Empty for a page not in kCodePages.
std::string CodePageConverterName(int codePage) {
  const CodePageInfo* info = FindInfo(codePage);
  return info ? std::string(info->name) : std::string();
}

// Answers empty text for an unknown page or a missing converter, the same as for empty input.
String DecodeCodePage(std::string_view bytes, int codePage) {
  const CodePageInfo* info = FindInfo(codePage);
  if (!info) return {};
  switch (info->kind) {
    case Kind::Single:
    case Kind::Cp720: {
      const SingleByteTable* t = TableFor(*info);
      if (!t) return {};
      String out(bytes.size(), u'\0');
      for (size_t i = 0; i < bytes.size(); ++i) out[i] = t->toWide[static_cast<unsigned char>(bytes[i])];
      return out;
    }
    case Kind::Utf8:
      return FromUtf8(bytes);
    case Kind::Hz:
      return DecodeHz(bytes);
    case Kind::Multi: {
      Iconv cd(kUtf16, info->name);
      if (!cd.ok()) return {};
      OutBuffer out(bytes.size() * 2 + 16);
      // Each bad sequence writes one U+FFFD and skips just one byte, then conversion resumes at
      // the next byte.
      RunIconv(cd.get(), bytes.data(), bytes.size(), out, [](char*& p, size_t& n, OutBuffer& o) {
        const char16_t r = kReplacement;
        o.append(reinterpret_cast<const char*>(&r), 2);
        ++p;
        --n;
      });
      return FromUtf16Bytes(out.take());
    }
  }
  return {};
}

Bytes EncodeCodePage(std::u16string_view text, int codePage, bool* lossy) {
  bool lost = false;
  Bytes result;
  const CodePageInfo* info = FindInfo(codePage);
  // An unknown page gives no bytes, and counts as lost unless the text is empty.
  if (!info) {
    lost = !text.empty();
  } else {
    switch (info->kind) {
      case Kind::Single:
      case Kind::Cp720: {
        const SingleByteTable* t = TableFor(*info);
        if (!t) {
          lost = !text.empty();
          break;
        }
        result.reserve(text.size());
        for (size_t i = 0; i < text.size();) {
          const size_t units = CharUnits(text, i);
          const char16_t c = text[i];
          // The fast path skips the map lookup for ASCII.
          if (c < 0x80 && t->asciiSame) {
            result.push_back(static_cast<char>(c));
          } else {
            // A surrogate pair never maps to a single byte, so the pair becomes one '?'.
            auto it = units == 1 ? t->toByte.find(c) : t->toByte.end();
            if (it != t->toByte.end()) {
              result.push_back(static_cast<char>(it->second));
            } else {
              result.push_back(static_cast<char>(t->question));
              lost = true;
            }
          }
          i += units;
        }
        break;
      }
      case Kind::Utf8:
        // Only lone surrogates count as loss here.
        for (size_t i = 0; i < text.size(); i += CharUnits(text, i))
          if (CharUnits(text, i) == 1 && (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))) lost = true;
        result = ToUtf8(text);
        break;
      case Kind::Hz:
        result = EncodeHz(text, lost);
        break;
      case Kind::Multi: {
        Iconv cd(info->name, kUtf16);
        if (!cd.ok()) {
          lost = !text.empty();
          break;
        }
        OutBuffer out(text.size() * 2 + 16);
        const char* base = reinterpret_cast<const char*>(text.data());
        const size_t total = text.size() * 2;
        size_t irreversible =
            RunIconv(cd.get(), base, total, out, [&](char*& p, size_t& n, OutBuffer& o) {
              // Skip the whole character (both halves of a pair) and write '?' through the
              // same converter, so a stateful encoding first shifts back to ASCII.
              lost = true;
              // The offending unit's index is its byte offset from base divided by 2. skip is
              // capped at n so a pair cut at the end of the input cannot step past it.
              const size_t unit = size_t(p - base) / 2;
              const size_t skip = std::min(CharUnits(text, unit) * 2, n);
              p += skip;
              n -= skip;
              const char16_t q = u'?';
              char* qp = const_cast<char*>(reinterpret_cast<const char*>(&q));
              size_t qn = 2;
              // The '?' goes through the same converter, growing the buffer on E2BIG.
              for (;;) {
                size_t r = iconv(cd.get(), &qp, &qn, o.ptr(), o.left());
                int err = errno;
                o.commit();
                if (r != size_t(-1) || err != E2BIG) break;
                o.grow();
              }
            });
        // Irreversible conversions are iconv's silent substitutions, so they count as loss too.
        if (irreversible > 0) lost = true;
        result = out.take();
        break;
      }
    }
  }
  if (lossy) *lossy = lost;
  return result;
}

// Runs a full encoding and discards the bytes.
bool CanEncodeCodePage(std::u16string_view text, int codePage) {
  bool lossy = false;
  EncodeCodePage(text, codePage, &lossy);
  return !lossy;
}

}  // namespace qm
