#pragma once
// The cascade for the HTML import: which declarations reach an element of a parsed page
// (user-agent sheet, presentational attributes, author sheets, style attributes) and the
// computed values the importer reads. Elements are gumbo nodes.
#include <gumbo.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Word/Css.h"

namespace qm::css {

// Lower-case tag name of an element ("p", "font", or the written name of an unknown tag).
std::string TagName(const GumboNode* el);
// Attribute value, or nullptr when absent.
const char* Attr(const GumboNode* el, const char* name);
// Parent element, or nullptr at the root.
const GumboNode* ParentElement(const GumboNode* el);

enum class Display {
  Inline, Block, ListItem, InlineBlock, Table, TableRowGroup, TableRow, TableCell,
  TableCaption, TableColumn, TableColumnGroup, None
};
enum class WhiteSpace { Normal, Pre, NoWrap, PreWrap, PreLine };
enum class TextAlign { Left, Center, Right, Justify };
enum class VerticalAlign { Baseline, Sub, Super, Top, Middle, Bottom };
enum class TextTransform { None, Upper, Lower, Capitalize };
enum class Float { None, Left, Right };

struct BorderSide {
  double widthPt = 0;   // 0 when there is no visible border
  std::string style;    // "solid", "dotted"...; empty = none
  Color color;
  bool Visible() const { return widthPt > 0 && !style.empty(); }
};

struct ComputedStyle {
  Display display = Display::Inline;
  // Inherited.
  std::string fontFamily = "Times New Roman";
  double fontSizePt = 12;
  bool bold = false;
  bool italic = false;
  bool smallCaps = false;
  Color color{0, 0, 0};
  TextAlign textAlign = TextAlign::Left;
  WhiteSpace whiteSpace = WhiteSpace::Normal;
  std::string listStyleType = "disc";
  TextTransform textTransform = TextTransform::None;
  bool hidden = false;  // visibility: hidden
  double textIndentPt = 0;
  double lineHeight = 0;    // multiple of the font size (a number); 0 = normal or absolute
  double lineHeightPt = 0;  // an absolute line height (lengths, em and %), points
  // Carried down to the text inside, as a browser draws them.
  bool underline = false;
  bool strike = false;
  bool centerBlocks = false;     // align=center / <center>: tables inside are centred too
  bool sizeFromKeyword = true;   // the size comes from a keyword (the monospace rule below)
  bool monoScaled = false;       // already shrunk for the generic monospace font
  // Not inherited.
  VerticalAlign verticalAlign = VerticalAlign::Baseline;
  std::optional<Color> background;
  Length marginTop, marginRight, marginBottom, marginLeft;  // in points once computed
  double paddingTop = 0, paddingRight = 0, paddingBottom = 0, paddingLeft = 0;  // points
  BorderSide borderTop, borderRight, borderBottom, borderLeft;
  Length width{0, Unit::Auto}, height{0, Unit::Auto};
  Float floatSide = Float::None;
  bool marginLeftAuto = false, marginRightAuto = false;
};

// The computed values of an element's box model are resolved to points except the margins,
// whose "auto" matters (centred tables) and whose percentages need the container's width.

struct MatchOptions {
  bool quirks = false;
  // Whether an element counts as a link for :link (default: an <a> with an href).
  std::function<bool(const GumboNode*)> isLink;
};

class StyleEngine {
 public:
  // quirks: the page has no standards-mode doctype (classes and ids then match in any
  // letter case, and tables reset inherited font sizes, as browsers do).
  explicit StyleEngine(bool quirks);
  ~StyleEngine();
  StyleEngine(const StyleEngine&) = delete;
  StyleEngine& operator=(const StyleEngine&) = delete;

  // Author sheets in document order (linked sheets and <style> blocks).
  void AddAuthorSheet(const StyleSheet& sheet);

  // The element's computed style, given its parent's (nullptr for the root).
  ComputedStyle Compute(const GumboNode* el, const ComputedStyle* parent) const;

  bool Quirks() const { return match_.quirks; }
  // Links the page keeps; others are plain text and lose the link look.
  void SetLinkTest(std::function<bool(const GumboNode*)> isLink) { match_.isLink = std::move(isLink); }

 private:
  struct IndexedRule {
    const Selector* selector;
    const std::vector<Declaration>* declarations;
    int origin;  // 0 user agent, 2 author
    int order;
  };
  void Index(const StyleSheet& sheet, int origin);
  void Collect(const GumboNode* el, std::vector<IndexedRule>& out) const;

  MatchOptions match_;
  std::vector<std::unique_ptr<StyleSheet>> sheets_;
  std::unordered_map<std::string, std::vector<IndexedRule>> byId_, byClass_, byTag_;
  std::vector<IndexedRule> universal_;
  int order_ = 0;
};

bool Matches(const Selector& s, const GumboNode* el, const MatchOptions& options);

// The declarations that a presentational attribute of an element stands for.
void PresentationalHints(const GumboNode* el, std::vector<Declaration>& out);

// Maps a CSS font-family list to the font a document names: the first family, generic
// families replaced by concrete ones.
std::string FirstFontFamily(const std::string& value);

}  // namespace qm::css
