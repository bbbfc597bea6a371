#pragma once
// The cascade for the HTML import: which declarations reach an element of a parsed page
// (user-agent sheet, presentational attributes, author sheets, style attributes) and the
// computed values the importer reads. Elements are gumbo nodes.
#include <gumbo.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Word/Css.h"
#include "platform/Text.h"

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
  bool operator==(const BorderSide&) const = default;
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
  bool operator==(const ComputedStyle&) const = default;
};

// The computed values of an element's box model are resolved to points except the margins,
// whose "auto" matters (centred tables) and whose percentages need the container's width.

struct MatchOptions {
  bool quirks = false;
  // Whether an element counts as a link for :link (default: an <a> with an href).
  std::function<bool(const GumboNode*)> isLink;
};

// What one page's cascade remembers about its own elements: which signature each element has
// (see StyleEngine) and the styles that could not be shared.
struct PageStyles {
  // Links the page keeps; others are plain text and lose the link look.
  std::function<bool(const GumboNode*)> isLink;
  std::unordered_map<const GumboNode*, uint32_t> signatures;
  std::deque<ComputedStyle> own;
};

// The cascade of one set of sheets. An engine is shared by every page that links the same
// sheets (see StyleCache) and may be used from several threads at once: computed styles are
// remembered per element signature (its tag, the attributes that rules and presentational
// hints read, whether it is a kept link, its parent's signature) and parent style, which makes
// the result a pure function of the key. Rules that look at siblings (+, ~, :first-child,
// :last-child) make a signature unsafe; with such a sheet nothing is shared.
class StyleEngine {
 public:
  // quirks: the page has no standards-mode doctype (classes and ids then match in any
  // letter case, and tables reset inherited font sizes, as browsers do).
  explicit StyleEngine(bool quirks);
  ~StyleEngine();
  StyleEngine(const StyleEngine&) = delete;
  StyleEngine& operator=(const StyleEngine&) = delete;

  // Author sheets in document order (linked sheets and <style> blocks); before any Compute.
  void AddAuthorSheet(std::shared_ptr<const StyleSheet> sheet);

  // The element's computed style, given its parent's (nullptr for the root). The reference
  // stays valid as long as the engine and the page do.
  const ComputedStyle& Compute(const GumboNode* el, const ComputedStyle* parent, PageStyles& page) const;
  // The same, worked out afresh (nothing remembered).
  ComputedStyle ComputeFresh(const GumboNode* el, const ComputedStyle* parent, const PageStyles& page) const;

  bool Quirks() const { return quirks_; }

 private:
  struct IndexedRule {
    const Selector* selector;
    const std::vector<Declaration>* declarations;
    int origin;  // 0 user agent, 2 author
    int order;
  };
  void Index(const StyleSheet& sheet, int origin);
  void Collect(const GumboNode* el, const MatchOptions& match, std::vector<IndexedRule>& out) const;
  uint32_t SignatureOf(const GumboNode* el, PageStyles& page) const;  // under mutex_

  bool quirks_;
  std::vector<std::shared_ptr<const StyleSheet>> sheets_;
  std::unordered_map<std::string, std::vector<IndexedRule>> byId_, byClass_, byTag_;
  std::vector<IndexedRule> universal_;
  int order_ = 0;
  // What the signature must hold: ids and attributes that some selector names.
  std::unordered_set<std::string> selectorIds_;
  std::vector<std::string> selectorAttributes_;
  bool siblingRules_ = false;

  struct MemoKey {
    uint32_t signature;
    const ComputedStyle* parent;
    bool operator==(const MemoKey&) const = default;
  };
  struct MemoHash {
    size_t operator()(const MemoKey& k) const {
      return std::hash<uint64_t>()((uint64_t(k.signature) << 32) ^ uint64_t(reinterpret_cast<uintptr_t>(k.parent)));
    }
  };
  mutable std::mutex mutex_;
  mutable std::unordered_map<std::string, uint32_t> signatures_;
  mutable std::unordered_map<MemoKey, std::unique_ptr<ComputedStyle>, MemoHash> memo_;
  mutable std::unordered_set<const ComputedStyle*> shared_;  // the styles memo_ holds
};

// Sheets and engines of one conversion, shared by its pages (and threads). A sheet file is
// read and parsed once (again only when its size or time changes); a <style> block once per
// distinct text; the pages that bring the same sheets share one engine, and with it the
// styles it has worked out.
class StyleCache {
 public:
  // The parsed sheet of a file; nullptr when it cannot be read.
  std::shared_ptr<const StyleSheet> SheetFile(const String& file);
  std::shared_ptr<const StyleSheet> SheetText(const std::string& css);
  std::shared_ptr<const StyleEngine> Engine(bool quirks, const std::vector<std::shared_ptr<const StyleSheet>>& sheets);

 private:
  struct FileEntry {
    int64_t size = -1;
    int64_t mtime = 0;
    std::shared_ptr<const StyleSheet> sheet;
  };
  std::mutex mutex_;
  std::unordered_map<String, FileEntry> files_;
  std::unordered_map<std::string, std::shared_ptr<const StyleSheet>> texts_;
  std::map<std::pair<bool, std::vector<const StyleSheet*>>, std::shared_ptr<const StyleEngine>> engines_;
};

bool Matches(const Selector& s, const GumboNode* el, const MatchOptions& options);

// The declarations that a presentational attribute of an element stands for.
void PresentationalHints(const GumboNode* el, std::vector<Declaration>& out);

// Maps a CSS font-family list to the font a document names: the first family, generic
// families replaced by concrete ones.
std::string FirstFontFamily(const std::string& value);

}  // namespace qm::css
