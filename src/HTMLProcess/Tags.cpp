// Tag-name tables and the small scanners the page distillers share: whitespace tidying, the
// head/body/tail cut of a page, the page title and one attribute's value.
#include <algorithm>
#include <array>
#include <string_view>

#include "HTMLProcess/HTMLProcess.h"

namespace qm {

namespace {

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// A fixed table of upper-case names, kept sorted so a look-up is a binary search.
class NameTable {
 public:
  template <size_t N>
  explicit NameTable(const std::array<std::u16string_view, N>& names) : names_(names.begin(), names.end()) {
    std::sort(names_.begin(), names_.end());
  }
  bool Contains(const String& name) const {
    String up = name;
    for (auto& c : up) c = UpperAscii(c);
    return std::binary_search(names_.begin(), names_.end(), std::u16string_view(up));
  }

 private:
  std::vector<std::u16string_view> names_;
};

// Tags at which a run of text ends.
constexpr std::array<std::u16string_view, 34> kBlockOrBrTags = {
    u"ADDRESS", u"BLOCKQUOTE", u"CENTER", u"DIR",   u"DIV",      u"DL",      u"FIELDSET",
    u"FORM",    u"H1",         u"H2",     u"H3",    u"H4",       u"H5",      u"H6",
    u"HR",      u"ISINDEX",    u"MENU",   u"NOFRAMES", u"NOSCRIPT", u"OL",   u"PRE",
    u"TABLE",   u"UL",         u"DD",     u"DT",    u"FRAMESET", u"LI",      u"TBODY",
    u"TD",      u"TFOOT",      u"TH",     u"THEAD", u"TR",       u"BR"};

// Elements whose content is not part of the readable document.
constexpr std::array<std::u16string_view, 16> kNonDocTags = {
    u"COMMENT", u"EMBED",  u"FRAMESET", u"HEAD",   u"IFRAME", u"LABEL",    u"LEGEND", u"MAP",
    u"NOFRAMES", u"NOSCRIPT", u"OBJECT", u"SCRIPT", u"SELECT", u"STYLE", u"TEXTAREA", u"TITLE"};

// Tags that never get an entry of their own on a distiller's stack, even those that usually
// carry an end tag (help pages often leave LI and OPTION open).
constexpr std::array<std::u16string_view, 20> kEmptyTags = {
    u"APPLET", u"AREA",  u"BASE",    u"BASEFONT", u"BGSOUND", u"BR",   u"BUTTON",
    u"COL",    u"COLGROUP", u"FRAME", u"HR",      u"IMG",     u"INPUT", u"ISINDEX",
    u"LI",     u"LINK",  u"META",    u"OPTION",   u"PARAM",   u"WBR"};

constexpr std::array<std::u16string_view, 3> kUrlAttributes = {u"HREF", u"SRC", u"BACKGROUND"};

constexpr std::array<std::u16string_view, 4> kHtmlExts = {u".HTML", u".HTM", u".SHTML", u".SHT"};

std::array<std::u16string_view, 33> BlockTagNames() {
  std::array<std::u16string_view, 33> r{};
  size_t k = 0;
  for (auto n : kBlockOrBrTags)
    if (n != u"BR") r[k++] = n;
  return r;
}

const NameTable& BlockOrBrTags() {
  static const NameTable t(kBlockOrBrTags);
  return t;
}
const NameTable& BlockTags() {
  static const NameTable t(BlockTagNames());
  return t;
}
const NameTable& NonDocTags() {
  static const NameTable t(kNonDocTags);
  return t;
}
const NameTable& EmptyTags() {
  static const NameTable t(kEmptyTags);
  return t;
}
const NameTable& UrlAttributes() {
  static const NameTable t(kUrlAttributes);
  return t;
}
const NameTable& HtmlExts() {
  static const NameTable t(kHtmlExts);
  return t;
}

// Case-insensitive (ASCII) search for needle in hay from 0-based position from; npos if absent.
size_t FindNoCase(const String& hay, std::u16string_view needle, size_t from = 0) {
  if (needle.size() > hay.size()) return String::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && FoldAscii(hay[i + k]) == FoldAscii(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return String::npos;
}

size_t FindLastNoCase(const String& hay, std::u16string_view needle) {
  if (needle.size() > hay.size()) return String::npos;
  for (size_t i = hay.size() - needle.size() + 1; i-- > 0;) {
    size_t k = 0;
    while (k < needle.size() && FoldAscii(hay[i + k]) == FoldAscii(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return String::npos;
}

}  // namespace

bool IsBlockOrBrTag(const String& name) { return BlockOrBrTags().Contains(name); }
bool IsBlockTag(const String& name) { return BlockTags().Contains(name); }
bool IsNonDocTag(const String& name) { return NonDocTags().Contains(name); }
bool IsEmptyTag(const String& name) { return EmptyTags().Contains(name); }
bool IsUrlAttribute(const String& name) { return UrlAttributes().Contains(name); }
bool IsHtmlExt(const String& ext) { return HtmlExts().Contains(ext); }

String CollapseWhitespace(const String& s) {
  String r;
  r.reserve(s.size());
  bool pendingSpace = false;
  for (char16_t c : s) {
    if (IsSpaceChar(c)) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace && !r.empty()) r += u' ';
    r += c;
    pendingSpace = false;
  }
  return r;
}

String TrimWhitespace(const String& s) {
  size_t first = 0;
  while (first < s.size() && IsSpaceChar(s[first])) ++first;
  if (first == s.size()) return String();
  size_t last = s.size();
  while (IsSpaceChar(s[last - 1])) --last;
  return s.substr(first, last - first);
}

HtmlBodyParts SplitHtmlBody(const String& page) {
  const size_t n = page.size();
  // Body start: the position just after the '>' that closes the first tag named "body".
  size_t bodyStart = String::npos;  // 0-based
  {
    bool collecting = false;
    bool bodySeen = false;
    String name;
    for (size_t i = 0; i < n; ++i) {
      const char16_t c = page[i];
      if (bodySeen) {
        if (c == u'>') {
          bodyStart = i + 1;
          break;
        }
        continue;
      }
      if (c == u'<') {
        collecting = true;
        name.clear();
        continue;
      }
      if (!collecting) continue;
      if (IsSpaceChar(c) || c == u'>') {
        collecting = false;
        if (SameText(name, u"body")) {
          bodySeen = true;
          if (c == u'>') {
            bodyStart = i + 1;
            break;
          }
        }
        continue;
      }
      name += c;
    }
  }

  size_t bodyEnd = FindLastNoCase(page, u"</body");
  // A closing body tag that only comes before the body's start does not end this body.
  if (bodyStart != String::npos && bodyEnd != String::npos && bodyEnd < bodyStart) bodyEnd = String::npos;

  // A missing side leaves its part empty and lets the body run to that edge of the page, so
  // the three parts always join up to the page again.
  const size_t from = bodyStart == String::npos ? 0 : bodyStart;
  const size_t to = bodyEnd == String::npos ? n : bodyEnd;

  HtmlBodyParts parts;
  parts.BeforeBody = page.substr(0, from);
  parts.AfterBody = page.substr(to);
  if (from < to) parts.Body = page.substr(from, to - from);
  size_t inner = FindNoCase(parts.Body, u"</body");
  if (inner != String::npos) parts.Body.resize(inner);
  return parts;
}

String GetHtmlTitle(const String& html) {
  const size_t a = FindNoCase(html, u"<title>");
  const size_t b = FindNoCase(html, u"</title>");
  if (a == String::npos || b == String::npos || a >= b) return String();
  String title;
  for (size_t i = a + 7; i < b; ++i)
    if (html[i] != u'\r' && html[i] != u'\n') title += html[i];
  return title;
}

String GetAttributeValue(const String& tagText, const String& attrName) {
  String name, value;
  char16_t quote = 0;
  bool afterSpace = false, inValue = false, quoted = false, skipNext = false;
  auto reset = [&] {
    name.clear();
    value.clear();
    quote = 0;
    afterSpace = inValue = quoted = skipNext = false;
  };
  const size_t n = tagText.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = tagText[i];
    if (c == u'>' && inValue && SameText(name, attrName)) return value;
    if (skipNext) {
      skipNext = false;
      continue;
    }
    if (inValue) {
      if (quoted && c == quote) {
        if (SameText(name, attrName)) return value;
        reset();
        continue;
      }
      if (!quoted && IsSpaceChar(c)) {
        if (SameText(name, attrName)) return value;
        reset();
        afterSpace = true;
        continue;
      }
      value += c;
      continue;
    }
    if (afterSpace) {
      if (c == u'=') {
        inValue = true;
        value.clear();
        if (i + 1 < n && (tagText[i + 1] == u'\'' || tagText[i + 1] == u'"')) {
          quoted = true;
          quote = tagText[i + 1];
          skipNext = true;
        }
        continue;
      }
      name += c;
    }
    if (IsSpaceChar(c)) {
      afterSpace = true;
      name.clear();
      value.clear();
    }
  }
  return String();
}

}  // namespace qm
