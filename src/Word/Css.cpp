/*
 * Parses CSS text for the HTML import into plain value types: lengths, colours, selectors,
 * declaration lists and whole style sheets. ParseStyleSheet strips comments, then ParseInto walks
 * the top-level statements, giving each rule's block to ParseDeclarations and each comma piece of
 * its prelude to ParseSelector. ParseDeclarations splits a block on top-level semicolons and
 * passes each property through ExpandDeclaration, which turns the shorthands it knows into
 * longhands, using ParseLength and ParseColor to sort the parts. Most scanners treat text inside
 * quotes, and often inside parentheses, as opaque, so separators there are not split on.
 */
#include "Word/Css.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qm::css {

// ---- Small text helpers -----------------------------------------------------------------------

static bool IsWs(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Trims only the ASCII whitespace IsWs knows and returns a view into the same buffer, so the
// result must not outlive the storage behind s.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsWs(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWs(s.back())) s.remove_suffix(1);
  return s;
}

// Lowers only A–Z by adding 32, the ASCII gap between the cases; UTF-8 bytes and all other
// characters pass unchanged.
std::string ToLowerAscii(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

// Compares byte by byte after the same ASCII folding as ToLowerAscii, so different lengths fail at
// once and non-ASCII bytes must match exactly.
bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

namespace {

// Calls at(c, top) for every character, top telling whether it stands outside quotes and
// parentheses (where value separators count).
template <typename At>
void WalkTopLevel(std::string_view v, At at) {
  // depth counts open parentheses; quote holds the opening quote character until the same one
  // closes it, so a ' inside "..." does not end the string.
  int depth = 0;
  char quote = 0;
  for (char c : v) {
    bool top = false;
    // Quote characters, parentheses and everything inside quotes are passed with top false, so a
    // caller never splits on them; in "rgb(1, 2)" the comma is at depth 1 and is not top-level.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray ')' cannot push depth below zero, so text after it stays top-level.
      if (depth) --depth;
    } else {
      top = depth == 0;
    }
    at(c, top);
  }
}

}  // namespace

// Runs of top-level whitespace end a piece and empty pieces are dropped: "1px  solid red" gives
// three pieces, while "url(a b) x" gives "url(a b)" and "x".
std::vector<std::string> SplitValue(std::string_view v) {
  std::vector<std::string> out;
  std::string cur;
  WalkTopLevel(v, [&](char c, bool top) {
    if (top && IsWs(c)) {
      if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
    } else {
      cur += c;
    }
  });
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Unlike SplitValue, empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty input gives
// one empty string, because the last piece is pushed unconditionally.
std::vector<std::string> SplitCommas(std::string_view v) {
  std::vector<std::string> out;
  std::string cur;
  WalkTopLevel(v, [&](char c, bool top) {
    if (top && c == ',') {
      out.emplace_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  });
  out.emplace_back(Trim(cur));
  return out;
}

// ---- Lengths ------------------------------------------------------------------------------------

std::optional<Length> ParseLength(std::string_view text, bool allowBareNumber) {
  // Lower-casing first lets units match in any case, so "12PX" gives 12 px; "auto" is tested
  // before strtod, which would reject it.
  std::string t = ToLowerAscii(Trim(text));
  if (t == "auto") return Length{0, Unit::Auto};
  if (t.empty()) return std::nullopt;
  const char* b = t.c_str();
  char* e = nullptr;
  // strtod reads the longest numeric prefix and leaves e on the unit: for "1.5em" v is 1.5 and the
  // tail is "em". Infinite or NaN results are refused.
  double v = std::strtod(b, &e);
  if (e == b || !std::isfinite(v)) return std::nullopt;
  std::string_view unit = Trim(std::string_view(e));
  static const struct {
    const char* name;
    Unit unit;
  } units[] = {{"px", Unit::Px}, {"pt", Unit::Pt}, {"em", Unit::Em}, {"ex", Unit::Ex},
               {"rem", Unit::Rem}, {"%", Unit::Percent}, {"in", Unit::In}, {"cm", Unit::Cm},
               {"mm", Unit::Mm}, {"pc", Unit::Pc}};
  // A bare zero is always accepted, as CSS allows a unitless 0; any other bare number needs
  // allowBareNumber.
  if (unit.empty()) {
    if (v == 0) return Length{0, Unit::Px};
    if (allowBareNumber) return Length{v, Unit::Px};
    return std::nullopt;
  }
  // The unit must match a table name exactly after trimming, so "12 px" is accepted, while "12pxx"
  // falls to the lenient branch below.
  for (auto& u : units)
    if (unit == u.name) return Length{v, u.unit};
  // HTML attributes such as width="100px;" or "50%%": take the leading number as pixels
  // unless a percent sign starts the tail.
  if (allowBareNumber) return Length{v, unit.front() == '%' ? Unit::Percent : Unit::Px};
  // Without allowBareNumber, an unknown unit makes the whole length invalid.
  return std::nullopt;
}

// Uses 96 px and 72 pt per inch, so 1 px is 0.75 pt: 16 px gives 12 pt and 1 in gives 72 pt. Rem
// uses a fixed 12 pt root rather than fontSizePt, and ex is taken as half the font size.
double ToPoints(const Length& l, double fontSizePt, double percentBase) {
  switch (l.unit) {
    case Unit::None:
    case Unit::Px:
      return l.value * 0.75;
    case Unit::Pt:
      return l.value;
    case Unit::Em:
      return l.value * fontSizePt;
    case Unit::Ex:
      return l.value * fontSizePt * 0.5;
    case Unit::Rem:
      return l.value * 12.0;
    case Unit::Percent:
      // A negative percentBase means none was given: 50% with a 10 pt font gives 5 pt, but with
      // percentBase 400 it gives 200 pt.
      return l.value / 100.0 * (percentBase >= 0 ? percentBase : fontSizePt);
    case Unit::In:
      return l.value * 72.0;
    case Unit::Cm:
      return l.value * 72.0 / 2.54;
    case Unit::Mm:
      return l.value * 72.0 / 25.4;
    case Unit::Pc:
      return l.value * 12.0;
    // Auto has no size of its own and comes out as zero, so callers must test IsAuto before using
    // the number.
    case Unit::Auto:
      return 0;
  }
  return 0;
}

// ---- Colours ------------------------------------------------------------------------------------

std::string Color::Hex() const {
  // Each channel becomes two upper-case digits, high nibble first: r 255, g 128, b 0 gives
  // "FF8000".
  static const char* d = "0123456789ABCDEF";
  std::string s(6, '0');
  const uint8_t v[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) {
    s[size_t(2 * i)] = d[v[i] >> 4];
    s[size_t(2 * i + 1)] = d[v[i] & 15];
  }
  return s;
}

namespace {
// rgb packs the channels as 0xRRGGBB; ParseColor unpacks them with shifts of 16, 8 and 0.
struct NamedColor {
  const char* name;
  uint32_t rgb;
};
// Searched linearly by ParseColor with a lower-cased name, so an entry is only found if it is
// written in lower case.
const NamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4}, {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4},
    {"black", 0x000000}, {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A}, {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C}, {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B}, {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B}, {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"grey", 0x808080}, {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00},
    {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080}, {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6},
    {"purple", 0x800080}, {"rebeccapurple", 0x663399}, {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"slategrey", 0x708090},
    {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C},
    {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
    // The old system colours some help pages still use.
    {"buttonface", 0xF0F0F0}, {"window", 0xFFFFFF}, {"windowtext", 0x000000},
    {"infobackground", 0xFFFFE1}, {"threedface", 0xF0F0F0}, {"graytext", 0x6D6D6D},
    {"highlight", 0x3399FF}, {"highlighttext", 0xFFFFFF}, {"menu", 0xF0F0F0},
};

// Returns -1 for a non-hex character; FromHex rejects the whole string on any such character
// before it uses the values.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only three or six digits are accepted; every other length, the empty string included, gives
// nothing.
std::optional<Color> FromHex(std::string_view h) {
  for (char c : h)
    if (HexDigit(c) < 0) return std::nullopt;
  // The short form repeats each digit, and multiplying by 17 (16 + 1) does that: f gives 255 and 8
  // gives 136.
  if (h.size() == 3)
    return Color{uint8_t(HexDigit(h[0]) * 17), uint8_t(HexDigit(h[1]) * 17),
                 uint8_t(HexDigit(h[2]) * 17)};
  if (h.size() == 6)
    return Color{uint8_t(HexDigit(h[0]) * 16 + HexDigit(h[1])),
                 uint8_t(HexDigit(h[2]) * 16 + HexDigit(h[3])),
                 uint8_t(HexDigit(h[4]) * 16 + HexDigit(h[5]))};
  return std::nullopt;
}

// A plain number is read as 0–255 and a trailing percent is scaled, so "50%" gives 127.5, rounded
// to 128. Results are clamped, so "300" gives 255 and "-5" gives 0; text strtod cannot read gives
// 0.
uint8_t Channel(std::string_view s) {
  s = Trim(s);
  double v = std::strtod(std::string(s).c_str(), nullptr);
  if (!s.empty() && s.back() == '%') v = v * 255.0 / 100.0;
  return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}
}  // namespace

// Keywords meaning no colour return nothing, so callers keep whatever colour they had. Forms are
// tried in order: '#' hex, then rgb/rgba, then names, and bare hex last, so a known name always
// wins over reading its letters as hex digits.
std::optional<Color> ParseColor(std::string_view text) {
  std::string t = ToLowerAscii(Trim(text));
  if (t.empty() || t == "transparent" || t == "inherit" || t == "none") return std::nullopt;
  if (t[0] == '#') return FromHex(std::string_view(t).substr(1));
  // rfind at position 0 is a prefix test, so both "rgb(" and "rgba(" enter here.
  if (t.rfind("rgb", 0) == 0) {
    auto open = t.find('('), close = t.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    std::string inner = t.substr(open + 1, close - open - 1);
    for (auto& c : inner)
      if (c == '/') c = ',';
    std::vector<std::string> parts;
    // Comma-separated arguments are split on commas; the space-separated form is split on
    // whitespace.
    if (inner.find(',') != std::string::npos)
      parts = SplitCommas(inner);
    else
      parts = SplitValue(inner);
    if (parts.size() < 3) return std::nullopt;
    // A fourth part is alpha, a fraction or a percent: "0.3" and "30%" both give 0.3, so no
    // colour. At 0.5 and above the RGB is kept and the alpha dropped.
    if (parts.size() >= 4) {
      double a = std::strtod(parts[3].c_str(), nullptr);
      if (!parts[3].empty() && parts[3].back() == '%') a /= 100.0;
      if (a < 0.5) return std::nullopt;  // mostly see-through: no colour of its own
    }
    return Color{Channel(parts[0]), Channel(parts[1]), Channel(parts[2])};
  }
  for (auto& n : kNamedColors)
    if (t == n.name) return Color{uint8_t(n.rgb >> 16), uint8_t(n.rgb >> 8), uint8_t(n.rgb)};
  // Attribute colours written without '#'.
  return FromHex(t);
}

// ---- Selectors ----------------------------------------------------------------------------------

namespace {
// Bytes at or above 0x80 count, so UTF-8 names stay whole; a backslash counts, so ReadIdent can
// take the escaped character after it.
bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || (unsigned char)c >= 0x80 || c == '\\';
}

// Advances i past the identifier, leaving it on the first byte that cannot belong to one. An
// escape takes the next byte literally even if it is not an ident character, so "a\.b" reads as
// "a.b"; a backslash at the very end is kept as itself.
std::string ReadIdent(std::string_view s, size_t& i) {
  std::string r;
  while (i < s.size() && IsIdentChar(s[i])) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;  // an escaped character stands for itself
    }
    r += s[i++];
  }
  return r;
}
}  // namespace

// Scans left to right, collecting simple selectors into cur until whitespace or a combinator ends
// the compound. Counts of ids, of classes (attributes and pseudo-classes counted with them) and of
// tags give the specificity at the end. Any construct it does not handle makes the whole selector
// fail, so a rule using it is dropped rather than applied too widely.
std::optional<Selector> ParseSelector(std::string_view text) {
  std::string_view s = Trim(text);
  if (s.empty()) return std::nullopt;
  Selector sel;
  Compound cur;
  bool haveCompound = false;
  std::optional<Combinator> pending;
  uint32_t ids = 0, classes = 0, tags = 0;
  size_t i = 0;
  // Moves cur into the selector and records the combinator joining it to the previous compound,
  // descendant by default; it does nothing when no simple selector has been read since the last
  // call.
  auto finishCompound = [&]() {
    if (!haveCompound) return;
    if (!sel.compounds.empty()) sel.combinators.push_back(pending.value_or(Combinator::Descendant));
    sel.compounds.push_back(std::move(cur));
    cur = Compound{};
    haveCompound = false;
    pending.reset();
  };
  while (i < s.size()) {
    char c = s[i];
    // A run of whitespace and combinator characters is read as one separator; the last combinator
    // in the run wins, and whitespace alone means descendant, so "a > b" and "a>b" both give
    // Child.
    if (IsWs(c) || c == '>' || c == '+' || c == '~') {
      bool sawWs = false;
      std::optional<Combinator> comb;
      while (i < s.size() && (IsWs(s[i]) || s[i] == '>' || s[i] == '+' || s[i] == '~')) {
        if (IsWs(s[i])) sawWs = true;
        if (s[i] == '>') comb = Combinator::Child;
        if (s[i] == '+') comb = Combinator::Adjacent;
        if (s[i] == '~') comb = Combinator::Sibling;
        ++i;
      }
      if (!haveCompound) {
        // Leading whitespace is gone after Trim, so a separator with nothing before it is a
        // leading combinator and the selector is refused.
        if (sel.compounds.empty() || comb) return std::nullopt;  // leading or doubled combinator
        continue;
      }
      finishCompound();
      pending = comb ? comb : (sawWs ? std::optional(Combinator::Descendant) : std::nullopt);
      // The text was trimmed, so a separator that reaches the end is a combinator with no compound
      // on its right.
      if (i >= s.size()) return std::nullopt;  // trailing combinator
      continue;
    }
    // '*' matches any tag, so it only marks that a compound exists and leaves cur.tag empty.
    if (c == '*') {
      ++i;
      haveCompound = true;
    } else if (c == '#') {
      ++i;
      std::string id = ReadIdent(s, i);
      if (id.empty()) return std::nullopt;
      cur.ids.push_back(id);
      ++ids;
      haveCompound = true;
    } else if (c == '.') {
      ++i;
      std::string cls = ReadIdent(s, i);
      if (cls.empty()) return std::nullopt;
      cur.classes.push_back(cls);
      ++classes;
      haveCompound = true;
    } else if (c == '[') {
      // Everything up to the next ']' is the condition: [name], [name=value], or [name op= value]
      // with one of ~ | ^ $ * before '='.
      auto close = s.find(']', i);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view inner = Trim(s.substr(i + 1, close - i - 1));
      i = close + 1;
      AttributeCondition ac;
      size_t eq = inner.find('=');
      if (eq == std::string_view::npos) {
        ac.name = ToLowerAscii(Trim(inner));
      } else {
        size_t nameEnd = eq;
        // Only the byte right before '=' is checked for an operator, so "[lang|=en]" gives op '|'
        // and name "lang".
        if (eq > 0 && std::strchr("~|^$*", inner[eq - 1])) {
          ac.op = inner[eq - 1];
          nameEnd = eq - 1;
        } else {
          ac.op = '=';
        }
        ac.name = ToLowerAscii(Trim(inner.substr(0, nameEnd)));
        std::string_view v = Trim(inner.substr(eq + 1));
        // One pair of matching outer quotes is removed; the value keeps its case, since only the
        // name is lowered.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
          v = v.substr(1, v.size() - 2);
        ac.value = std::string(v);
      }
      if (ac.name.empty()) return std::nullopt;
      cur.attributes.push_back(std::move(ac));
      // Attribute conditions count at class level in the specificity, as in CSS.
      ++classes;
      haveCompound = true;
    } else if (c == ':') {
      ++i;
      // A second colon starts a pseudo-element, which brings generated content, so the selector is
      // dropped.
      if (i < s.size() && s[i] == ':') return std::nullopt;  // pseudo-element
      std::string name = ToLowerAscii(ReadIdent(s, i));
      // A functional pseudo-class is skipped up to its first ')' and makes the compound never
      // match.
      if (i < s.size() && s[i] == '(') {
        auto close = s.find(')', i);
        if (close == std::string_view::npos) return std::nullopt;
        i = close + 1;
        cur.never = true;  // :not(), :nth-child()... not judged
      } else if (name == "first-child") {
        cur.firstChild = true;
      } else if (name == "last-child") {
        cur.lastChild = true;
      } else if (name == "link" || name == "visited" || name == "any-link") {
        cur.link = true;
      } else if (name == "before" || name == "after" || name == "first-line" ||
                 name == "first-letter" || name == "selection") {
        return std::nullopt;  // old single-colon pseudo-elements
      } else {
        cur.never = true;  // :hover, :active, :focus...: not the resting look
      }
      // Every pseudo-class, whether judged or not, adds to the class count of the specificity.
      ++classes;
      haveCompound = true;
    } else if (IsIdentChar(c)) {
      cur.tag = ToLowerAscii(ReadIdent(s, i));
      ++tags;
      haveCompound = true;
    } else {
      return std::nullopt;
    }
  }
  finishCompound();
  if (sel.compounds.empty()) return std::nullopt;
  // Each count is capped at 255 so it stays in its byte and cannot carry into the field above: one
  // id, two classes and one tag give 0x010201.
  sel.specificity = (std::min(ids, 255u) << 16) | (std::min(classes, 255u) << 8) | std::min(tags, 255u);
  return sel;
}

// ---- Declarations -------------------------------------------------------------------------------

namespace {
void Add(std::vector<Declaration>& out, std::string p, std::string v, bool imp) {
  out.push_back(Declaration{std::move(p), std::move(v), imp});
}

// Box shorthands: 1 to 4 values for top, right, bottom, left.
void ExpandBox(const std::string& prefix, const std::string& suffix, const std::string& value,
               bool imp, std::vector<Declaration>& out) {
  // Follows the CSS rule for one to four values: one sets all sides, two give vertical then
  // horizontal, three give top, horizontal, bottom, and left falls back to right. "1px 2px 3px"
  // gives top 1px, right 2px, bottom 3px, left 2px. No values, or more than four, add nothing.
  auto v = SplitValue(value);
  if (v.empty() || v.size() > 4) return;
  std::string t = v[0], r = v.size() > 1 ? v[1] : t, b = v.size() > 2 ? v[2] : t,
              l = v.size() > 3 ? v[3] : r;
  // suffix lets border-width/style/color reuse this: prefix "border" and suffix "-width" give
  // "border-top-width" and so on.
  Add(out, prefix + "-top" + suffix, t, imp);
  Add(out, prefix + "-right" + suffix, r, imp);
  Add(out, prefix + "-bottom" + suffix, b, imp);
  Add(out, prefix + "-left" + suffix, l, imp);
}

bool IsBorderStyle(const std::string& v) {
  static const char* styles[] = {"none", "hidden", "dotted", "dashed", "solid", "double",
                                 "groove", "ridge", "inset", "outset"};
  for (auto s : styles)
    if (v == s) return true;
  return false;
}

// Each part is sorted by its form, not its position: a style keyword, a width keyword or unit
// length, or else a colour. Parts not written keep the CSS initial values, so "border: solid" also
// sets width medium and colour currentcolor. A later part of the same kind overwrites an earlier
// one.
void ExpandBorderSide(const std::string& side, const std::string& value, bool imp,
                      std::vector<Declaration>& out) {
  std::string width = "medium", style = "none", color = "currentcolor";
  for (auto& part : SplitValue(value)) {
    std::string lp = ToLowerAscii(part);
    if (IsBorderStyle(lp))
      style = lp;
    else if (lp == "thin" || lp == "medium" || lp == "thick" || ParseLength(lp, false))
      width = lp;
    else
      color = part;
  }
  Add(out, "border-" + side + "-width", width, imp);
  Add(out, "border-" + side + "-style", style, imp);
  Add(out, "border-" + side + "-color", color, imp);
}

// The absolute and relative size keywords, which ExpandFont uses to recognise the size part.
bool IsFontSizeWord(const std::string& v) {
  static const char* words[] = {"xx-small", "x-small", "small", "medium", "large", "x-large",
                                "xx-large", "xx-small", "smaller", "larger"};
  for (auto w : words)
    if (v == w) return true;
  return false;
}

// Optional style, variant and weight keywords come first in any order; the first other part must
// be the size, possibly with a line height, and the remaining parts are the family. If the size
// cannot be read or no family follows, nothing is emitted, so a malformed value leaves earlier
// longhands as they were.
void ExpandFont(const std::string& value, bool imp, std::vector<Declaration>& out) {
  // [style || variant || weight] size[/line-height] family
  auto parts = SplitValue(value);
  if (parts.size() == 1) {
    // System fonts ("caption", "menu"...): nothing we can honour.
    return;
  }
  std::string style = "normal", variant = "normal", weight = "normal", size, lineHeight, family;
  size_t i = 0;
  // Numeric weights are matched as three characters ending in "00" with a leading 1–9, so "700" is
  // a weight, while "750" ends this loop and is tried as the size.
  for (; i < parts.size(); ++i) {
    std::string p = ToLowerAscii(parts[i]);
    if (p == "italic" || p == "oblique") {
      style = p;
    } else if (p == "small-caps") {
      variant = p;
    } else if (p == "bold" || p == "bolder" || p == "lighter" ||
               (p.size() == 3 && p[1] == '0' && p[2] == '0' && p[0] >= '1' && p[0] <= '9')) {
      weight = p;
    } else if (p == "normal") {
      // "normal" may stand for style, variant or weight; all three already default to normal, so
      // it changes nothing.
      continue;
    } else {
      break;
    }
  }
  // Every part was a prefix keyword, so there is no size and nothing is emitted.
  if (i >= parts.size()) return;
  std::string sz = parts[i++];
  // The line height may be glued to the size ("12px/1.5"), follow a lone slash ("12px / 1.5"),
  // come after a trailing slash ("12px/ 1.5"), or start the next part ("12px /1.5").
  auto slash = sz.find('/');
  if (slash != std::string::npos) {
    lineHeight = sz.substr(slash + 1);
    sz = sz.substr(0, slash);
    if (lineHeight.empty() && i < parts.size()) lineHeight = parts[i++];
  } else if (i < parts.size() && parts[i] == "/") {
    ++i;
    if (i < parts.size()) lineHeight = parts[i++];
  } else if (i < parts.size() && parts[i].size() > 1 && parts[i][0] == '/') {
    lineHeight = parts[i++].substr(1);
  }
  std::string lsz = ToLowerAscii(sz);
  if (!IsFontSizeWord(lsz) && !ParseLength(lsz, false)) return;  // not a font shorthand
  size = sz;
  // Family parts keep their case and quotes and are rejoined with single spaces, so "Arial,
  // sans-serif" comes back as written.
  for (; i < parts.size(); ++i) family += (family.empty() ? "" : " ") + parts[i];
  if (family.empty()) return;  // size and family are both required
  // Prefix keywords not written are emitted as normal, resetting them as the shorthand does;
  // line-height is only emitted when written, so an earlier one survives.
  Add(out, "font-style", style, imp);
  Add(out, "font-variant", variant, imp);
  Add(out, "font-weight", weight, imp);
  Add(out, "font-size", size, imp);
  if (!lineHeight.empty()) Add(out, "line-height", lineHeight, imp);
  Add(out, "font-family", family, imp);
}
}  // namespace

// Expects property already lower case; values are passed on with their case intact, and any
// property not listed here is copied through unchanged.
void ExpandDeclaration(const std::string& property, const std::string& value, bool imp,
                       std::vector<Declaration>& out) {
  const std::string& p = property;
  if (p == "margin" || p == "padding") {
    ExpandBox(p, "", value, imp, out);
  } else if (p == "border-width" || p == "border-style" || p == "border-color") {
    // substr(6) drops "border", leaving "-width", "-style" or "-color" as the suffix.
    ExpandBox("border", p.substr(6), value, imp, out);
  } else if (p == "border") {
    // The same value is applied to all four sides, each through ExpandBorderSide.
    for (const char* side : {"top", "right", "bottom", "left"}) ExpandBorderSide(side, value, imp, out);
  } else if (p == "border-top" || p == "border-right" || p == "border-bottom" || p == "border-left") {
    // substr(7) drops "border-", leaving the side name.
    ExpandBorderSide(p.substr(7), value, imp, out);
  } else if (p == "font") {
    ExpandFont(value, imp, out);
  } else if (p == "background") {
    // Only the colour matters to a document; a picture background is not carried.
    std::string color = "transparent";
    // Each part is tried as a colour and the last that parses wins; if none does, the colour is
    // set to transparent, so a background with only an image still overrides an earlier
    // background-color.
    for (auto& part : SplitValue(value))
      if (ParseColor(part)) color = part;
    Add(out, "background-color", color, imp);
  } else if (p == "list-style") {
    // Each part is sorted into position keyword, url( image, or else type; unlike the other
    // shorthands, parts not written are not reset.
    for (auto& part : SplitValue(value)) {
      std::string lp = ToLowerAscii(part);
      if (lp == "inside" || lp == "outside")
        Add(out, "list-style-position", lp, imp);
      else if (lp.rfind("url(", 0) == 0)
        Add(out, "list-style-image", part, imp);
      else
        Add(out, "list-style-type", lp, imp);
    }
  } else if (p == "text-decoration-line") {
    // text-decoration-line is stored under text-decoration, so both spellings reach the same
    // longhand.
    Add(out, "text-decoration", value, imp);
  } else {
    Add(out, p, value, imp);
  }
}

// Splits on ';' outside quotes and parentheses, so "background: url(a;b)" stays one declaration.
// Each piece splits at its first colon: the property is lowered and trimmed, the value trimmed,
// and a trailing "!important" in any case removed and recorded. Pieces with no colon, an empty
// side, or a property holding spaces or braces are dropped.
std::vector<Declaration> ParseDeclarations(std::string_view block) {
  std::vector<Declaration> out;
  std::string cur;
  char quote = 0;
  int depth = 0;
  auto flush = [&]() {
    std::string_view d = Trim(cur);
    auto colon = d.find(':');
    if (colon != std::string_view::npos) {
      std::string prop = ToLowerAscii(Trim(d.substr(0, colon)));
      std::string val(Trim(d.substr(colon + 1)));
      bool imp = false;
      auto bang = val.rfind('!');
      // rfind takes the last '!', and only the text after it is compared, so "red ! important"
      // counts as important.
      if (bang != std::string::npos && ToLowerAscii(Trim(std::string_view(val).substr(bang + 1))) == "important") {
        imp = true;
        val = std::string(Trim(std::string_view(val).substr(0, bang)));
      }
      if (!prop.empty() && !val.empty() && prop.find_first_of(" \t{}") == std::string::npos)
        ExpandDeclaration(prop, val, imp, out);
    }
    cur.clear();
  };
  for (char c : block) {
    if (quote) {
      cur += c;
      if (c == quote) quote = 0;
      continue;
    }
    // The opening quote is recorded, then appended below like any other character; while quoted,
    // every character, ';' included, is kept verbatim.
    if (c == '"' || c == '\'') quote = c;
    if (c == '(') ++depth;
    if (c == ')' && depth) --depth;
    if (c == ';' && depth == 0)
      flush();
    else
      cur += c;
  }
  // The last declaration needs no trailing semicolon.
  flush();
  return out;
}

// ---- Sheets -------------------------------------------------------------------------------------

namespace {
std::string StripComments(std::string_view t) {
  std::string r;
  r.reserve(t.size());
  char quote = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (quote) {
      r += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      auto end = t.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      r += ' ';
      continue;
    }
    if (t.substr(i, 4) == "<!--") {
      i += 3;
      r += ' ';
      continue;
    }
    if (t.substr(i, 3) == "-->") {
      i += 2;
      r += ' ';
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    r += c;
  }
  return r;
}

// Index of the '}' closing the block opened at t[open] == '{', or npos.
size_t BlockEnd(std::string_view t, size_t open) {
  // Counts braces outside quotes, starting at the opening brace itself, so nested blocks such as
  // @media bodies are skipped whole.
  int depth = 0;
  char quote = 0;
  for (size_t i = open; i < t.size(); ++i) {
    char c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// An empty list or empty query applies, as does any query whose medium, after an optional "only",
// is screen or all, or that starts with a parenthesised feature; "not" queries never do. So
// "print, screen" applies and "print" does not.
bool MediaApplies(std::string_view media) {
  auto m = ToLowerAscii(Trim(media));
  if (m.empty()) return true;
  for (auto& q : SplitCommas(m)) {
    auto words = SplitValue(q);
    if (words.empty()) return true;
    size_t k = 0;
    if (words[0] == "only") k = 1;
    if (k < words.size() && words[0] != "not" && (words[k] == "screen" || words[k] == "all" || words[k][0] == '('))
      return true;
  }
  return false;
}

// Accepts url(...) or a quoted string, strips one pair of matching quotes from the target, then
// checks the media list after it. Any other form, or media that does not apply, gives an empty
// string, which ParseInto takes as no import.
std::string ImportTarget(std::string_view rest) {
  std::string_view r = Trim(rest);
  std::string_view target;
  // IEquals makes "URL(" match too; the size test keeps substr(0, 4) within the text.
  if (r.size() > 4 && IEquals(r.substr(0, 4), "url(")) {
    auto close = r.find(')');
    if (close == std::string_view::npos) return {};
    target = Trim(r.substr(4, close - 4));
    r = r.substr(close + 1);
  } else if (!r.empty() && (r.front() == '"' || r.front() == '\'')) {
    auto close = r.find(r.front(), 1);
    if (close == std::string_view::npos) return {};
    target = r.substr(0, close + 1);
    r = r.substr(close + 1);
  } else {
    return {};
  }
  if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') && target.back() == target.front())
    target = target.substr(1, target.size() - 2);
  if (!MediaApplies(r)) return {};
  return std::string(Trim(target));
}

// Walks the top-level statements, skipping stray ';' and '}' between them. allowImports goes false
// at the first ordinary rule, and @media bodies are parsed with it false, so @import there is
// ignored.
void ParseInto(std::string_view t, StyleSheet& sheet, bool allowImports) {
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && (IsWs(t[i]) || t[i] == ';' || t[i] == '}')) ++i;
    if (i >= t.size()) break;
    if (t[i] == '@') {
      size_t j = i + 1;
      while (j < t.size() && IsIdentChar(t[j])) ++j;
      std::string keyword = ToLowerAscii(t.substr(i + 1, j - i - 1));
      size_t semi = t.find(';', j), brace = t.find('{', j);
      // Whichever of ';' and '{' comes first decides between a statement at-rule and a block
      // at-rule; one with neither runs to the end of the text.
      if (brace == std::string_view::npos || (semi != std::string_view::npos && semi < brace)) {
        // A statement at-rule (@import, @charset, @namespace).
        size_t end = semi == std::string_view::npos ? t.size() : semi;
        if (keyword == "import" && allowImports) {
          std::string target = ImportTarget(t.substr(j, end - j));
          if (!target.empty()) sheet.imports.push_back(target);
        }
        i = end + 1;
        continue;
      }
      size_t close = BlockEnd(t, brace);
      size_t end = close == std::string_view::npos ? t.size() : close;
      // Only @media bodies are parsed; other block at-rules, and @media blocks whose list does not
      // apply, are skipped whole through BlockEnd.
      if (keyword == "media" && MediaApplies(t.substr(j, brace - j)))
        ParseInto(t.substr(brace + 1, end - brace - 1), sheet, false);
      i = end + 1;
      continue;
    }
    // Imports are only honoured before the first rule.
    allowImports = false;
    size_t brace = t.find('{', i);
    // A prelude with no '{' after it cannot start a rule, so parsing ends there.
    if (brace == std::string_view::npos) break;
    size_t close = BlockEnd(t, brace);
    size_t end = close == std::string_view::npos ? t.size() : close;
    std::string_view prelude = t.substr(i, brace - i);
    auto decls = ParseDeclarations(t.substr(brace + 1, end - brace - 1));
    // Each comma piece of the prelude becomes its own Rule with a copy of the declarations; a
    // piece that fails ParseSelector is dropped alone, so "a, ::before" still yields the rule for
    // a. A block with no usable declaration adds no rule.
    if (!decls.empty()) {
      for (auto& one : SplitCommas(prelude)) {
        auto sel = ParseSelector(one);
        if (sel) sheet.rules.push_back(Rule{std::move(*sel), decls});
      }
    }
    // i moves past the closing brace, or past the end when the block is unclosed.
    i = end + 1;
  }
}
}  // namespace

// Comments are stripped from the whole text first, so the block scanners never see a brace or
// quote inside a comment.
StyleSheet ParseStyleSheet(std::string_view text) {
  StyleSheet sheet;
  std::string clean = StripComments(text);
  ParseInto(clean, sheet, true);
  return sheet;
}

}  // namespace qm::css
