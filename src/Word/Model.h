#pragma once
// The word-processing engine's document model: plain data that the automation surface (Word.h)
// edits, the HTML import fills and the .docx writer (Docx.h) turns into WordprocessingML.
//
// How content is added
// --------------------
// A document holds stories (the body; the header and footer of each section). A story is a list
// of blocks; a block is a Paragraph, a Table or the table-of-contents block. A paragraph is a
// list of inline items (Run, BookmarkStart/BookmarkEnd, Field, Drawing) plus its ParaProps.
//
// * Units: every length is in points (double); colours are 0xRRGGBB in std::optional (empty =
//   automatic / inherit). Font sizes are points.
// * Text: Run::text is UTF-16. Inside it u'\t' is a tab, u'\v' a line break (<br>, Word's own
//   character for it) and u'\f' a page break; the writer keeps spaces as they are (so a <pre>
//   block only needs its text copied with its line breaks turned into u'\v'). Never put u'\r'
//   or u'\n' in a run: a new paragraph is a new Paragraph.
// * Unset optional properties inherit from the paragraph's style, then from Normal.
// * Links: set Run::link (and Drawing::link) to the same shared Link object for every item of
//   one hyperlink; adjacent items with the same Link become one hyperlink. Give linked runs the
//   character style "Hyperlink" (RunProps::styleId = u"Hyperlink") for the usual look.
// * Bookmarks: a BookmarkStart and a BookmarkEnd of the same name; they may lie in different
//   paragraphs (start before end). Names must pass IsValidBookmarkName and be unique.
// * Lists: add a ListDefinition with Document::AddList (returns its id), then give each item's
//   paragraph ParaProps::list = {id, level}. One definition per HTML list keeps each list's own
//   numbering and start value.
// * Tables: Table::columnWidths gives the grid (points); each Row holds Cells; a cell spanning
//   columns has gridSpan > 1; a cell spanning rows is written in its first row with
//   vMerge = Restart and as an (empty) cell with vMerge = Continue in each row below. A cell
//   holds blocks (paragraphs and nested tables) and must hold at least one paragraph (the writer
//   adds an empty one otherwise).
// * Pictures: Drawing with kind Picture. A picture from a file is linked (linkPath = the file in
//   the work folder, internal backslash form; linked = true) until BreakLink stores its bytes.
//   Fill pixelWidth/pixelHeight (ReadImageInfo in ImageInfo.h reads them) and width/height in
//   points (the picture's own size is pixels * 72 / 96). floating = true with wrap Left/Right
//   for a picture that floats to a side of the text; inline otherwise.
// * Positions (Range Start/End) count UTF-16 units of run text, 1 per drawing, 1 per field
//   (its result is not counted), 1 per paragraph mark and 1 per table-row end; bookmarks count
//   nothing. The table-of-contents block counts its result paragraphs.
// * Editing helpers at the bottom (InsertText, InsertParagraphMark, InsertBlocks, ...) keep those
//   counts right; use them rather than editing the vectors when a range is involved. A story
//   caches its length and bookmark names: after editing `blocks` directly, call
//   StoryChanged(story, 0) (it drops the caches). ParagraphsOverlapping and AtParagraphStart
//   look only near the position: prefer them to ListParagraphs on the long main document.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/Text.h"

namespace qm::word {

using Color = std::optional<uint32_t>;  // 0xRRGGBB; empty = automatic

// ---- Compact storage -------------------------------------------------------------------------

// Formatting recurs: a long document holds millions of runs and cells but a few hundred distinct
// sets of properties. Shared<T> weighs one pointer to the one immutable copy of its value
// (interned for the whole process, from any thread; equal values share a copy). Read through
// -> or *, change by assigning a new value or with Edit.
template <typename T>
class Shared {
 public:
  Shared() : p_(Default()) {}
  Shared(const T& v) : p_(Intern(v)) {}
  Shared& operator=(const T& v) {
    p_ = Intern(v);
    return *this;
  }
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_; }
  operator const T&() const { return *p_; }
  template <typename F>
  void Edit(F&& change) {
    T v = *p_;
    change(v);
    p_ = Intern(v);
  }
  bool operator==(const Shared& o) const { return p_ == o.p_; }

 private:
  static const T* Default() {
    static const T* d = Intern(T{});
    return d;
  }
  static const T* Intern(const T& v);  // defined for the property types in Model.cpp
  const T* p_;
};

// A value kept out of line (for what is large and rare, so that what holds it stays small);
// copies are deep.
template <typename T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  Box(T v) : p_(std::make_unique<T>(std::move(v))) {}
  Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& o) {
    p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  T* get() { return p_.get(); }
  const T* get() const { return p_.get(); }

 private:
  std::unique_ptr<T> p_;
};

// ---- Run (character) formatting ------------------------------------------------------------

enum class Underline { None, Single, Double, Dotted, Dashed, Wavy, Words };
enum class VerticalAlign { Baseline, Superscript, Subscript };

struct RunProps {
  String styleId;                  // character style ("" = none), e.g. u"Hyperlink"
  std::optional<bool> bold, italic, strike, doubleStrike, caps, smallCaps, hidden;
  std::optional<Underline> underline;
  std::optional<VerticalAlign> verticalAlign;
  String font;                     // Latin face ("" = inherit)
  String fontEastAsia;             // East Asian face slot ("" = inherit)
  std::optional<double> size;      // points
  Color color;
  Color shading;                   // background fill of the text (CSS background-color)
  String highlight;                // one of Word's highlight names ("yellow", ...); "" = none
  String lang;                     // e.g. u"en-US"
  String langEastAsia;             // e.g. u"zh-CN"
  std::optional<double> spacing;   // letter spacing, points

  bool operator==(const RunProps&) const = default;
  // Properties set in `over` replace ours.
  void Merge(const RunProps& over);
};

// ---- Paragraph formatting ------------------------------------------------------------------

enum class Alignment { Left = 0, Center = 1, Right = 2, Justify = 3 };
enum class BorderStyle { None, Single, Thick, Double, Dotted, Dashed, Groove, Ridge, Inset, Outset };

struct Border {
  BorderStyle style = BorderStyle::Single;
  double width = 0.5;   // points
  Color color;
  double space = 0;     // gap to the text, points
  bool operator==(const Border&) const = default;
};

struct Borders {
  std::optional<Border> top, left, bottom, right;
  std::optional<Border> insideH, insideV;  // tables only
  bool operator==(const Borders&) const = default;
  bool Any() const { return top || left || bottom || right || insideH || insideV; }
};

struct ListRef {
  int listId = 0;  // from Document::AddList
  int level = 0;   // 0..8
  bool operator==(const ListRef&) const = default;
};

struct TabStop {
  enum Kind { Left, Center, Right, Decimal } kind = Left;
  double position = 0;  // points from the left margin
  bool dotLeader = false;
  bool operator==(const TabStop&) const = default;
};

struct ParaProps {
  String styleId;                          // paragraph style ("" = Normal)
  std::optional<Alignment> alignment;
  std::optional<int> outlineLevel;         // direct override: 0..8 = level 1..9, 9 = body text
  std::optional<double> indentLeft, indentRight;
  std::optional<double> indentFirstLine;   // negative = hanging indent
  std::optional<double> spaceBefore, spaceAfter;
  std::optional<double> lineSpacing;       // multiple of single spacing (1.0, 1.5, ...)
  std::optional<double> lineSpacingExact;  // exact line height, points
  Borders borders;
  Color shading;
  std::optional<ListRef> list;
  std::vector<TabStop> tabs;
  bool keepNext = false, keepLines = false, pageBreakBefore = false;
  bool bidi = false;

  bool operator==(const ParaProps&) const = default;
};

template <>
const RunProps* Shared<RunProps>::Intern(const RunProps& v);
template <>
const ParaProps* Shared<ParaProps>::Intern(const ParaProps& v);
template <>
const Borders* Shared<Borders>::Intern(const Borders& v);

// ---- Inline items --------------------------------------------------------------------------

// A hyperlink target: a web address (address) and/or a bookmark in this document (subAddress).
struct Link {
  String address;
  String subAddress;
  String screenTip;
};
using LinkPtr = std::shared_ptr<const Link>;

struct Run {
  String text;
  Shared<RunProps> props;
  LinkPtr link;
};

struct BookmarkStart {
  String name;
};
struct BookmarkEnd {
  String name;
};

// A field kept with its code and its last result, e.g. code u"PAGE" or u"PAGEREF _Toc1 \\h".
struct Field {
  String code;
  String result;
  Shared<RunProps> props;
  LinkPtr link;
};

enum class DrawingKind { Picture, Line };
enum class Wrap { None, Left, Right };  // floating pictures: the side the picture stands on

struct Drawing {
  DrawingKind kind = DrawingKind::Picture;
  bool floating = false;          // false: inline shape; true: a shape anchored to its paragraph
  Wrap wrap = Wrap::None;
  double width = 0, height = 0;   // points, as shown
  bool lockAspectRatio = true;
  String altText;
  LinkPtr link;
  Shared<RunProps> props;

  // Pictures.
  String linkPath;                // the linked file (internal backslash form)
  bool linked = false;            // still a link to linkPath
  bool saveWithDocument = false;  // a linked picture also stored in the document
  Bytes data;                     // the stored picture
  String imageType;               // "png", "jpeg", "gif", "bmp" (from ReadImageInfo)
  int pixelWidth = 0, pixelHeight = 0;
  // The picture's own size in points (what a scale of 100 % means).
  double OwnWidth() const { return pixelWidth * 72.0 / 96.0; }
  double OwnHeight() const { return pixelHeight * 72.0 / 96.0; }

  // Lines (header rule): end points in points, relative to the page.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double lineWeight = 0.75;
  Color lineColor;
};

// Drawings are few and large: they are kept out of line (reach them with AsDrawing).
using Inline = std::variant<Run, BookmarkStart, BookmarkEnd, Field, Box<Drawing>>;
inline Drawing* AsDrawing(Inline& it) {
  auto* b = std::get_if<Box<Drawing>>(&it);
  return b ? b->get() : nullptr;
}
inline const Drawing* AsDrawing(const Inline& it) {
  auto* b = std::get_if<Box<Drawing>>(&it);
  return b ? b->get() : nullptr;
}

// ---- Blocks ----------------------------------------------------------------------------------

struct Section;
struct Block;

struct Paragraph {
  Shared<ParaProps> props;
  Shared<RunProps> markProps;     // formatting of the paragraph mark (new text typed at an empty
                                  // paragraph takes it)
  std::vector<Inline> items;
  // Set on the last paragraph of every section but the last: the paragraph mark is then that
  // section's break (next page), and the section's settings live here.
  std::shared_ptr<Section> sectionBreak;

  String Text() const;            // run text and field results, no paragraph mark
};

enum class VMerge { None, Restart, Continue };
enum class CellVAlign { Top, Center, Bottom };

struct Padding {
  std::optional<double> top, left, bottom, right;  // points
  bool operator==(const Padding&) const = default;
};
template <>
const Padding* Shared<Padding>::Intern(const Padding& v);

struct Cell {
  std::vector<Block> blocks;
  std::optional<double> width;    // points
  int gridSpan = 1;
  VMerge vMerge = VMerge::None;
  Shared<Borders> borders;
  Color shading;
  Shared<Padding> padding;
  std::optional<CellVAlign> vAlign;
  bool noWrap = false;
};

struct Row {
  std::vector<Cell> cells;
  std::optional<double> height;   // at least, points
  bool header = false;            // repeats on every page
  bool cantSplit = false;
};

struct Table {
  std::vector<Row> rows;
  std::vector<double> columnWidths;  // points; empty = equal columns over the text width
  std::optional<double> width;        // points
  std::optional<double> widthPercent; // of the text width, 0..100
  std::optional<Alignment> alignment;
  Borders borders;
  Color shading;
  Padding cellPadding;                // default for every cell
  std::optional<double> cellSpacing;  // points
  std::optional<double> indent;       // points
};

// Options of a table of contents (Word's TablesOfContents.Add arguments).
struct TocOptions {
  bool useHeadingStyles = true;
  int upperHeadingLevel = 1;
  int lowerHeadingLevel = 9;
  bool useFields = false;
  bool rightAlignPageNumbers = true;
  bool includePageNumbers = true;
  bool useHyperlinks = true;
  bool hidePageNumbersInWeb = true;
  bool useOutlineLevels = true;
  String AsFieldCode() const;  // e.g. TOC \o "1-3" \h \z \u
};

struct TocBlock {
  TocOptions options;
  std::vector<Paragraph> result;  // the entries as last updated
  // Set for another field over whole paragraphs (the index: INDEX ...); empty for a table of
  // contents, whose code comes from its options.
  String fieldCode;
  bool IsContents() const { return fieldCode.empty(); }
};

struct Block {
  std::variant<Paragraph, Box<Table>, TocBlock> v;  // tables out of line: paragraphs are many
  Block() : v(Paragraph{}) {}
  Block(Paragraph p) : v(std::move(p)) {}
  Block(Table t) : v(Box<Table>(std::move(t))) {}
  Block(TocBlock t) : v(std::move(t)) {}
  Paragraph* AsParagraph() { return std::get_if<Paragraph>(&v); }
  const Paragraph* AsParagraph() const { return std::get_if<Paragraph>(&v); }
  Table* AsTable() {
    auto* t = std::get_if<Box<Table>>(&v);
    return t ? t->get() : nullptr;
  }
  const Table* AsTable() const {
    auto* t = std::get_if<Box<Table>>(&v);
    return t ? t->get() : nullptr;
  }
  TocBlock* AsToc() { return std::get_if<TocBlock>(&v); }
  const TocBlock* AsToc() const { return std::get_if<TocBlock>(&v); }
};

// Runs once, then is dropped, before the content of the story it belongs to changes or goes
// away: a lazy copy of the story (the engine's clipboard) takes its own snapshot there. A story
// copied or moved does not take it along.
class StoryWatch {
 public:
  StoryWatch() = default;
  StoryWatch(const StoryWatch&) {}
  StoryWatch& operator=(const StoryWatch&) { return *this; }
  void Set(std::function<void()> fn) { fn_ = std::move(fn); }
  void Clear() { fn_ = nullptr; }
  void Fire() {
    if (!fn_) return;
    auto fn = std::move(fn_);
    fn_ = nullptr;
    fn();
  }

 private:
  std::function<void()> fn_;
};

// A story always ends with a paragraph (the final paragraph mark).
struct Story {
  std::vector<Block> blocks;
  // Bumped by EditStory, the door every change of the content goes through: the story's
  // length, its bookmark names, its sections and its shapes are cached by it.
  uint64_t version = 0;
  // Kept up to date by the editing helpers while cacheVersion == version.
  mutable uint64_t cacheVersion = UINT64_MAX;
  mutable long cachedLength = 0;
  mutable std::multiset<String> cachedBookmarks;  // names of bookmark starts
  StoryWatch watch;
  Story();  // one empty paragraph
  // A copy starts with caches of its own. Assigning is an edit (through EditStory): whatever
  // was cached for this story's address is dropped.
  Story(const Story& o);
  Story(Story&& o);
  Story& operator=(const Story& o);
  Story& operator=(Story&& o);
  ~Story() { watch.Fire(); }
};

// ---- Sections ----------------------------------------------------------------------------------

// Word's paper-size numbers (PageSetup.PaperSize).
enum PaperSizeNumber {
  wdPaper10x14 = 0, wdPaper11x17 = 1, wdPaperLetter = 2, wdPaperLetterSmall = 3, wdPaperLegal = 4,
  wdPaperExecutive = 5, wdPaperA3 = 6, wdPaperA4 = 7, wdPaperA4Small = 8, wdPaperA5 = 9,
  wdPaperB4 = 10, wdPaperB5 = 11, wdPaperTabloid = 23, wdPaperCustom = 41
};

struct PageSettings {
  int paperSize = wdPaperA4;
  double pageWidth = 595.3, pageHeight = 841.9;  // points (A4)
  double topMargin = 72, bottomMargin = 72, leftMargin = 90, rightMargin = 90;
  double headerDistance = 42.55, footerDistance = 49.6;
  double TextWidth() const { return pageWidth - leftMargin - rightMargin; }
};

struct HeaderFooterStory {
  bool linkToPrevious = true;  // false: this section has its own (story); true: the previous one's
  Story story;
};

struct Section {
  PageSettings page;
  HeaderFooterStory header, footer;  // primary (odd and even pages alike)
  bool restartNumbering = false;
  int startingNumber = 1;
};

// ---- Styles and lists ----------------------------------------------------------------------

enum class StyleType { Paragraph, Character };

struct Style {
  String id;          // "Normal", "Heading1", "TOC1", "Hyperlink", ...
  String name;        // "Normal", "heading 1", "toc 1", "Hyperlink" (Word's built-in names)
  StyleType type = StyleType::Paragraph;
  String basedOn;     // id
  String next;        // id of the style of the paragraph that follows
  std::optional<int> outlineLevel;  // 0..8 for headings
  ParaProps para;
  RunProps run;
  int builtinNumber = 0;  // Word's style number (-1 Normal, -2 .. -10 headings ...), 0 = none
};

enum class NumberFormat { Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman, Bullet, None };

struct ListLevel {
  NumberFormat format = NumberFormat::Decimal;
  String text;           // e.g. u"%1." ; for bullets the bullet character
  int start = 1;
  double indentLeft = 36;  // points; the number hangs in front of it
  double hanging = 18;
  String font;           // for bullets, e.g. u"Symbol"; "" = the text's
};

struct ListDefinition {
  std::vector<ListLevel> levels;  // up to 9; missing levels get defaults
  // Nine levels of numbers (%1. / %1.%2. ...) or bullets, with the usual indents.
  static ListDefinition Numbered(NumberFormat format = NumberFormat::Decimal, int start = 1);
  static ListDefinition Bulleted();
};

// Content moved between documents by Copy and Paste (the engine's own clipboard): blocks with
// the list definitions they refer to (ids as in `lists`, id = index + 1) and the styles they use.
struct Fragment {
  std::vector<Block> blocks;
  std::vector<ListDefinition> lists;
  std::vector<Style> styles;
};

// ---- Document data -------------------------------------------------------------------------

// A section of the body and the paragraph position where it ends (see ListSections).
struct SectionRef {
  Section* section;
  long end;
};

struct DocumentData {
  Story body;
  Section lastSection;             // the settings of the body's last section
  std::vector<Style> styles;       // Normal, Heading 1..9, TOC 1..9, Hyperlink, then others
  std::vector<ListDefinition> lists;  // id = index + 1
  String title;                    // document property
  String fileRoot;                 // when set, pictures are read only from files below this
                                   // folder (internal backslash form)
  bool updateFieldsOnOpen = false; // ask the reader to refresh fields (the table of contents)
  // ListSections' answer for one version of the body (never copied: it points into this data).
  struct SectionsCache {
    uint64_t version = UINT64_MAX;
    std::vector<SectionRef> list;
    SectionsCache() = default;
    SectionsCache(const SectionsCache&) {}
    SectionsCache& operator=(const SectionsCache&) {
      version = UINT64_MAX;
      list.clear();
      return *this;
    }
  };
  mutable SectionsCache sections;

  DocumentData();  // the built-in styles and one empty paragraph
  const Style* FindStyle(const String& idOrName) const;
  Style* FindStyle(const String& idOrName);
  const Style* FindStyleByNumber(int builtinNumber) const;
  int AddList(ListDefinition def);  // returns the list id
};

// The name Word shows for a style ("Heading 1" for the built-in "heading 1").
String StyleDisplayName(const Style& s);

// Bookmark names Word accepts: 1..40 characters, a letter (or "_" for hidden ones) first, then
// letters, digits and "_".
bool IsValidBookmarkName(const String& name);

// Effective formatting of a paragraph and of a run inside it (style chain resolved).
ParaProps EffectiveParaProps(const DocumentData& doc, const ParaProps& direct);
RunProps EffectiveRunProps(const DocumentData& doc, const ParaProps& para, const RunProps& direct);
// Outline level of a paragraph: 0..8, or 9 for body text.
int EffectiveOutlineLevel(const DocumentData& doc, const Paragraph& p);

// ---- Positions and editing ---------------------------------------------------------------------

// Lengths in positions (see the note at the top).
long ItemLength(const Inline& item);
long ParagraphLength(const Paragraph& p);  // items + the mark
long BlockLength(const Block& b);
long StoryLength(const Story& s);

// Every paragraph of a story in document order, tables and the table-of-contents block included,
// with the position of its first character.
struct ParagraphRef {
  Paragraph* paragraph;
  long start;
  int depth;             // 0 = at the top of the story, 1.. = inside that many tables
  bool inToc;            // a paragraph of a table-of-contents result
};
std::vector<ParagraphRef> ListParagraphs(Story& s);
// Only the paragraphs that [start, end) touches (a collapsed range: the one holding it), found
// from the nearer end of the story: cheap for the end of a long document.
std::vector<ParagraphRef> ParagraphsOverlapping(Story& s, long start, long end);
// True when pos is the first position of a paragraph.
bool AtParagraphStart(Story& s, long pos);
// The door every change of a story's content goes through (the editing helpers below use it;
// code that edits `blocks` itself must too): lets a lazy copy of the story take its snapshot
// first, runs `edit`, then records the change so that what is cached by the story's version
// stays right. `edit` returns the positions it added (negative: removed) when it kept the cached
// bookmark names right, or std::nullopt to have the caches rebuilt on their next use.
void StoryWillChange(Story& s);
void StoryChanged(Story& s, std::optional<long> delta);
template <typename Edit>
long EditStory(Story& s, Edit&& edit) {
  StoryWillChange(s);
  const std::optional<long> delta = edit();
  StoryChanged(s, delta);
  return delta.value_or(0);
}
// Whether a bookmark of that name starts in the story (cached).
bool StoryHasBookmark(const Story& s, const String& name);

// Inserts text at a position (clamped to before the final paragraph mark). u'\r' in text starts a
// new paragraph. New text takes the formatting of the text before it in the same paragraph (of
// the paragraph mark when there is none). Returns the number of positions inserted.
long InsertText(DocumentData& doc, Story& s, long pos, const String& text);
// Splits the paragraph at pos: the part before gets a new paragraph mark (with the paragraph's
// formatting); returns 1.
long InsertParagraphMark(Story& s, long pos);
// Inserts a section break (next page) at pos; the new section before it copies the settings of
// the section it splits (headers and footers linked). Body only; not inside tables. Returns 1.
long InsertSectionBreak(DocumentData& doc, long pos);
// Inserts whole blocks at pos: at the start of a paragraph they go before it; elsewhere the
// paragraph is split there first. Returns the number of positions inserted.
long InsertBlocks(Story& s, long pos, std::vector<Block> blocks);
// Inserts one inline item (a drawing, a field, a bookmark marker) at pos; returns its length.
long InsertInline(DocumentData& doc, Story& s, long pos, Inline item);

// Visits the runs, fields and drawings that lie (even in part) inside [start, end), splitting
// runs at the edges so the visitor sees only what is inside; `marks` also visits the paragraph
// marks inside the range (as the mark's RunProps).
void ForEachRunProps(Story& s, long start, long end, bool marks, const std::function<void(RunProps&)>& fn);
// Visits the runs, fields and drawings inside [start, end) (runs split at the edges).
void ForEachInline(Story& s, long start, long end, const std::function<void(Inline&)>& fn);
// Removes the runs, fields and drawings inside [start, end), which must lie in one paragraph;
// returns the number of positions removed.
long DeleteText(Story& s, long start, long end);
// The paragraphs that [start, end) touches (a collapsed range: the paragraph holding it).
std::vector<Paragraph*> ParagraphsIn(Story& s, long start, long end);

// Sections in body order with the paragraph position where each ends (its break, or the story's
// end for the last). Worked out once per version of the body; valid until the body changes.
const std::vector<SectionRef>& ListSections(DocumentData& doc);

}  // namespace qm::word
