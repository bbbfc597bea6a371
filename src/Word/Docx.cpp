/*
 * Turns a DocumentData model into the parts of a WordprocessingML package and zips them.
 * Writer::Build first plans formatting: Formats interns every run and paragraph property into
 * slots, ResolveOld works out what a reader resolved from the model's styles, and in lean mode
 * TallyBlocks counts the body's recurring looks so that PlanFormats can choose new defaults,
 * Normal and per-kind styles, which ResolveNew then rewrites. The body then streams through a Sink
 * paragraph by paragraph, and RunPr and ParaPr state only what the written styles do not already
 * give. Headers, footers, pictures, styles, settings, numbering and relationship parts follow.
 * AddParts adds every part to a libzip archive that BuildDocx keeps in memory and WriteDocx writes
 * to a file.
 */
#include "Word/Docx.h"

#include <zip.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unistd.h>
#include <stdexcept>

#include "Word/ImageInfo.h"
#include "platform/Files.h"
#include "platform/Tr.h"

namespace qm::word {

namespace {

// The main WordprocessingML namespace, bound to the w: prefix in every story and used alone on the
// styles, settings and numbering roots.
const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Relationship types are this prefix plus a short name ("image", "hyperlink", "header",
// "styles"...), built at each AddRel call.
const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The namespaces every story part declares.
std::string StoryNamespaces() {
  // The text begins with a space so that it can follow an element name directly, as in
  // "<w:document" or "<w:hdr", before the closing '>'.
  return std::string(" xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR +
         "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
         " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
}

// The XML 1.0 character range: tab, line feed and carriage return, then everything from space up
// except surrogates and U+FFFE and U+FFFF. Other C0 controls are rejected.
bool XmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// UTF-16 to UTF-8 with XML escaping; characters XML cannot carry are dropped.
std::string Esc(const String& s) {
  // The reserve is only a lower bound: characters past U+007F take two to four bytes, and an
  // escaped character takes up to six.
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A high surrogate followed by a low one combines into one code point; for example D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    if (!XmlChar(c)) continue;
    // Only these four are escaped. Apostrophes pass through because every attribute this writer
    // emits is quoted with double quotes.
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      default: break;
    }
    // Standard UTF-8 by range; for example U+00E9 becomes 0xC0|3 and 0x80|0x29, which is C3 A9.
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}
// Narrow text is widened with U and goes through the same filtering and escaping as UTF-16 text.
std::string Esc(const std::string& ascii) { return Esc(U(ascii)); }

// A link target as a URI: bytes outside printable ASCII, and the few printable ones a URI may
// not hold, are percent-encoded.
std::string UriEsc(const String& s) {
  // Works on the UTF-8 bytes, so a space becomes %20 and é becomes %C3%A9. '%' and '#' are left
  // alone, so targets that are already encoded, and fragments, keep their form. The result is then
  // XML-escaped because it is pasted into a Target attribute.
  std::string u = ToUtf8(s), out;
  for (unsigned char c : u) {
    if (c <= 0x20 || c >= 0x7F || std::string("\"<>\\^`{|}").find(char(c)) != std::string::npos) {
      char buf[4];
      snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return Esc(out);
}

std::string I(long v) { return std::to_string(v); }
long Tw(double pt) { return std::lround(pt * 20); }
// 12700 EMU make a point. The minimum of 1 keeps a picture's extent from ever being zero.
long Emu(double pt) { return std::max(1L, std::lround(pt * 12700)); }
// The low 24 bits as six upper-case hex digits; 0x1FF0000 gives "FF0000".
std::string Hex(uint32_t rgb) {
  char b[8];
  snprintf(b, sizeof b, "%06X", rgb & 0xFFFFFF);
  return b;
}
// Two decimals with trailing zeros, and then a bare dot, trimmed: 12.5 gives "12.5pt" and 3 gives
// "3pt". This is the VML length form used for line coordinates and weights.
std::string Pt(double v) {
  char b[32];
  snprintf(b, sizeof b, "%.2f", v);
  std::string s = b;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s + "pt";
}

// Where a part's XML goes: memory, or a file once the document grows (the main document of a
// large help file is hundreds of megabytes and is never held whole).
class Sink {
 public:
  // Without a file the sink only accumulates, and Take hands the whole text over at the end.
  Sink() = default;
  // Reserving one chunk plus headroom means appends between flushes rarely reallocate.
  explicit Sink(std::FILE* f) : file_(f) { buf_.reserve(kChunk + 4096); }
  Sink& operator+=(std::string_view s) {
    buf_.append(s);
    // Once a file is attached, the buffer is written out when it reaches kChunk, so a huge main
    // document costs about one megabyte of memory.
    if (file_ && buf_.size() >= kChunk) Flush();
    return *this;
  }
  Sink& operator+=(const std::string& s) { return *this += std::string_view(s); }
  Sink& operator+=(const char* s) { return *this += std::string_view(s); }
  // Single characters skip the size check; the next string append flushes any overshoot.
  Sink& operator+=(char c) {
    buf_ += c;
    return *this;
  }
  // A failed write shows in the file's error indicator.
  void Flush() {
    if (file_ && !buf_.empty()) {
      std::fwrite(buf_.data(), 1, buf_.size(), file_);
      buf_.clear();
    }
  }
  // Moves the buffer out; it is called once, when a part is finished.
  std::string Take() { return std::move(buf_); }

 private:
  // One mebibyte (1 << 20 bytes).
  static constexpr size_t kChunk = 1 << 20;
  std::FILE* file_ = nullptr;
  std::string buf_;
};

// One relationship of a part. Ids are "rId" plus the position in the list, so they stay unique
// within the part.
struct Rel {
  std::string id, type, target;
  bool external = false;
};

// One entry of the package. Build turns its rels into a separate "_rels/<name>.rels" part and adds
// contentType as an Override in [Content_Types].xml.
struct Part {
  std::string name;         // e.g. word/document.xml
  // Empty means the part relies on a Default entry for its extension (media and .rels parts).
  std::string contentType;  // for the override ("" = by extension)
  std::string data;
  std::vector<Rel> rels;
  // Only the streamed main document sets this; AddParts then reads the file through
  // zip_source_file rather than data.
  std::filesystem::path file;  // when set, the part's XML is in this file instead of `data`
};

// Groove and ridge map to engraved and embossed three-D borders. The final return covers values
// outside the enum.
const char* BorderVal(BorderStyle s) {
  switch (s) {
    case BorderStyle::None: return "none";
    case BorderStyle::Single: return "single";
    case BorderStyle::Thick: return "thick";
    case BorderStyle::Double: return "double";
    case BorderStyle::Dotted: return "dotted";
    case BorderStyle::Dashed: return "dashed";
    case BorderStyle::Groove: return "threeDEngrave";
    case BorderStyle::Ridge: return "threeDEmboss";
    case BorderStyle::Inset: return "inset";
    case BorderStyle::Outset: return "outset";
  }
  return "single";
}

// An absent side yields an empty string, so callers can concatenate all sides. Width becomes
// eighths of a point clamped to 2..96 (1.5pt gives 12), and the spacing is clamped to whole points
// 0..31. A missing colour is written as "auto".
std::string BorderXml(const char* tag, const std::optional<Border>& b) {
  if (!b) return {};
  long sz = std::clamp(std::lround(b->width * 8), 2L, 96L);
  long space = std::clamp(std::lround(b->space), 0L, 31L);
  return std::string("<w:") + tag + " w:val=\"" + BorderVal(b->style) + "\" w:sz=\"" + I(sz) + "\" w:space=\"" +
         I(space) + "\" w:color=\"" + (b->color ? Hex(*b->color) : "auto") + "\"/>";
}

// Nothing is written when the colour is absent; otherwise a clear pattern with this fill.
std::string ShdXml(const Color& c) {
  if (!c) return {};
  return "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + Hex(*c) + "\"/>";
}

// The sixteen highlight names the schema accepts. Formats::Run drops any other value rather than
// writing an invalid attribute.
bool ValidHighlight(const String& h) {
  static const std::set<String> names = {u"black", u"blue", u"cyan", u"green", u"magenta", u"red",
                                         u"yellow", u"white", u"darkBlue", u"darkCyan", u"darkGreen",
                                         u"darkMagenta", u"darkRed", u"darkYellow", u"darkGray", u"lightGray"};
  return names.count(h) > 0;
}

// ---- Formatting as a reader resolves it ------------------------------------------------------
// Every property that inherits (document defaults, then the paragraph style chain, the character
// style chain, direct formatting) is a slot holding an interned value; 0 = not stated at that
// level. The writer resolves each paragraph and run as the model states it and writes only what
// the written styles do not already give, so formatting lives in the defaults and the styles.

enum RSlot { kFont, kFontEA, kBold, kItalic, kCaps, kSmallCaps, kStrike, kDStrike, kVanish, kColor, kSpacing,
             // One index per run property, in no particular order; kRSlots is the count and sizes
             // RSlots. The XML order is imposed by RunXml.
             kSize, kHighlight, kUnderline, kRShd, kVertAlign, kLang, kLangEA, kRSlots };
// The paragraph counterpart. The four verbatim slots hold whole XML elements rather than attribute
// values.
enum PSlot { kKeepNext, kKeepLines, kPageBreak, kNumPr, kPBdr, kPShd, kTabs, kBidi, kBefore, kAfter, kLine,
             kIndLeft, kIndRight, kIndFirst, kJc, kOutline, kPSlots };
using RSlots = std::array<uint32_t, kRSlots>;
using PSlots = std::array<uint32_t, kPSlots>;

// Paragraph properties whose levels combine rather than override (borders side by side, tab
// lists, list membership) are written where the model states them and never moved.
bool Verbatim(int k) { return k == kNumPr || k == kPBdr || k == kPShd || k == kTabs; }

// Interned property values: the attribute text (or, for the verbatim ones, the element).
class Pool {
 public:
  // Id 0 is the empty entry that means "not stated". It is not in ids_, so interning any string,
  // even an empty one, yields an id of at least 1.
  Pool() { values_.emplace_back(); }
  uint32_t Id(std::string s) {
    // An already known string keeps its id; a new one takes the next index and its text is copied
    // into values_, so equal values always compare equal by id.
    auto [it, added] = ids_.try_emplace(std::move(s), uint32_t(values_.size()));
    if (added) values_.push_back(it->first);
    return it->second;
  }
  // No bounds check: ids must come from Id on this pool.
  const std::string& operator[](uint32_t id) const { return values_[id]; }

 private:
  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<std::string> values_;
};

// Every slot that `over` states (non-zero) replaces the base. For example, base {bold=off,
// size=20} overlaid with {size=24} gives {bold=off, size=24}.
template <class A>
void Overlay(A& base, const A& over) {
  for (size_t k = 0; k < base.size(); ++k)
    if (over[k]) base[k] = over[k];
}
template <class A>
A Overlaid(A base, const A& over) {
  // The copying form, used to build resolved chains from a parent's slots.
  Overlay(base, over);
  return base;
}

// What to state so that `inherited` becomes `want`.
template <class A>
A Diff(const A& want, const A& inherited) {
  // Slots equal to the inherited value stay 0 (unstated). A Diff can only state a value, never
  // unstate one; for example want size 24 over inherited 24 states nothing, and want 20 over
  // inherited 24 states 20.
  A d{};
  for (size_t k = 0; k < want.size(); ++k)
    if (want[k] != inherited[k]) d[k] = want[k];
  return d;
}

// Owns the pool and the neutral values, converts model properties into slots (Run, Para), and
// turns slots back into property XML in schema order (RunXml, ParaXml). Every slot id passed to
// its XML methods must come from this instance.
class Formats {
 public:
  Formats() {
    // RunXml and ParaXml tell the two toggle values apart by comparing with on_.
    on_ = pool_.Id("1");
    off_ = pool_.Id("0");
    // An unstated property means: off, automatic, none. Fonts, sizes and languages always come
    // from the document defaults, so they have no such value.
    uint32_t none = pool_.Id("none");
    // neutralR_ is what a reader assumes when no level states a run property. Resolved chains
    // start from it, so "stated off" and "never stated" compare equal.
    neutralR_.fill(0);
    for (int k : {kBold, kItalic, kCaps, kSmallCaps, kStrike, kDStrike, kVanish}) neutralR_[k] = off_;
    neutralR_[kColor] = pool_.Id("auto");
    neutralR_[kSpacing] = pool_.Id("0");
    neutralR_[kHighlight] = none;
    neutralR_[kUnderline] = none;
    neutralR_[kRShd] = none;
    neutralR_[kVertAlign] = pool_.Id("baseline");
    // A marker distinct from any value Run interns (Esc drops control characters, and sizes are
    // digits). A chain that never states a font, size or language therefore differs from every
    // stated one.
    uint32_t unstated = pool_.Id("\x01");
    for (int k : {kFont, kFontEA, kSize, kLang, kLangEA}) neutralR_[k] = unstated;
    for (int k : {kKeepNext, kKeepLines, kPageBreak, kBidi}) neutralP_[k] = off_;
    // The verbatim slots' neutral is the interned empty text, so ParaXml appends nothing for it.
    for (int k : {kNumPr, kPBdr, kPShd, kTabs}) neutralP_[k] = pool_.Id("");
    neutralP_[kBefore] = neutralP_[kAfter] = neutralP_[kIndLeft] = neutralP_[kIndRight] = pool_.Id("0");
    // kLine packs the line value and its rule, split on '|' by ParaXml; 240 with "auto" is single
    // spacing.
    neutralP_[kLine] = pool_.Id("240|auto");
    // First-line values carry a prefix: 'f' for a first-line indent and 'h' for a hanging one,
    // followed by twips.
    neutralP_[kIndFirst] = pool_.Id("f0");
    neutralP_[kJc] = pool_.Id("left");
    neutralP_[kOutline] = pool_.Id("9");
  }

  const RSlots& NeutralR() const { return neutralR_; }
  const PSlots& NeutralP() const { return neutralP_; }
  uint32_t Id(std::string s) { return pool_.Id(std::move(s)); }
  const std::string& Value(uint32_t id) const { return pool_[id]; }

  // Each stated property is interned; unstated ones stay 0. The result is the direct formatting of
  // one run, to be overlaid on its style chain.
  RSlots Run(const RunProps& r) {
    // Neighbouring runs mostly share their formatting.
    if (haveLast_ && r == lastRun_) return lastRunSlots_;
    RSlots s{};
    // Font names are escaped before interning so that RunXml can paste pool values straight into
    // attributes.
    if (!r.font.empty()) s[kFont] = pool_.Id(Esc(r.font));
    if (!r.fontEastAsia.empty()) s[kFontEA] = pool_.Id(Esc(r.fontEastAsia));
    auto onoff = [&](int k, const std::optional<bool>& v) {
      // An unset optional leaves the slot at 0. An explicit false interns off_, so "not bold"
      // still overrides a bold style.
      if (v) s[k] = *v ? on_ : off_;
    };
    onoff(kBold, r.bold);
    onoff(kItalic, r.italic);
    onoff(kCaps, r.caps);
    onoff(kSmallCaps, r.smallCaps);
    onoff(kStrike, r.strike);
    onoff(kDStrike, r.doubleStrike);
    onoff(kVanish, r.hidden);
    if (r.color) s[kColor] = pool_.Id(Hex(*r.color));
    if (r.spacing) s[kSpacing] = pool_.Id(I(Tw(*r.spacing)));
    // Half-points, clamped to 2..3276 (1pt to 1638pt); 10.5pt gives 21.
    if (r.size) s[kSize] = pool_.Id(I(std::clamp(std::lround(*r.size * 2), 2L, 3276L)));
    if (!r.highlight.empty() && ValidHighlight(r.highlight)) s[kHighlight] = pool_.Id(Esc(r.highlight));
    if (r.underline) {
      const char* u = "single";
      switch (*r.underline) {
        case Underline::None: u = "none"; break;
        case Underline::Single: u = "single"; break;
        case Underline::Double: u = "double"; break;
        case Underline::Dotted: u = "dotted"; break;
        case Underline::Dashed: u = "dash"; break;
        case Underline::Wavy: u = "wave"; break;
        case Underline::Words: u = "words"; break;
      }
      s[kUnderline] = pool_.Id(u);
    }
    if (r.shading) s[kRShd] = pool_.Id(Hex(*r.shading));
    // Baseline is left unstated since it equals the neutral value. Superscript maps to
    // "superscript" and every other value to "subscript".
    if (r.verticalAlign && *r.verticalAlign != VerticalAlign::Baseline)
      s[kVertAlign] = pool_.Id(*r.verticalAlign == VerticalAlign::Superscript ? "superscript" : "subscript");
    if (!r.lang.empty()) s[kLang] = pool_.Id(Esc(r.lang));
    if (!r.langEastAsia.empty()) s[kLangEA] = pool_.Id(Esc(r.langEastAsia));
    lastRun_ = r;
    lastRunSlots_ = s;
    haveLast_ = true;
    return s;
  }

  // styleOutline supplies the outline level when the properties state none; PlanFormats passes a
  // style's own outline level here.
  PSlots Para(const ParaProps& p, const std::optional<int>& styleOutline = std::nullopt) {
    PSlots s{};
    if (p.keepNext) s[kKeepNext] = on_;
    if (p.keepLines) s[kKeepLines] = on_;
    if (p.pageBreakBefore) s[kPageBreak] = on_;
    // The level is clamped to 0..8, the nine levels Numbering defines. The whole numPr element
    // becomes the verbatim slot value.
    if (p.list)
      s[kNumPr] = pool_.Id("<w:numPr><w:ilvl w:val=\"" + I(std::clamp(p.list->level, 0, 8)) + "\"/><w:numId w:val=\"" +
                           I(p.list->listId) + "\"/></w:numPr>");
    // All four sides go into one element, so any change to a single side yields a different
    // interned value.
    if (p.borders.top || p.borders.left || p.borders.bottom || p.borders.right)
      s[kPBdr] = pool_.Id("<w:pBdr>" + BorderXml("top", p.borders.top) + BorderXml("left", p.borders.left) +
                          BorderXml("bottom", p.borders.bottom) + BorderXml("right", p.borders.right) + "</w:pBdr>");
    if (p.shading) s[kPShd] = pool_.Id(ShdXml(p.shading));
    if (!p.tabs.empty()) {
      std::string x = "<w:tabs>";
      for (const TabStop& t : p.tabs) {
        // Kinds other than right, center and decimal are written as left. The position is in
        // twips.
        const char* k = t.kind == TabStop::Right ? "right" : t.kind == TabStop::Center ? "center" : t.kind == TabStop::Decimal ? "decimal" : "left";
        x += std::string("<w:tab w:val=\"") + k + "\"" + (t.dotLeader ? " w:leader=\"dot\"" : "") + " w:pos=\"" + I(Tw(t.position)) + "\"/>";
      }
      s[kTabs] = pool_.Id(x + "</w:tabs>");
    }
    if (p.bidi) s[kBidi] = on_;
    // Spacing before and after is clamped to zero, since a negative value is not allowed.
    if (p.spaceBefore) s[kBefore] = pool_.Id(I(std::max(0L, Tw(*p.spaceBefore))));
    if (p.spaceAfter) s[kAfter] = pool_.Id(I(std::max(0L, Tw(*p.spaceAfter))));
    // Exact spacing is in twips with the "exact" rule, at least 1. A multiple is in 240ths of a
    // line, so 1.5 gives "360|auto".
    if (p.lineSpacingExact) s[kLine] = pool_.Id(I(std::max(1L, Tw(*p.lineSpacingExact))) + "|exact");
    else if (p.lineSpacing) s[kLine] = pool_.Id(I(std::max(1L, std::lround(*p.lineSpacing * 240))) + "|auto");
    if (p.indentLeft) s[kIndLeft] = pool_.Id(I(Tw(*p.indentLeft)));
    if (p.indentRight) s[kIndRight] = pool_.Id(I(Tw(*p.indentRight)));
    // A negative first-line indent becomes a hanging one: -18pt gives "h360" and 18pt gives
    // "f360".
    if (p.indentFirstLine)
      s[kIndFirst] = pool_.Id(*p.indentFirstLine < 0 ? "h" + I(Tw(-*p.indentFirstLine)) : "f" + I(Tw(*p.indentFirstLine)));
    if (p.alignment) {
      const char* j = "left";
      switch (*p.alignment) {
        case Alignment::Left: j = "left"; break;
        case Alignment::Center: j = "center"; break;
        case Alignment::Right: j = "right"; break;
        // Justify maps to the schema's "both".
        case Alignment::Justify: j = "both"; break;
      }
      s[kJc] = pool_.Id(j);
    }
    std::optional<int> outline = p.outlineLevel ? p.outlineLevel : styleOutline;
    // Clamped to 0..9; 9 is the body-text level used as neutral.
    if (outline) s[kOutline] = pool_.Id(I(std::clamp(*outline, 0, 9)));
    return s;
  }

  // Run properties in the schema's order.
  std::string RunXml(const String& styleId, const RSlots& s) const {
    std::string x;
    if (!styleId.empty()) x += "<w:rStyle w:val=\"" + Esc(styleId) + "\"/>";
    // One font fills the ascii, hAnsi and complex-script faces; the East Asian face is separate.
    if (s[kFont] || s[kFontEA]) {
      x += "<w:rFonts";
      if (s[kFont]) {
        const std::string& f = pool_[s[kFont]];
        x += " w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\" w:cs=\"" + f + "\"";
      }
      if (s[kFontEA]) x += " w:eastAsia=\"" + pool_[s[kFontEA]] + "\"";
      x += "/>";
    }
    auto onoff = [&](int k, const char* tag, const char* tagCs) {
      if (!s[k]) return;
      // Only on_ and off_ reach these slots. On writes the bare element and off writes val="0",
      // which cancels an inherited "on".
      const char* v = s[k] == on_ ? "/>" : " w:val=\"0\"/>";
      x += std::string("<w:") + tag + v;
      if (tagCs) x += std::string("<w:") + tagCs + v;
    };
    onoff(kBold, "b", "bCs");
    onoff(kItalic, "i", "iCs");
    onoff(kCaps, "caps", nullptr);
    onoff(kSmallCaps, "smallCaps", nullptr);
    onoff(kStrike, "strike", nullptr);
    onoff(kDStrike, "dstrike", nullptr);
    onoff(kVanish, "vanish", nullptr);
    if (s[kColor]) x += "<w:color w:val=\"" + pool_[s[kColor]] + "\"/>";
    if (s[kSpacing]) x += "<w:spacing w:val=\"" + pool_[s[kSpacing]] + "\"/>";
    // The complex-script size mirrors the Latin size (half-points).
    if (s[kSize]) x += "<w:sz w:val=\"" + pool_[s[kSize]] + "\"/><w:szCs w:val=\"" + pool_[s[kSize]] + "\"/>";
    if (s[kHighlight]) x += "<w:highlight w:val=\"" + pool_[s[kHighlight]] + "\"/>";
    if (s[kUnderline]) x += "<w:u w:val=\"" + pool_[s[kUnderline]] + "\"/>";
    // When the slot holds the neutral "none", the fill is written as "auto", which removes
    // inherited shading instead of pasting "none" as a colour.
    if (s[kRShd]) x += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + (s[kRShd] == neutralR_[kRShd] ? std::string("auto") : pool_[s[kRShd]]) + "\"/>";
    if (s[kVertAlign]) x += "<w:vertAlign w:val=\"" + pool_[s[kVertAlign]] + "\"/>";
    if (s[kLang] || s[kLangEA]) {
      x += "<w:lang";
      if (s[kLang]) x += " w:val=\"" + pool_[s[kLang]] + "\"";
      if (s[kLangEA]) x += " w:eastAsia=\"" + pool_[s[kLangEA]] + "\"";
      x += "/>";
    }
    return x;
  }

  // Paragraph properties in the schema's order, without the mark's run properties.
  std::string ParaXml(const String& styleId, const PSlots& s) const {
    // Unlike RunXml, there is no mark rPr here; Para adds it after ParaXml.
    std::string x;
    if (!styleId.empty()) x += "<w:pStyle w:val=\"" + Esc(styleId) + "\"/>";
    auto onoff = [&](int k, const char* tag) {
      if (s[k]) x += std::string("<w:") + tag + (s[k] == on_ ? "/>" : " w:val=\"0\"/>");
    };
    onoff(kKeepNext, "keepNext");
    onoff(kKeepLines, "keepLines");
    onoff(kPageBreak, "pageBreakBefore");
    // Verbatim slots are pasted as their interned element; an unstated slot (0) pastes the pool's
    // empty entry.
    for (int k : {kNumPr, kPBdr, kPShd, kTabs}) x += pool_[s[k]];
    onoff(kBidi, "bidi");
    if (s[kBefore] || s[kAfter] || s[kLine]) {
      x += "<w:spacing";
      if (s[kBefore]) x += " w:before=\"" + pool_[s[kBefore]] + "\"";
      if (s[kAfter]) x += " w:after=\"" + pool_[s[kAfter]] + "\"";
      if (s[kLine]) {
        const std::string& l = pool_[s[kLine]];
        // Splits the packed "value|rule" created by Para.
        size_t bar = l.find('|');
        x += " w:line=\"" + l.substr(0, bar) + "\" w:lineRule=\"" + l.substr(bar + 1) + "\"";
      }
      x += "/>";
    }
    if (s[kIndLeft] || s[kIndRight] || s[kIndFirst]) {
      x += "<w:ind";
      if (s[kIndLeft]) x += " w:left=\"" + pool_[s[kIndLeft]] + "\"";
      if (s[kIndRight]) x += " w:right=\"" + pool_[s[kIndRight]] + "\"";
      if (s[kIndFirst]) {
        const std::string& f = pool_[s[kIndFirst]];
        // The prefix letter picks hanging or firstLine, and the rest is twips.
        x += (f[0] == 'h' ? " w:hanging=\"" : " w:firstLine=\"") + f.substr(1) + "\"";
      }
      x += "/>";
    }
    if (s[kJc]) x += "<w:jc w:val=\"" + pool_[s[kJc]] + "\"/>";
    if (s[kOutline]) x += "<w:outlineLvl w:val=\"" + pool_[s[kOutline]] + "\"/>";
    return x;
  }

 private:
  Pool pool_;
  uint32_t on_ = 0, off_ = 0;
  RSlots neutralR_{};
  PSlots neutralP_{};
  // The cache behind Run's early return; lastRunSlots_ is only meaningful once haveLast_ is set.
  RunProps lastRun_;
  RSlots lastRunSlots_{};
  bool haveLast_ = false;
};

// How a paragraph's formatting is written: the style the model gives it (what the reader saw
// resolve) and the style it is written with (what the reader now resolves).
struct StyleFormat {
  String id, name, basedOn;
  // Every resolve step checks paragraph, so basedOn links across style types are ignored.
  const Style* model = nullptr;  // null for the styles the writer makes
  bool paragraph = true;
  RSlots ownR{};                 // as the model states them
  PSlots ownP{};
  RSlots oldR{}, newR{};         // paragraph styles: resolved from the defaults; character: own chain
  PSlots oldP{}, newP{};
  RSlots writtenR{};             // what the written style states
  PSlots writtenP{};
  RSlots targetR{};              // the look the writer chose for Normal and the made styles
  PSlots targetP{};
  // When set, ResolveNew writes targetR/targetP instead of the model's old look.
  bool hasTarget = false;
  // The value 1 lets a cycle of basedOn stop the recursion; the style caught in the cycle then
  // resolves without a parent.
  int oldState = 0, newState = 0;  // 0 to do, 1 in progress (a loop of basedOn), 2 done
};

// Occurrences of each value of each slot among the paragraphs and runs of one kind.
struct Tally {
  // For each slot, a map from value id to weight: characters of text for run slots, and a count of
  // paragraphs for paragraph slots.
  std::array<std::unordered_map<uint32_t, uint64_t>, kRSlots> r;
  std::array<std::unordered_map<uint32_t, uint64_t>, kPSlots> p;
  uint64_t paragraphs = 0;
};

// The most frequent value; ties go to the lower id, so the result does not depend on the
// unordered_map's order. An empty map yields 0. For example {5:10, 3:10, 7:2} gives 3.
uint32_t Mode(const std::unordered_map<uint32_t, uint64_t>& m) {
  uint32_t best = 0;
  uint64_t n = 0;
  for (auto [v, c] : m)
    if (c > n || (c == n && v < best)) best = v, n = c;
  return best;
}

// Body paragraphs of the pages fall into kinds that get a style each: ordinary text, text in
// table cells, code, code in table cells, and paragraphs without text (a picture, an empty cell).
enum Kind { kBodyText, kTableText, kCode, kTableCode, kNoText, kKinds };
// Indexed by Kind. These are the ids and display names of the styles PlanFormats makes; a clashing
// id gets a number appended.
const char* const kKindIds[kKinds] = {"BodyText", "TableText", "CodeBlock", "TableCode", "PictureOrEmpty"};
const char* const kKindNames[kKinds] = {"Body Text", "Table Text", "Code Block", "Table Code", "Picture or Empty"};

// Text a reader sets in its East Asian face: below U+1100 every character takes the Latin one,
// so the East Asian face and language of a run without such text show nowhere.
bool HasEastAsianText(const String& t) {
  // Counts UTF-16 code units, so surrogates (all at or above 0xD800) count as East Asian text too.
  for (char16_t c : t)
    if (c >= 0x1100) return true;
  return false;
}

// A case-insensitive substring match on a list of fixed-pitch family names: "Courier New" matches
// "courier" and "DejaVu Sans Mono" matches "mono". It runs on the escaped pool value.
bool MonospaceFont(const std::string& escapedName) {
  std::string f;
  for (char ch : escapedName) f += char(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* m : {"courier", "mono", "consolas", "lucida console", "menlo", "monaco", "fixedsys", "terminal"})
    if (f.find(m) != std::string::npos) return true;
  return false;
}

// Writes one package. Build is called once per Writer, and the counters and media map keep ids and
// names unique across every part it produces.
class Writer {
 public:
  // When lean_ is false, formatting is written as the model states it; when true, the formatting
  // plan moves common looks into the defaults and styles.
  Writer(const DocumentData& d, const DocxOptions& o) : doc_(d), lean_(o.lean) {}
  // The parts of the package; the main document goes into `mainFile` when given (else memory).
  std::deque<Part> Build(std::FILE* mainFile = nullptr, const std::filesystem::path& mainPath = {});

 private:
  // model is the style the reader saw the paragraph resolve through; written is the style the
  // output references. The two differ only for Normal paragraphs given a kind style.
  struct ParaFormat {
    const StyleFormat* model = nullptr;
    const StyleFormat* written = nullptr;
  };
  // State for one story part: its Part (for relationships), its sink, the bookmark names with
  // their ids, and the current paragraph's format, which RunPr reads through DrawingXml.
  struct Ctx {
    Part* part;
    Sink* out;
    std::map<String, int> bookmarkIds;  // pairs that are complete in this story
    ParaFormat pf{};                    // of the paragraph being written
  };

  // An identical relationship is reused, so a picture or link repeated in a part shares one id.
  // New ids number from 1 in the part, so the third distinct one is "rId3".
  std::string AddRel(Part& p, const std::string& type, const std::string& target, bool external) {
    for (const Rel& r : p.rels)
      if (r.type == type && r.target == target && r.external == external) return r.id;
    Rel r{"rId" + I(long(p.rels.size()) + 1), type, target, external};
    p.rels.push_back(r);
    return r.id;
  }

  // Formatting plan: the model's styles resolved, the body's recurring formats counted, the
  // defaults and styles chosen, every style rewritten to resolve as before.
  void PlanFormats();
  void ResolveOld(StyleFormat& s);
  void ResolveNew(StyleFormat& s);
  void TallyBlocks(const std::vector<Block>& blocks, bool inCell);
  void TallyParagraph(const Paragraph& p, bool inCell);
  StyleFormat* Find(const String& id);
  StyleFormat& ModelStyleOf(const Paragraph& p);
  Kind KindOf(const Paragraph& p, bool inCell, const StyleFormat& model);
  ParaFormat FormatOf(const Paragraph& p, bool inCell);
  const RSlots* CharChain(const String& id, bool written = false);
  RSlots OldRun(const StyleFormat& model, const RunProps& r);
  std::string RunPr(const ParaFormat& pf, const RunProps& r, bool mark = false, bool eastAsian = false);
  std::string ParaPr(const ParaFormat& pf, const ParaProps& p);

  void PrepareBookmarks(Ctx& c, const Story& s);
  void Blocks(Ctx& c, const std::vector<Block>& blocks, bool inCell, double width);
  void Para(Ctx& c, const Paragraph& p, bool inCell, const std::string& prefix, const std::string& suffix, const std::string& sectPr);
  void Items(Ctx& c, const Paragraph& p);
  void RunText(Sink& o, const std::string& rpr, const String& text);
  void FieldXml(Sink& o, const std::string& rpr, const Field& f);
  void DrawingXml(Ctx& c, const Drawing& d);
  void TableXml(Ctx& c, const Table& t, double available);
  std::string SectPr(const Section& s, size_t index);
  std::string StoryPart(const Story& s, bool header);
  std::string StyleXml(const StyleFormat& s, bool isDefault);
  std::string Styles();
  std::string Settings();
  std::string Numbering();
  std::string ImageTarget(const Drawing& d);

  const DocumentData& doc_;
  const bool lean_;
  std::deque<Part> parts_;
  std::map<Bytes, std::string> media_;  // picture bytes -> part name (one copy each)
  int docPrId_ = 0;
  int shapeId_ = 0;
  int bookmarkId_ = 0;
  int headers_ = 0, footers_ = 0;
  size_t sectionsWritten_ = 0;
  double textWidth_ = 0;

  Formats fmt_;
  std::map<String, StyleFormat> styles_;  // by id: the model's and the made ones
  StyleFormat* normal_ = nullptr;
  StyleFormat* kindStyle_[kKinds] = {};
  RSlots oldDefaultsR_{}, newDefaultsR_{};
  Tally all_, kinds_[kKinds];
  bool eastAsianUnstated_ = false;  // some East Asian text takes its face from no level at all
  std::unordered_map<uint32_t, bool> monospace_;  // font value -> monospace
};

// Starts are kept in order with duplicates; ends go into a set. The walk reaches table cells at
// any depth and the paragraphs of a table of contents' result.
void CollectBookmarks(const std::vector<Block>& blocks, std::vector<String>& starts, std::set<String>& ends) {
  auto para = [&](const Paragraph& p) {
    for (const Inline& it : p.items) {
      if (auto* b = std::get_if<BookmarkStart>(&it)) starts.push_back(b->name);
      else if (auto* e = std::get_if<BookmarkEnd>(&it)) ends.insert(e->name);
    }
  };
  for (const Block& b : blocks) {
    if (const Paragraph* p = b.AsParagraph()) para(*p);
    else if (const Table* t = b.AsTable()) {
      for (const Row& r : t->rows)
        for (const Cell& c : r.cells) CollectBookmarks(c.blocks, starts, ends);
    } else if (const TocBlock* toc = b.AsToc()) {
      for (const Paragraph& p : toc->result) para(p);
    }
  }
}

// Only bookmarks whose start and end both lie in the story are written, each name once.
void Writer::PrepareBookmarks(Ctx& c, const Story& s) {
  // A name gets an id only if it also ends in the same story and is valid; a repeated start keeps
  // the first id. Ids come from the Writer-wide counter, so they are unique across all parts.
  std::vector<String> starts;
  std::set<String> ends;
  CollectBookmarks(s.blocks, starts, ends);
  for (const String& n : starts)
    if (ends.count(n) && !c.bookmarkIds.count(n) && IsValidBookmarkName(n)) c.bookmarkIds[n] = bookmarkId_++;
}

StyleFormat* Writer::Find(const String& id) {
  auto it = styles_.find(id);
  return it == styles_.end() ? nullptr : &it->second;
}

// Resolves what a reader saw. For a cycle in which A is based on B and B on A, resolving A marks A
// as 1 and recurses into B; B finds A unfinished and resolves as if based on nothing.
void Writer::ResolveOld(StyleFormat& s) {
  if (s.oldState) return;  // done, or a loop of basedOn that a reader breaks anyway
  s.oldState = 1;
  StyleFormat* parent = s.basedOn.empty() ? nullptr : Find(s.basedOn);
  if (parent) ResolveOld(*parent);
  // A parent of the other style type, or one still in progress, is dropped, so that level inherits
  // nothing.
  if (parent && (parent->paragraph != s.paragraph || parent->oldState != 2)) parent = nullptr;
  if (s.paragraph) {
    // Paragraph styles start from the old defaults and the neutral paragraph. Character styles
    // start from empty slots, so their chain holds only what they state and can be overlaid on a
    // paragraph's look.
    s.oldR = Overlaid(parent ? parent->oldR : oldDefaultsR_, s.ownR);
    s.oldP = Overlaid(parent ? parent->oldP : fmt_.NeutralP(), s.ownP);
  } else {
    s.oldR = Overlaid(parent ? parent->oldR : RSlots{}, s.ownR);
  }
  s.oldState = 2;
}

// Works out what each style states in the output (written) and what a reader will resolve from it
// (new). It uses the same cycle rule as ResolveOld, and targets must be set before it runs.
void Writer::ResolveNew(StyleFormat& s) {
  if (s.newState) return;
  s.newState = 1;
  StyleFormat* parent = s.basedOn.empty() ? nullptr : Find(s.basedOn);
  if (parent) ResolveNew(*parent);
  if (parent && (parent->paragraph != s.paragraph || parent->newState != 2)) parent = nullptr;
  // In the plain form, and for every character style, the written style states exactly what the
  // model states, so the new chain equals the old.
  if (!lean_ || !s.paragraph) {
    // Character styles state what the model gives them.
    s.writtenR = s.ownR;
    s.writtenP = s.ownP;
    s.newR = s.oldR;
    s.newP = s.oldP;
  } else {
    const RSlots& inR = parent ? parent->newR : newDefaultsR_;
    const PSlots& inP = parent ? parent->newP : fmt_.NeutralP();
    const RSlots& wantR = s.hasTarget ? s.targetR : s.oldR;
    const PSlots& wantP = s.hasTarget ? s.targetP : s.oldP;
    // States only what differs from the parent's new chain or the new defaults, so a style adds
    // just what its parent does not already give.
    s.writtenR = Diff(wantR, inR);
    s.writtenP = Diff(wantP, inP);
    for (int k = 0; k < kRSlots; ++k)
      if (!wantR[k] || (s.writtenR[k] == fmt_.NeutralR()[k] && (k == kFontEA || k == kLangEA))) s.writtenR[k] = 0;
    for (int k = 0; k < kPSlots; ++k) {
      if (!wantP[k]) s.writtenP[k] = 0;
      // Borders, shading, tabs and list membership combine across levels, so they stay where the
      // model stated them even if that repeats the parent.
      if (Verbatim(k)) s.writtenP[k] = s.ownP[k];
    }
    s.newR = Overlaid(inR, s.writtenR);
    s.newP = Overlaid(inP, s.writtenP);
  }
  s.newState = 2;
}

// Returns a character style's chain, old or new; null for an empty id, an unknown id, a paragraph
// style, or a style not fully resolved.
const RSlots* Writer::CharChain(const String& id, bool written) {
  if (id.empty()) return nullptr;
  StyleFormat* s = Find(id);
  if (!s || s->paragraph || s->oldState != 2) return nullptr;
  return written ? &s->newR : &s->oldR;
}

// Only a paragraph style taken from the model counts. The styles PlanFormats makes have no model,
// and any other id falls back to Normal, so normal_ must already be set.
StyleFormat& Writer::ModelStyleOf(const Paragraph& p) {
  if (!p.props->styleId.empty())
    if (StyleFormat* s = Find(p.props->styleId); s && s->paragraph && s->model) return *s;
  return *normal_;  // a style the document lacks reads as the default one
}

// The run's look as a reader resolved it: the paragraph style's chain, then the run's character
// style chain, then its direct formatting.
RSlots Writer::OldRun(const StyleFormat& model, const RunProps& r) {
  RSlots old = model.oldR;
  if (const RSlots* cs = CharChain(r.styleId)) Overlay(old, *cs);
  Overlay(old, fmt_.Run(r));
  return old;
}

// Weighs each resolved font by the text it carries: a paragraph with 30 characters in Courier New
// and 20 in Arial is code. Only drawings, markers and empty runs give kNoText.
Kind Writer::KindOf(const Paragraph& p, bool inCell, const StyleFormat& model) {
  // Code is a paragraph whose text is mostly in a fixed-pitch face.
  std::unordered_map<uint32_t, size_t> fonts;
  for (const Inline& it : p.items) {
    if (const Run* r = std::get_if<Run>(&it)) fonts[OldRun(model, r->props)[kFont]] += r->text.size();
    else if (const Field* f = std::get_if<Field>(&it)) fonts[OldRun(model, f->props)[kFont]] += f->result.size();
  }
  uint32_t font = 0;
  size_t most = 0;
  for (auto [f, n] : fonts)
    if (n > most || (n == most && f < font)) font = f, most = n;
  if (!most) return kNoText;
  bool code = false;
  if (font) {
    // The monospace test runs once per font id and is remembered across paragraphs.
    auto [it, added] = monospace_.try_emplace(font, false);
    if (added) it->second = MonospaceFont(fmt_.Value(font));
    code = it->second;
  }
  // Cell adds 1 and code adds 2, matching the enum: body 0, table 1, code 2, table code 3.
  return Kind((inCell ? 1 : 0) + (code ? 2 : 0));
}

// A paragraph with its own model style keeps it. Normal paragraphs are written with the style of
// their kind; a kind without a style (always so in the plain form) stays Normal.
Writer::ParaFormat Writer::FormatOf(const Paragraph& p, bool inCell) {
  StyleFormat& model = ModelStyleOf(p);
  if (&model != normal_) return {&model, &model};
  StyleFormat* w = kindStyle_[KindOf(p, inCell, model)];
  return {&model, w ? w : normal_};
}

// all_ counts the face, size, colour and language of all text, to choose the defaults. Only Normal
// paragraphs add to their kind's tally, to choose the kind styles.
void Writer::TallyParagraph(const Paragraph& p, bool inCell) {
  StyleFormat& model = ModelStyleOf(p);
  Tally* kind = nullptr;
  if (&model == normal_) kind = &kinds_[KindOf(p, inCell, model)];
  // Weight is the number of characters; fields count at least 1; drawings and the paragraph mark
  // count 1 each.
  auto run = [&](const RunProps& props, uint64_t weight, bool eastAsian) {
    RSlots old = OldRun(model, props);
    for (int k : {kFont, kSize, kColor, kLang}) all_.r[k][old[k]] += weight;
    if (eastAsian) {
      for (int k : {kFontEA, kLangEA}) {
        all_.r[k][old[k]] += weight;
        // If East Asian text resolves its face or language from no level at all, PlanFormats
        // leaves those defaults unstated so that text keeps its look.
        if (old[k] == fmt_.NeutralR()[k]) eastAsianUnstated_ = true;
      }
    }
    if (kind)
      for (int k = 0; k < kRSlots; ++k)
        if (k != kFontEA && k != kLangEA) kind->r[k][old[k]] += weight;
  };
  for (const Inline& it : p.items) {
    if (const Run* r = std::get_if<Run>(&it)) run(r->props, r->text.size(), HasEastAsianText(r->text));
    else if (const Field* f = std::get_if<Field>(&it)) run(f->props, std::max<size_t>(1, f->result.size()), HasEastAsianText(f->result));
    else if (const Drawing* d = AsDrawing(it)) run(d->props, 1, false);
  }
  run(p.markProps, 1, false);
  if (!kind) return;
  kind->paragraphs++;
  // The paragraph's resolved model look plus its direct properties, counted once per paragraph;
  // verbatim slots are skipped because they never move.
  PSlots old = Overlaid(model.oldP, fmt_.Para(p.props));
  for (int k = 0; k < kPSlots; ++k)
    if (!Verbatim(k)) kind->p[k][old[k]]++;
}

// The headers and footers of section breaks and of table-of-contents results are tallied too,
// since they also use the written styles.
void Writer::TallyBlocks(const std::vector<Block>& blocks, bool inCell) {
  for (const Block& b : blocks) {
    if (const Paragraph* p = b.AsParagraph()) {
      TallyParagraph(*p, inCell);
      if (p->sectionBreak) {
        TallyBlocks(p->sectionBreak->header.story.blocks, false);
        TallyBlocks(p->sectionBreak->footer.story.blocks, false);
      }
    } else if (const Table* t = b.AsTable()) {
      for (const Row& r : t->rows)
        for (const Cell& c : r.cells) TallyBlocks(c.blocks, true);
    } else if (const TocBlock* toc = b.AsToc()) {
      for (const Paragraph& p : toc->result) TallyParagraph(p, false);
    }
  }
}

// Order matters: model styles are registered, all of them are resolved as before, the body is
// tallied, then defaults and targets are chosen, and only then is ResolveNew run.
void Writer::PlanFormats() {
  // What the reader saw: the defaults the package always had, the model's styles as stated.
  RunProps oldDefaults;
  // The defaults a reader of the model's package saw: Times New Roman at 10pt with language en-US.
  oldDefaults.font = u"Times New Roman";
  oldDefaults.size = 10;
  oldDefaults.lang = u"en-US";
  oldDefaultsR_ = Overlaid(fmt_.NeutralR(), fmt_.Run(oldDefaults));
  for (const Style& m : doc_.styles) {
    // When ids repeat, the first style with that id wins.
    auto [it, added] = styles_.try_emplace(m.id);
    if (!added) continue;
    StyleFormat& s = it->second;
    s.id = m.id;
    s.name = m.name;
    s.basedOn = m.basedOn;
    s.model = &m;
    s.paragraph = m.type == StyleType::Paragraph;
    s.ownR = fmt_.Run(m.run);
    if (s.paragraph) s.ownP = fmt_.Para(m.para, m.outlineLevel);
  }
  normal_ = Find(u"Normal");
  // A Normal that is missing, or that is a character style, is replaced by an empty paragraph
  // style that resolves from the defaults alone.
  if (!normal_ || !normal_->paragraph) {
    // A document without Normal reads with the defaults alone; the written one must too.
    StyleFormat& s = styles_[u"Normal"];
    s = StyleFormat{};
    s.id = s.name = u"Normal";
    normal_ = &s;
  }
  for (auto& [id, s] : styles_) ResolveOld(s);
  // The plain form keeps the old defaults, and every style states what the model states.
  if (!lean_) {
    newDefaultsR_ = oldDefaultsR_;
    for (auto& [id, s] : styles_) ResolveNew(s);
    return;
  }

  TallyBlocks(doc_.body.blocks, false);
  TallyBlocks(doc_.lastSection.header.story.blocks, false);
  TallyBlocks(doc_.lastSection.footer.story.blocks, false);

  // The defaults: the face, size, colour and language most of the text has.
  newDefaultsR_ = fmt_.NeutralR();
  // The most common value by characters; with no text at all (mode 0) the old default stays.
  for (int k : {kFont, kSize, kColor, kLang}) {
    uint32_t m = Mode(all_.r[k]);
    newDefaultsR_[k] = m ? m : oldDefaultsR_[k];
  }
  // East Asian text's face and language too, unless some such text relies on stating none.
  if (!eastAsianUnstated_)
    for (int k : {kFontEA, kLangEA})
      if (uint32_t m = Mode(all_.r[k])) newDefaultsR_[k] = m;
  // Normal: the look of the pages' ordinary text; the other kinds get styles of their own.
  auto target = [&](StyleFormat& s, const Tally& t, const StyleFormat* fallback) {
    s.hasTarget = true;
    if (!t.paragraphs) {
      s.targetR = fallback->oldR;
      s.targetP = fallback->oldP;
      return;
    }
    for (int k = 0; k < kRSlots; ++k) s.targetR[k] = Mode(t.r[k]);
    for (int k = 0; k < kPSlots; ++k) s.targetP[k] = Verbatim(k) ? s.ownP[k] : Mode(t.p[k]);
  };
  // The most common kind of paragraph is written as Normal (in a class reference, text in
  // tables): it then needs no style reference.
  int normalKind = kBodyText;
  // Normal gets a chosen look only when it is based on nothing; otherwise it keeps its old look
  // through ResolveNew.
  if (normal_->basedOn.empty()) {
    // Strict comparison: on a tie the earlier kind wins, and kBodyText comes first.
    for (int k = 0; k < kKinds; ++k)
      if (kinds_[k].paragraphs > kinds_[normalKind].paragraphs) normalKind = k;
    target(*normal_, kinds_[normalKind], normal_);
  }
  kindStyle_[normalKind] = normal_;
  for (int k = 0; k < kKinds; ++k) {
    // Kinds without paragraphs get no style, and their kindStyle_ entry stays null.
    if (k == normalKind || !kinds_[k].paragraphs) continue;
    String id = U(kKindIds[k]), name = U(kKindNames[k]);
    // An id already taken gets a number: "BodyText" becomes "BodyText2", then "BodyText3".
    for (int n = 2; Find(id); ++n) id = U(kKindIds[k]) + U(std::to_string(n));
    StyleFormat& s = styles_[id];
    s.id = id;
    // If the model already has a style with this display name, the id serves as the name instead,
    // which avoids two styles with one name.
    s.name = doc_.FindStyle(name) ? id : name;
    s.basedOn = u"Normal";
    // A made style is never resolved the old way: it has a target, so its old chain is never read.
    s.oldState = 2;
    target(s, kinds_[k], normal_);
    kindStyle_[k] = &s;
  }
  for (auto& [id, s] : styles_) ResolveNew(s);
}

// In the plain form only Normal's reference is dropped, as the default style. In lean form the
// paragraph's old resolved look is compared with what its written style now gives.
std::string Writer::ParaPr(const ParaFormat& pf, const ParaProps& p) {
  PSlots own = fmt_.Para(p);
  if (!lean_) return fmt_.ParaXml(p.styleId == u"Normal" ? String() : p.styleId, own);
  PSlots old = Overlaid(pf.model->oldP, own);
  PSlots d = Diff(old, pf.written->newP);
  // A list's indents beat the paragraph style's, so a list paragraph keeps its own as stated.
  bool list = !fmt_.Value(old[kNumPr]).empty();
  for (int k = 0; k < kPSlots; ++k)
    if (Verbatim(k) || (list && (k == kIndLeft || k == kIndRight || k == kIndFirst))) d[k] = own[k];
  String id;
  if (pf.written != normal_) id = pf.written->id;
  return fmt_.ParaXml(id, d);
}

// Lean form: the run's old look is compared with what the written paragraph style plus the run's
// written character style now give. For example, a Normal run resolving to size 20 in a kind style
// of size 22 writes sz 20.
std::string Writer::RunPr(const ParaFormat& pf, const RunProps& r, bool mark, bool eastAsian) {
  if (!lean_) return fmt_.RunXml(r.styleId, fmt_.Run(r));
  RSlots old = OldRun(*pf.model, r);
  RSlots inherited = pf.written->newR;
  if (const RSlots* cs = CharChain(r.styleId, true)) Overlay(inherited, *cs);
  RSlots d = Diff(old, inherited);
  // The East Asian face and language are stated only for runs that contain East Asian text, since
  // they show nowhere else.
  if (!eastAsian) d[kFontEA] = d[kLangEA] = 0;
  if (r.styleId == u"Hyperlink") {
    // LibreOffice shows a link in its own link colour unless the run states one.
    RSlots own = fmt_.Run(r);
    for (int k : {kColor, kUnderline})
      if (own[k]) d[k] = own[k];
  }
  // The mark's run properties still affect the mark's size and face, so only those survive; every
  // other difference is dropped.
  if (mark)  // what a paragraph mark shows is its size; its colour, lines and language go unseen
    for (int k : {kColor, kUnderline, kStrike, kDStrike, kHighlight, kRShd, kLang, kLangEA}) d[k] = 0;
  return fmt_.RunXml(r.styleId, d);
}

// Text keeps its spaces by itself unless it starts or ends with one or holds two in a row.
bool NeedsPreserve(const String& t) {
  if (t.empty()) return false;
  if (t.front() == u' ' || t.back() == u' ') return true;
  return t.find(u"  ") != String::npos;
}

// Writes one run; text between control characters becomes separate w:t chunks. "a\tb" gives
// <w:t>a</w:t><w:tab/><w:t>b</w:t>. Line feed and vertical tab become line breaks, form feed a
// page break, and other C0 controls, carriage return included, vanish.
void Writer::RunText(Sink& o, const std::string& rpr, const String& text) {
  o += "<w:r>";
  if (!rpr.empty()) o += "<w:rPr>" + rpr + "</w:rPr>";
  String chunk;
  auto flush = [&]() {
    if (!chunk.empty()) o += (NeedsPreserve(chunk) ? "<w:t xml:space=\"preserve\">" : "<w:t>") + Esc(chunk) + "</w:t>";
    chunk.clear();
  };
  for (char16_t ch : text) {
    switch (ch) {
      case u'\t': flush(); o += "<w:tab/>"; break;
      case u'\v':
      case u'\n': flush(); o += "<w:br/>"; break;
      case u'\f': flush(); o += "<w:br w:type=\"page\"/>"; break;
      case u'\r': break;
      default:
        if (ch < 0x20) break;
        chunk += ch;
    }
  }
  flush();
  o += "</w:r>";
}

// A complex field made of begin, instruction, separate, result and end runs, each with the same
// properties. The instruction is padded with spaces. An empty result writes no result run.
void Writer::FieldXml(Sink& o, const std::string& rpr, const Field& f) {
  std::string r = rpr.empty() ? "<w:r>" : "<w:r><w:rPr>" + rpr + "</w:rPr>";
  o += r + "<w:fldChar w:fldCharType=\"begin\"/></w:r>";
  o += r + "<w:instrText xml:space=\"preserve\"> " + Esc(f.code) + " </w:instrText></w:r>";
  o += r + "<w:fldChar w:fldCharType=\"separate\"/></w:r>";
  if (!f.result.empty()) RunText(o, rpr, f.result);
  o += r + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// A linked picture without data is read from its file. Data that is not a recognised picture
// yields an empty target and the picture is dropped. Identical bytes share one media part; the
// third distinct picture is named "media/image3.<type>".
std::string Writer::ImageTarget(const Drawing& d) {
  Bytes data = d.data;
  if (data.empty() && d.linked) data = ReadPictureFile(d.linkPath, doc_.fileRoot);
  ImageInfo info = ReadImageInfo(data);
  if (!info.Valid()) return {};
  auto it = media_.find(data);
  if (it != media_.end()) return it->second;
  std::string ext = ToUtf8(info.type);
  std::string name = "media/image" + I(long(media_.size()) + 1) + "." + ext;
  media_[data] = name;
  // The part is named under word/ while the returned target is relative to word/document.xml's
  // folder. Content types come from the Default extensions Build writes.
  parts_.push_back(Part{"word/" + name, "", data, {}, {}});
  return name;
}

// Lines become VML; pictures become DrawingML, inline or anchored. Both carry the run properties
// of the paragraph format stored in the Ctx.
void Writer::DrawingXml(Ctx& c, const Drawing& d) {
  Sink& o = *c.out;
  if (d.kind == DrawingKind::Line) {
    // A VML line: part of the standard, and read by every word processor.
    ++shapeId_;
    // A floating line is positioned against the page; its z-index is the running shape count, so
    // later lines lie above earlier ones.
    std::string pos = d.floating ? "position:absolute;mso-position-horizontal-relative:page;mso-position-vertical-relative:page;z-index:" + I(shapeId_) : "";
    std::string rpr = RunPr(c.pf, d.props);
    o += "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:pict><v:line id=\"_x0000_s" + I(1024 + shapeId_) + "\" style=\"" + pos + "\" from=\"" + Pt(d.x1) + "," + Pt(d.y1) +
         "\" to=\"" + Pt(d.x2) + "," + Pt(d.y2) + "\" strokecolor=\"#" + (d.lineColor ? Hex(*d.lineColor) : std::string("000000")) +
         "\" strokeweight=\"" + Pt(d.lineWeight) + "\"/></w:pict></w:r>";
    return;
  }
  std::string target = ImageTarget(d);
  if (target.empty()) return;  // a picture whose file could not be read
  std::string rid = AddRel(*c.part, std::string(kRelBase) + "image", target, false);
  // docPr ids count across the whole package, because they must be unique in the document, not
  // only in a part.
  int id = ++docPrId_;
  // A size that is zero or negative falls back to the picture's own size.
  double w = d.width > 0 ? d.width : d.OwnWidth();
  double h = d.height > 0 ? d.height : d.OwnHeight();
  std::string ext = "<wp:extent cx=\"" + I(Emu(w)) + "\" cy=\"" + I(Emu(h)) + "\"/>";
  std::string docPr = "<wp:docPr id=\"" + I(id) + "\" name=\"Picture " + I(id) + "\"" +
                      (d.altText.empty() ? "" : " descr=\"" + Esc(d.altText) + "\"") + "/>";
  std::string graphic =
      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
      "<pic:nvPicPr><pic:cNvPr id=\"" + I(id) + "\" name=\"Picture " + I(id) + "\"/><pic:cNvPicPr/></pic:nvPicPr>"
      "<pic:blipFill><a:blip r:embed=\"" + rid + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
      "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + I(Emu(w)) + "\" cy=\"" + I(Emu(h)) + "\"/></a:xfrm>"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>";
  std::string locks = std::string("<wp:cNvGraphicFramePr><a:graphicFrameLocks") + (d.lockAspectRatio ? " noChangeAspect=\"1\"" : "") +
                      "/></wp:cNvGraphicFramePr>";
  std::string rpr = RunPr(c.pf, d.props);
  o += "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:drawing>";
  if (!d.floating) {
    o += "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">" + ext + "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>" +
         docPr + locks + graphic + "</wp:inline>";
  } else {
    // The picture is aligned to the side the wrap names, and text flows on the other side; any
    // other wrap is aligned left with text on both sides.
    const char* align = d.wrap == Wrap::Right ? "right" : "left";
    const char* wrapText = d.wrap == Wrap::Left ? "right" : d.wrap == Wrap::Right ? "left" : "bothSides";
    // distL and distR of 114300 EMU keep 9pt (114300 / 12700) between the picture and the text.
    // The relativeHeight grows with the id, so later pictures stack above earlier ones.
    o += "<wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" relativeHeight=\"" + I(251658240 + id) +
         "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"column\"><wp:align>" + align + "</wp:align></wp:positionH>"
         "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>" + ext +
         "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapSquare wrapText=\"" + wrapText + "\"/>" + docPr + locks + graphic +
         "</wp:anchor>";
  }
  o += "</w:drawing></w:r>";
}

// Runs next to each other with identical written properties inside the same link are merged into
// one run. Consecutive items that share a Link pointer share one hyperlink element, and any other
// item flushes the pending run first.
void Writer::Items(Ctx& c, const Paragraph& p) {
  Sink& o = *c.out;
  const Link* open = nullptr;
  // Neighbouring runs written with the same properties become one run.
  std::string pendingPr;
  String pendingText;
  bool pending = false;
  auto flushRun = [&]() {
    if (pending) RunText(o, pendingPr, pendingText);
    pending = false;
    pendingText.clear();
  };
  auto closeLink = [&]() {
    flushRun();
    if (open) o += "</w:hyperlink>";
    open = nullptr;
  };
  for (const Inline& it : p.items) {
    const Link* l = nullptr;
    if (auto* r = std::get_if<Run>(&it)) l = r->link.get();
    else if (auto* f = std::get_if<Field>(&it)) l = f->link.get();
    else if (auto* d = AsDrawing(it)) l = d->link.get();
    else l = open;  // markers stay inside a link they sit in
    if (l != open) {
      closeLink();
      if (l) {
        o += "<w:hyperlink";
        if (!l->address.empty()) {
          // An external target gets a relationship, with the sub-address after '#'. A link with
          // only a sub-address points to a bookmark in the document.
          String target = l->address + (l->subAddress.empty() ? String() : u"#" + l->subAddress);
          o += " r:id=\"" + AddRel(*c.part, std::string(kRelBase) + "hyperlink", UriEsc(target), true) + "\"";
        } else {
          o += " w:anchor=\"" + Esc(l->subAddress) + "\"";
        }
        if (!l->screenTip.empty()) o += " w:tooltip=\"" + Esc(l->screenTip) + "\"";
        o += " w:history=\"1\">";
        open = l;
      }
    }
    if (auto* r = std::get_if<Run>(&it)) {
      // Empty runs are skipped, so they neither break a merge nor write an empty run.
      if (r->text.empty()) continue;
      std::string pr = RunPr(c.pf, r->props, false, HasEastAsianText(r->text));
      if (pending && pr == pendingPr) {
        pendingText += r->text;
      } else {
        flushRun();
        pendingPr = std::move(pr);
        pendingText = r->text;
        pending = true;
      }
      continue;
    }
    if (auto* f = std::get_if<Field>(&it)) {
      flushRun();
      FieldXml(o, RunPr(c.pf, f->props, false, HasEastAsianText(f->result)), *f);
    } else if (auto* d = AsDrawing(it)) {
      flushRun();
      DrawingXml(c, *d);
    } else if (auto* b = std::get_if<BookmarkStart>(&it)) {
      auto id = c.bookmarkIds.find(b->name);
      // Markers whose names PrepareBookmarks skipped are dropped, which keeps starts and ends
      // paired.
      if (id != c.bookmarkIds.end()) flushRun(), o += "<w:bookmarkStart w:id=\"" + I(id->second) + "\" w:name=\"" + Esc(b->name) + "\"/>";
    } else if (auto* e = std::get_if<BookmarkEnd>(&it)) {
      auto id = c.bookmarkIds.find(e->name);
      if (id != c.bookmarkIds.end()) flushRun(), o += "<w:bookmarkEnd w:id=\"" + I(id->second) + "\"/>";
    }
  }
  closeLink();
}

// prefix and suffix are raw runs placed around the items (a table of contents' field begin and
// end). sectPr goes last inside pPr, after the mark's run properties.
void Writer::Para(Ctx& c, const Paragraph& p, bool inCell, const std::string& prefix, const std::string& suffix,
                  const std::string& sectPr) {
  Sink& o = *c.out;
  o += "<w:p>";
  // The format must be set on the Ctx before ParaPr and Items, since RunPr and DrawingXml read it
  // from there.
  c.pf = FormatOf(p, inCell);
  std::string ppr = ParaPr(c.pf, p.props);
  std::string mark = RunPr(c.pf, p.markProps, true);
  if (!mark.empty()) ppr += "<w:rPr>" + mark + "</w:rPr>";
  ppr += sectPr;
  if (!ppr.empty()) o += "<w:pPr>" + ppr + "</w:pPr>";
  o += prefix;
  Items(c, p);
  o += suffix;
  o += "</w:p>";
}

// The grid has as many columns as the widest row, spans included. Stated column widths are used
// only when their count matches; otherwise the width is split evenly. For example 450pt available,
// 50% and 3 columns give 75pt each.
void Writer::TableXml(Ctx& c, const Table& t, double available) {
  Sink& o = *c.out;
  if (t.rows.empty()) return;
  size_t cols = 0;
  for (const Row& r : t.rows) {
    size_t n = 0;
    for (const Cell& cell : r.cells) n += size_t(std::max(1, cell.gridSpan));
    cols = std::max(cols, n);
  }
  // A table whose rows are all empty is not written at all.
  if (cols == 0) return;
  std::vector<double> grid = t.columnWidths;
  if (grid.size() != cols) {
    double total = t.width ? *t.width : t.widthPercent ? available * *t.widthPercent / 100 : available;
    grid.assign(cols, total / double(cols));
  }
  o += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableNormal\"/>";
  if (t.width) o += "<w:tblW w:w=\"" + I(Tw(*t.width)) + "\" w:type=\"dxa\"/>";
  else if (t.widthPercent) o += "<w:tblW w:w=\"" + I(std::lround(std::clamp(*t.widthPercent, 0.0, 100.0) * 50)) + "\" w:type=\"pct\"/>";
  else o += "<w:tblW w:w=\"0\" w:type=\"auto\"/>";
  if (t.alignment) o += std::string("<w:jc w:val=\"") + (*t.alignment == Alignment::Center ? "center" : *t.alignment == Alignment::Right ? "right" : "left") + "\"/>";
  if (t.cellSpacing) o += "<w:tblCellSpacing w:w=\"" + I(Tw(*t.cellSpacing)) + "\" w:type=\"dxa\"/>";
  if (t.indent) o += "<w:tblInd w:w=\"" + I(Tw(*t.indent)) + "\" w:type=\"dxa\"/>";
  if (t.borders.Any())
    o += "<w:tblBorders>" + BorderXml("top", t.borders.top) + BorderXml("left", t.borders.left) + BorderXml("bottom", t.borders.bottom) +
         BorderXml("right", t.borders.right) + BorderXml("insideH", t.borders.insideH) + BorderXml("insideV", t.borders.insideV) +
         "</w:tblBorders>";
  o += ShdXml(t.shading);
  // Cell margins are stated once for the table (the margin most of its cells have on each side)
  // and in a cell only where it differs.
  const char* const sides[4] = {"top", "left", "bottom", "right"};
  auto sideOf = [](const Padding& p, int k) -> const std::optional<double>& {
    return k == 0 ? p.top : k == 1 ? p.left : k == 2 ? p.bottom : p.right;
  };
  // The cell margins of the Normal Table style written in Styles: 108 twips (5.4pt) left and
  // right, matching the 5.4pt fallback used for the content width below.
  const long styleMargin[4] = {0, 108, 0, 108};  // Normal Table's
  long cellDefault[4], tableMargin[4];
  auto cellMargin = [&](const Cell& cell, int k) {
    const std::optional<double>& v = sideOf(cell.padding, k);
    return v ? Tw(*v) : cellDefault[k];
  };
  // For each side, a cell's effective margin is its own padding, else the table's, else the
  // style's. In lean form the most common effective margin becomes the table margin, and a tie
  // keeps the smaller value because map order is ascending and the test is strict.
  for (int k = 0; k < 4; ++k) {
    const std::optional<double>& v = sideOf(t.cellPadding, k);
    cellDefault[k] = v ? Tw(*v) : styleMargin[k];
    std::map<long, size_t> count;
    for (const Row& r : t.rows)
      for (const Cell& cell : r.cells) count[cellMargin(cell, k)]++;
    tableMargin[k] = cellDefault[k];
    size_t most = 0;
    if (lean_)
      for (auto [m, n] : count)
        if (n > most) tableMargin[k] = m, most = n;
  }
  // The plain form states the margins where the model does.
  auto stated = [&](const Padding& p, int k, long m, long inherited) { return lean_ ? m != inherited : bool(sideOf(p, k)); };
  std::string mar;
  for (int k = 0; k < 4; ++k)
    if (stated(t.cellPadding, k, tableMargin[k], styleMargin[k])) mar += std::string("<w:") + sides[k] + " w:w=\"" + I(tableMargin[k]) + "\" w:type=\"dxa\"/>";
  if (!mar.empty()) o += "<w:tblCellMar>" + mar + "</w:tblCellMar>";
  o += "<w:tblLook w:val=\"0000\"/></w:tblPr><w:tblGrid>";
  for (double g : grid) o += "<w:gridCol w:w=\"" + I(std::max(1L, Tw(g))) + "\"/>";
  o += "</w:tblGrid>";
  for (const Row& r : t.rows) {
    size_t used = 0;
    for (const Cell& cell : r.cells) used += size_t(std::max(1, cell.gridSpan));
    std::string trPr;
    // A row with fewer grid columns than the table is padded with gridAfter.
    if (used < cols) trPr += "<w:gridAfter w:val=\"" + I(long(cols - used)) + "\"/>";
    if (r.cantSplit) trPr += "<w:cantSplit/>";
    if (r.height) trPr += "<w:trHeight w:val=\"" + I(Tw(*r.height)) + "\" w:hRule=\"atLeast\"/>";
    if (r.header) trPr += "<w:tblHeader/>";
    o += "<w:tr>";
    if (!trPr.empty()) o += "<w:trPr>" + trPr + "</w:trPr>";
    // A row with no cells gets one empty cell spanning the whole grid, since a row must contain a
    // cell.
    if (r.cells.empty()) {
      // A row needs a cell: an empty one across the grid.
      o += "<w:tc><w:tcPr><w:gridSpan w:val=\"" + I(long(cols)) + "\"/></w:tcPr>";
      Para(c, Paragraph{}, true, "", "", "");
      o += "</w:tc>";
    }
    size_t col = 0;
    for (const Cell& cell : r.cells) {
      int span = std::max(1, cell.gridSpan);
      double w = 0;
      // A cell's width is the sum of the grid columns it spans, clipped at the grid's end; a
      // stated cell width wins.
      for (size_t k = col; k < col + size_t(span) && k < grid.size(); ++k) w += grid[k];
      col += size_t(span);
      o += "<w:tc><w:tcPr><w:tcW w:w=\"" + I(Tw(cell.width ? *cell.width : w)) + "\" w:type=\"dxa\"/>";
      if (span > 1) o += "<w:gridSpan w:val=\"" + I(span) + "\"/>";
      if (cell.vMerge == VMerge::Restart) o += "<w:vMerge w:val=\"restart\"/>";
      else if (cell.vMerge == VMerge::Continue) o += "<w:vMerge/>";
      if (cell.borders->Any())
        o += "<w:tcBorders>" + BorderXml("top", cell.borders->top) + BorderXml("left", cell.borders->left) +
             BorderXml("bottom", cell.borders->bottom) + BorderXml("right", cell.borders->right) + "</w:tcBorders>";
      o += ShdXml(cell.shading);
      if (cell.noWrap) o += "<w:noWrap/>";
      std::string cellMar;
      for (int k = 0; k < 4; ++k)
        if (long m = cellMargin(cell, k); stated(cell.padding, k, m, tableMargin[k]))
          cellMar += std::string("<w:") + sides[k] + " w:w=\"" + I(m) + "\" w:type=\"dxa\"/>";
      if (!cellMar.empty()) o += "<w:tcMar>" + cellMar + "</w:tcMar>";
      // Top is where a cell's content stands unless it says otherwise.
      if (cell.vAlign && (*cell.vAlign != CellVAlign::Top || !lean_))
        o += std::string("<w:vAlign w:val=\"") + (*cell.vAlign == CellVAlign::Center ? "center" : *cell.vAlign == CellVAlign::Bottom ? "bottom" : "top") + "\"/>";
      o += "</w:tcPr>";
      // Horizontal padding, falling back to the table's and then to 5.4pt. The content gets the
      // cell width minus it: 100pt with 5.4pt each side leaves 89.2pt. The floor of 2 × pad + 1
      // keeps at least 1pt when the width is zero.
      double pad = cell.padding->left.value_or(t.cellPadding.left.value_or(5.4)) + cell.padding->right.value_or(t.cellPadding.right.value_or(5.4));
      Blocks(c, cell.blocks, true, std::max(cell.width ? *cell.width : w, 2 * pad + 1) - pad);
      o += "</w:tc>";
    }
    o += "</w:tr>";
  }
  o += "</w:tbl>";
}

// Only paragraphs outside cells carry section breaks; each break takes the next section index,
// which SectPr uses to decide header linking.
void Writer::Blocks(Ctx& c, const std::vector<Block>& blocks, bool inCell, double width) {
  for (const Block& b : blocks) {
    if (const Paragraph* p = b.AsParagraph()) {
      std::string sect;
      if (p->sectionBreak && !inCell) sect = SectPr(*p->sectionBreak, sectionsWritten_++);
      Para(c, *p, inCell, "", "", sect);
    } else if (const Table* t = b.AsTable()) {
      TableXml(c, *t, width);
    } else if (const TocBlock* toc = b.AsToc()) {
      // One field over all the entries: it begins in the first entry and ends in the last.
      std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " +
                          Esc(toc->IsContents() ? toc->options.AsFieldCode() : toc->fieldCode) + " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
      std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
      for (size_t i = 0; i < toc->result.size(); ++i)
        Para(c, toc->result[i], inCell, i == 0 ? begin : "", i + 1 == toc->result.size() ? end : "", "");
      // A result without entries still gets one empty paragraph holding the whole field.
      if (toc->result.empty()) Para(c, Paragraph{}, inCell, begin, end, "");
    }
  }
  // A cell and a story end with a paragraph.
  if (blocks.empty() || !blocks.back().AsParagraph()) Para(c, Paragraph{}, inCell, "", "", "");
}

// Header and footer parts are numbered separately (header1.xml, footer1.xml...). The part is added
// before its content is written because its relationships are collected while writing; references
// into a deque survive push_back.
std::string Writer::StoryPart(const Story& s, bool header) {
  int n = header ? ++headers_ : ++footers_;
  std::string name = std::string(header ? "header" : "footer") + I(n) + ".xml";
  parts_.push_back(Part{"word/" + name,
                        std::string("application/vnd.openxmlformats-officedocument.wordprocessingml.") + (header ? "header" : "footer") + "+xml",
                        "", {}, {}});
  Part& part = parts_.back();
  Sink out;
  out += std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + (header ? "hdr" : "ftr") + StoryNamespaces() + ">";
  // Each story starts with its own bookmark set, so bookmarks never pair across parts.
  Ctx c{&part, &out, {}};
  PrepareBookmarks(c, s);
  Blocks(c, s.blocks, false, textWidth_);
  out += std::string("</w:") + (header ? "hdr" : "ftr") + ">";
  part.data = out.Take();
  return name;
}

// More than one block, a single non-paragraph, or a paragraph with items counts as content; an
// empty story and a lone empty paragraph do not.
bool StoryHasContent(const Story& s) {
  if (s.blocks.size() > 1) return true;
  const Paragraph* p = s.blocks.empty() ? nullptr : s.blocks[0].AsParagraph();
  return !p || !p->items.empty();
}

// Zero means no paper code, and SectPr then omits the attribute.
int PaperCode(int paperSize) {
  switch (paperSize) {  // the printer's paper numbers Word records beside the size
    case wdPaperLetter: return 1;
    case wdPaperTabloid: return 3;
    case wdPaperLegal: return 5;
    case wdPaperA3: return 8;
    case wdPaperA4: return 9;
    case wdPaperA5: return 11;
    case wdPaperB4: return 12;
    case wdPaperB5: return 13;
    default: return 0;
  }
}

// The first section has no previous one to link to, so it gets its own header only when the story
// has content. Later sections get one unless they link to the previous. References are
// relationships of the main document, which is parts_.front() because Build adds it first.
std::string Writer::SectPr(const Section& s, size_t index) {
  std::string x = "<w:sectPr>";
  // The first section has nothing to link to: its own header is written when it has content.
  bool ownHeader = index == 0 ? StoryHasContent(s.header.story) : !s.header.linkToPrevious;
  bool ownFooter = index == 0 ? StoryHasContent(s.footer.story) : !s.footer.linkToPrevious;
  Part& doc = parts_.front();
  if (ownHeader) {
    std::string name = StoryPart(s.header.story, true);
    x += "<w:headerReference w:type=\"default\" r:id=\"" + AddRel(doc, std::string(kRelBase) + "header", name, false) + "\"/>";
  }
  if (ownFooter) {
    std::string name = StoryPart(s.footer.story, false);
    x += "<w:footerReference w:type=\"default\" r:id=\"" + AddRel(doc, std::string(kRelBase) + "footer", name, false) + "\"/>";
  }
  const PageSettings& p = s.page;
  // Each section starts on a new page; sizes and margins are in twips.
  x += "<w:type w:val=\"nextPage\"/>";
  x += "<w:pgSz w:w=\"" + I(Tw(p.pageWidth)) + "\" w:h=\"" + I(Tw(p.pageHeight)) + "\"";
  if (int code = PaperCode(p.paperSize)) x += " w:code=\"" + I(code) + "\"";
  x += "/>";
  x += "<w:pgMar w:top=\"" + I(Tw(p.topMargin)) + "\" w:right=\"" + I(Tw(p.rightMargin)) + "\" w:bottom=\"" + I(Tw(p.bottomMargin)) +
       "\" w:left=\"" + I(Tw(p.leftMargin)) + "\" w:header=\"" + I(Tw(p.headerDistance)) + "\" w:footer=\"" + I(Tw(p.footerDistance)) +
       "\" w:gutter=\"0\"/>";
  // Page numbering restarts only where the section says so.
  if (s.restartNumbering) x += "<w:pgNumType w:start=\"" + I(s.startingNumber) + "\"/>";
  x += "<w:cols w:space=\"720\"/></w:sectPr>";
  return x;
}

// Writes only the style's written slots. A character style based on nothing is based on
// DefaultParagraphFont. qFormat marks made styles and built-in ones.
std::string Writer::StyleXml(const StyleFormat& s, bool isDefault) {
  std::string x = std::string("<w:style w:type=\"") + (s.paragraph ? "paragraph" : "character") + "\"" +
                  (isDefault ? " w:default=\"1\"" : "") + " w:styleId=\"" + Esc(s.id) + "\"><w:name w:val=\"" + Esc(s.name) + "\"/>";
  if (!s.basedOn.empty()) x += "<w:basedOn w:val=\"" + Esc(s.basedOn) + "\"/>";
  else if (!s.paragraph) x += "<w:basedOn w:val=\"DefaultParagraphFont\"/>";
  if (s.model && !s.model->next.empty()) x += "<w:next w:val=\"" + Esc(s.model->next) + "\"/>";
  if (!s.model || s.model->builtinNumber != 0) x += "<w:qFormat/>";
  std::string ppr = s.paragraph ? fmt_.ParaXml(u"", s.writtenP) : std::string();
  if (!ppr.empty()) x += "<w:pPr>" + ppr + "</w:pPr>";
  std::string rpr = fmt_.RunXml(u"", s.writtenR);
  if (!rpr.empty()) x += "<w:rPr>" + rpr + "</w:rPr>";
  return x + "</w:style>";
}

// The defaults state only what differs from neutral. Model styles come first in the model's order,
// then the made ones by id, and each id is written once.
std::string Writer::Styles() {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"" + std::string(kW) + "\">";
  x += "<w:docDefaults><w:rPrDefault><w:rPr>" + fmt_.RunXml(u"", Diff(newDefaultsR_, fmt_.NeutralR())) +
       "</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>";
  std::set<String> written;
  for (const Style& m : doc_.styles)
    if (written.insert(m.id).second) x += StyleXml(styles_.at(m.id), m.id == u"Normal");
  for (const auto& [id, s] : styles_)
    if (!written.count(id)) x += StyleXml(s, id == u"Normal");
  x += "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name w:val=\"Default Paragraph Font\"/>"
       "<w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>"
       "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/><w:uiPriority w:val=\"99\"/>"
       "<w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
       "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
       "<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/><w:uiPriority w:val=\"99\"/>"
       "<w:semiHidden/><w:unhideWhenUsed/></w:style>";
  x += "</w:styles>";
  return x;
}

std::string Writer::Settings() {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:settings xmlns:w=\"" + std::string(kW) + "\">";
  // The default tab stop of 720 twips is half an inch (36pt).
  x += "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/><w:characterSpacingControl w:val=\"doNotCompress\"/>";
  if (doc_.updateFieldsOnOpen) x += "<w:updateFields w:val=\"true\"/>";
  x += "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>";
  x += "</w:settings>";
  return x;
}

// Each model list gets an abstract definition with exactly nine levels, the missing ones taken
// from the numbered template. Num ids count from 1, so the list at index 0 is numId 1.
std::string Writer::Numbering() {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:numbering xmlns:w=\"" + std::string(kW) + "\">";
  for (size_t i = 0; i < doc_.lists.size(); ++i) {
    ListDefinition def = doc_.lists[i];
    ListDefinition fill = ListDefinition::Numbered();
    while (def.levels.size() < 9) def.levels.push_back(fill.levels[def.levels.size()]);
    x += "<w:abstractNum w:abstractNumId=\"" + I(long(i)) + "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
    for (size_t l = 0; l < 9; ++l) {
      const ListLevel& v = def.levels[l];
      const char* fmt = "decimal";
      switch (v.format) {
        case NumberFormat::Decimal: fmt = "decimal"; break;
        case NumberFormat::LowerLetter: fmt = "lowerLetter"; break;
        case NumberFormat::UpperLetter: fmt = "upperLetter"; break;
        case NumberFormat::LowerRoman: fmt = "lowerRoman"; break;
        case NumberFormat::UpperRoman: fmt = "upperRoman"; break;
        case NumberFormat::Bullet: fmt = "bullet"; break;
        case NumberFormat::None: fmt = "none"; break;
      }
      // A negative start is written as 0. Indents are in twips and the level text is escaped.
      x += "<w:lvl w:ilvl=\"" + I(long(l)) + "\"><w:start w:val=\"" + I(std::max(0, v.start)) + "\"/><w:numFmt w:val=\"" + fmt +
           "\"/><w:lvlText w:val=\"" + Esc(v.text) + "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + I(Tw(v.indentLeft)) +
           "\" w:hanging=\"" + I(Tw(v.hanging)) + "\"/></w:pPr>";
      if (!v.font.empty())
        x += "<w:rPr><w:rFonts w:ascii=\"" + Esc(v.font) + "\" w:hAnsi=\"" + Esc(v.font) + "\" w:hint=\"default\"/></w:rPr>";
      x += "</w:lvl>";
    }
    x += "</w:abstractNum>";
  }
  for (size_t i = 0; i < doc_.lists.size(); ++i)
    x += "<w:num w:numId=\"" + I(long(i + 1)) + "\"><w:abstractNumId w:val=\"" + I(long(i)) + "\"/></w:num>";
  x += "</w:numbering>";
  return x;
}

// PlanFormats must run before any paragraph is written; the main document must be the first part,
// since SectPr adds header and footer relationships to parts_.front().
std::deque<Part> Writer::Build(std::FILE* mainFile, const std::filesystem::path& mainPath) {
  textWidth_ = doc_.lastSection.page.TextWidth();
  PlanFormats();
  parts_.push_back(Part{"word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", "", {}, {}});
  {
    Part& docPart = parts_.front();
    // These three relationships are added first, so they take rId1 to rId3 (numbering only when
    // there are lists); headers, links and pictures follow.
    AddRel(docPart, std::string(kRelBase) + "styles", "styles.xml", false);
    AddRel(docPart, std::string(kRelBase) + "settings", "settings.xml", false);
    if (!doc_.lists.empty()) AddRel(docPart, std::string(kRelBase) + "numbering", "numbering.xml", false);
    // With a file the body streams out in chunks; otherwise it builds up in memory.
    Sink out = mainFile ? Sink(mainFile) : Sink();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" + StoryNamespaces() + "><w:body>";
    Ctx c{&docPart, &out, {}};
    PrepareBookmarks(c, doc_.body);
    Blocks(c, doc_.body.blocks, false, textWidth_);
    out += SectPr(doc_.lastSection, sectionsWritten_++);
    out += "</w:body></w:document>";
    // Writes what remains in the buffer, so the file is complete before AddParts reads it.
    out.Flush();
    if (mainFile) docPart.file = mainPath;
    else docPart.data = out.Take();
  }
  parts_.push_back(Part{"word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml", Styles(), {}, {}});
  parts_.push_back(Part{"word/settings.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml", Settings(), {}, {}});
  if (!doc_.lists.empty())
    parts_.push_back(Part{"word/numbering.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml", Numbering(), {}, {}});
  parts_.push_back(Part{"docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
                        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">" +
                            (doc_.title.empty() ? std::string() : "<dc:title>" + Esc(doc_.title) + "</dc:title>") + "</cp:coreProperties>",
                        {}, {}});
  parts_.push_back(Part{"docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                        "<Application>Quillmere</Application></Properties>",
                        {}, {}});

  // Relationship parts, package relationships and content types.
  std::deque<Part> out;
  // Media parts and .rels files rely on these Default entries; every other part gets an Override
  // from its contentType.
  std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                      "<Default Extension=\"gif\" ContentType=\"image/gif\"/><Default Extension=\"bmp\" ContentType=\"image/bmp\"/>";
  for (const Part& p : parts_)
    if (!p.contentType.empty()) types += "<Override PartName=\"/" + p.name + "\" ContentType=\"" + p.contentType + "\"/>";
  types += "</Types>";
  out.push_back(Part{"[Content_Types].xml", "", types, {}, {}});
  out.push_back(Part{"_rels/.rels", "",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                     "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                     "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
                     "</Relationships>",
                     {}, {}});
  // Parts are moved into the result. Each part's relationships become a sibling part, so
  // "word/document.xml" gets "word/_rels/document.xml.rels". parts_ is left moved-from.
  for (Part& p : parts_) {
    std::vector<Rel> partRels = std::move(p.rels);
    std::string partName = p.name;
    out.push_back(std::move(p));
    if (partRels.empty()) continue;
    std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Rel& r : partRels)
      rels += "<Relationship Id=\"" + r.id + "\" Type=\"" + r.type + "\" Target=\"" + r.target + "\"" + (r.external ? " TargetMode=\"External\"" : "") + "/>";
    rels += "</Relationships>";
    size_t slash = partName.rfind('/');
    out.push_back(Part{partName.substr(0, slash + 1) + "_rels/" + partName.substr(slash + 1) + ".rels", "", rels, {}, {}});
  }
  return out;
}

// Deflate level of the XML parts. Measured on the main document of a 20 000-page reference
// (495 MB of XML): level 1 1.06 s CPU for 22.1 MB, level 3 1.09 s for 20.0 MB, level 6 (zlib's
// default) 2.38 s for 15.3 MB. Level 3 compresses as fast as level 1, a tenth smaller.
constexpr int kDeflateLevel = 3;

// Adds the parts to an open package; throws after discarding it when one cannot be added.
void AddParts(zip_t* za, const std::deque<Part>& parts) {
  // Each part comes either from its in-memory data or from its file. A source that zip_file_add
  // did not take over is freed here; the archive is discarded, so the caller must not touch it
  // after a throw.
  for (const Part& p : parts) {
    zip_source_t* s = p.file.empty() ? zip_source_buffer(za, p.data.data(), p.data.size(), 0)
                                     : zip_source_file(za, p.file.c_str(), 0, -1);
    zip_int64_t idx = s ? zip_file_add(za, p.name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
      if (s) zip_source_free(s);
      zip_discard(za);
      throw std::runtime_error("Cannot add " + p.name + " to the document package.");
    }
    // A fixed time (1 January 1980) keeps the package's bytes the same from run to run.
    zip_file_set_dostime(za, zip_uint64_t(idx), 0, (0 << 9) | (1 << 5) | 1, 0);
    // Pictures already compressed are stored as they are.
    auto ends = [&](const char* e) { return p.name.size() > strlen(e) && p.name.compare(p.name.size() - strlen(e), strlen(e), e) == 0; };
    // PNG, JPEG and GIF are stored; every other part, BMP included, is deflated at kDeflateLevel.
    bool stored = ends(".png") || ends(".jpeg") || ends(".gif");
    zip_set_file_compression(za, zip_uint64_t(idx), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : kDeflateLevel);
  }
}

// created selects the message: true means the file existed and writing failed; false means it
// could not be created.
std::runtime_error CannotWrite(const std::filesystem::path& file, bool created) {
  String name = FromUtf8(file.string());
  return std::runtime_error(ToUtf8(created ? Arg(Tr("Files", "Cannot write the document \"%1\": writing failed."), {name})
                                           : Arg(Tr("Files", "Cannot write the document \"%1\": the file cannot be created."), {name})));
}

// A file next to the output that holds the main document's XML while the package is made;
// removed whatever happens.
class TempFile {
 public:
  // mkstemp fills in the X's and creates the file exclusively, in the output's directory (or "."
  // for a bare name). If fdopen fails, the descriptor is closed and the file removed before
  // throwing.
  explicit TempFile(const std::filesystem::path& beside) {
    std::string pattern = (beside.parent_path().empty() ? std::filesystem::path(".") : beside.parent_path()).string() + "/.quillmere-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) throw CannotWrite(beside, false);
    path_ = name.data();
    file_ = fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      std::filesystem::remove(path_);
      throw CannotWrite(beside, false);
    }
  }
  // Runs on every exit, including throws from Build or AddParts, and ignores errors while
  // removing.
  ~TempFile() {
    if (file_) std::fclose(file_);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::FILE* File() const { return file_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

}  // namespace

// Builds the package in an in-memory libzip source. zip_source_keep adds a reference so the source
// outlives zip_close and can be read back afterwards; every error path frees it.
Bytes BuildDocx(const DocumentData& doc, const DocxOptions& options) {
  std::deque<Part> parts = Writer(doc, options).Build();
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) throw std::runtime_error("Cannot create the document package in memory.");
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!za) {
    zip_source_free(src);
    throw std::runtime_error("Cannot create the document package in memory.");
  }
  try {
    AddParts(za, parts);
  } catch (...) {
    zip_source_free(src);
    throw;
  }
  if (zip_close(za) < 0) {
    zip_discard(za);
    zip_source_free(src);
    throw std::runtime_error("Cannot write the document package.");
  }
  Bytes out;
  // The size comes from seeking to the end; a short read clears the result, and an empty result
  // throws.
  if (zip_source_open(src) == 0) {
    zip_source_seek(src, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    out.resize(size_t(std::max<zip_int64_t>(size, 0)));
    zip_int64_t got = out.empty() ? 0 : zip_source_read(src, out.data(), out.size());
    zip_source_close(src);
    if (got != zip_int64_t(out.size())) out.clear();
  }
  zip_source_free(src);
  if (out.empty()) throw std::runtime_error("Cannot read back the document package.");
  return out;
}

// Streams the main document into a temporary file and builds the package from it.
void WriteDocx(const DocumentData& doc, const std::filesystem::path& file, const DocxOptions& options) {
  // The main document streams into a file beside the output and is compressed from there; libzip
  // writes the package under a temporary name and renames it over the output only when complete.
  TempFile main(file);
  std::deque<Part> parts = Writer(doc, options).Build(main.File(), main.Path());
  // fflush writes the stdio buffer, and ferror also reports any failed fwrite from the Sink's
  // flushes.
  if (std::fflush(main.File()) != 0 || std::ferror(main.File())) throw CannotWrite(file, true);
  int zerr = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (!za) throw CannotWrite(file, false);
  // On failure AddParts discards the archive and throws; TempFile's destructor then removes the
  // temporary file.
  AddParts(za, parts);
  // libzip reads the temporary file during zip_close, which is why TempFile lives until the
  // function returns.
  if (zip_close(za) < 0) {
    zip_discard(za);
    throw CannotWrite(file, true);
  }
}

}  // namespace qm::word
