#pragma once
// Style sheets for the HTML import: parsing of sheets and declaration blocks, selectors, and
// the value types (lengths, colours) the importer computes with. Text here is UTF-8, as the
// parsed page is.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::css {

// ---- Values ---------------------------------------------------------------------------------

enum class Unit { None, Px, Pt, Em, Ex, Rem, Percent, In, Cm, Mm, Pc, Auto };

struct Length {
  double value = 0;
  Unit unit = Unit::None;
  bool IsAuto() const { return unit == Unit::Auto; }
  bool IsPercent() const { return unit == Unit::Percent; }
  bool operator==(const Length&) const = default;
};

// A CSS length ("12px", "1.5em", "0", "50%", "auto"). A bare number is taken as pixels only
// when allowBareNumber is set (HTML attributes and quirks-mode pages write them that way).
std::optional<Length> ParseLength(std::string_view text, bool allowBareNumber = true);

// Points for a length: em/ex/% relative to fontSizePt (or to percentBase when given).
double ToPoints(const Length& l, double fontSizePt, double percentBase = -1);

struct Color {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Color&) const = default;
  std::string Hex() const;  // "RRGGBB"
};
// "#rgb", "#rrggbb", "rgb(...)", "rgba(...)" (opaque enough), the named colours; for HTML
// attributes also bare hex digits ("ff0000"). "transparent" and anything unknown give nothing.
std::optional<Color> ParseColor(std::string_view text);

// Splits a value on top-level whitespace (quotes and parentheses kept together).
std::vector<std::string> SplitValue(std::string_view value);
// Equal ignoring ASCII letter case (CSS keywords, names and ids in quirks mode).
bool IEquals(std::string_view a, std::string_view b);
// Splits on top-level commas, trimming each piece.
std::vector<std::string> SplitCommas(std::string_view value);

std::string ToLowerAscii(std::string_view s);
std::string_view Trim(std::string_view s);

// ---- Selectors ------------------------------------------------------------------------------

struct AttributeCondition {
  std::string name;   // lower case
  char op = 0;        // 0 present, '=' equals, '~' word, '|' dash, '^' prefix, '$' suffix, '*' contains
  std::string value;
};

// One compound selector: tag, id, classes, attributes and pseudo-classes that must all hold.
struct Compound {
  std::string tag;  // lower case; empty = any
  std::vector<std::string> ids;
  std::vector<std::string> classes;
  std::vector<AttributeCondition> attributes;
  bool firstChild = false;
  bool lastChild = false;
  bool link = false;   // :link / :visited / :any-link: an element with href
  bool never = false;  // a dynamic state (:hover...) or a pseudo-class we cannot judge
};

enum class Combinator { Descendant, Child, Adjacent, Sibling };

struct Selector {
  // Right-most compound last; combinators[i] joins compounds[i] and compounds[i + 1].
  std::vector<Compound> compounds;
  std::vector<Combinator> combinators;
  uint32_t specificity = 0;  // ids << 16 | classes << 8 | tags
};

// Parses one selector (no commas). Nothing for a selector we do not understand, or one
// naming a pseudo-element (::before... bring generated text we do not render).
std::optional<Selector> ParseSelector(std::string_view text);

// ---- Declarations and sheets ----------------------------------------------------------------

struct Declaration {
  std::string property;  // lower case longhand
  std::string value;     // trimmed, as written
  bool important = false;
};

// Parses "a: b; c: d !important" and expands the shorthands we read (margin, padding,
// border and its sides, font, background, list-style) into longhands.
std::vector<Declaration> ParseDeclarations(std::string_view block);
// Expands one property (shorthand or longhand) onto out.
void ExpandDeclaration(const std::string& property, const std::string& value, bool important,
                       std::vector<Declaration>& out);

struct Rule {
  Selector selector;  // one per rule: a comma group becomes several rules
  std::vector<Declaration> declarations;
};

struct StyleSheet {
  std::vector<Rule> rules;
  std::vector<std::string> imports;  // @import targets, as written, in order
};

// Parses a whole sheet. Rules under @media apply when the media list names screen or all;
// other at-rules are skipped. HTML comment markers around <style> content are ignored.
StyleSheet ParseStyleSheet(std::string_view text);

}  // namespace qm::css
