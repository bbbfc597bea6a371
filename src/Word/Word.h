#pragma once
// The word-processing engine's automation surface: the members of Word's object model that the
// conversion job drives, with Word's meanings and constants. Objects other than Application,
// Document and Range are light handles onto a document; they stay valid while it is open.
// A value Word would refuse raises WordError with a message in Word's manner.
//
// Defined apart from the rest (the HTML import's files): Documents::Open, Document::GoTo,
// Range::GoTo, Range::Expand, Range::Copy and Range::Paste.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Word/Model.h"

namespace qm::css {
class StyleCache;
}

namespace qm::word {

class WordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Constants (Word's numbers) -------------------------------------------------------------
constexpr int wdCollapseEnd = 0, wdCollapseStart = 1;
constexpr int wdLineBreak = 6, wdPageBreak = 7, wdSectionBreakNextPage = 2;
constexpr int wdStyleNormal = -1, wdStyleHeading1 = -2, wdStyleHeading9 = -10;
constexpr int wdStyleTOC1 = -20, wdStyleTOC9 = -28, wdStyleHyperlink = -86;
constexpr int wdStyleDefaultParagraphFont = -66;
constexpr int wdAlignParagraphLeft = 0, wdAlignParagraphCenter = 1, wdAlignParagraphRight = 2,
              wdAlignParagraphJustify = 3;
constexpr int wdOpenFormatAuto = 0, wdOpenFormatWebPages = 7;
constexpr int wdGoToHeading = 11, wdGoToFirst = 1, wdGoToNext = 2, wdGoToLast = -1,
              wdGoToPrevious = 3;
constexpr int wdCharacter = 1, wdWord = 2, wdParagraph = 4, wdStory = 6;
constexpr int wdOutlineLevel1 = 1, wdOutlineLevel9 = 9, wdOutlineLevelBodyText = 10;
constexpr int wdInlineShapePicture = 3, wdInlineShapeLinkedPicture = 4;
constexpr int msoLine = 9, msoLinkedPicture = 11, msoPicture = 13;
constexpr int wdBrowserVersionMicrosoftInternetExplorer6 = 4;
constexpr int wdAlignPageNumberLeft = 0, wdAlignPageNumberCenter = 1, wdAlignPageNumberRight = 2;
constexpr int wdHeaderFooterPrimary = 1;
constexpr int wdFormatDocument97 = 0, wdFormatXMLDocument = 12, wdFormatDocumentDefault = 16;
constexpr int wdDoNotSaveChanges = 0;
constexpr int wdColorAutomatic = -16777216;  // Font.Color: otherwise 0x00BBGGRR
constexpr int wdUndefined = 9999999;         // a property that differs across the range

class Application;
class Document;
class Range;

// ---- Formatting proxies ----------------------------------------------------------------------

// The font of a range (reads the first character's, writes every character's and the
// paragraph marks inside) or of a style.
class Font {
 public:
  double Size() const;
  void SetSize(double points);
  String Name() const;
  void SetName(const String& face);
  int Color() const;  // Word's colour number (0x00BBGGRR, or wdColorAutomatic)
  void SetColor(int wdColor);
  bool Bold() const;
  void SetBold(bool on);
  bool Italic() const;
  void SetItalic(bool on);

 private:
  friend class Range;
  friend class StyleRef;
  Font(Document* d, Story* s, long start, long end) : doc_(d), story_(s), start_(start), end_(end) {}
  Font(Document* d, String styleId) : doc_(d), styleId_(std::move(styleId)) {}
  RunProps Read() const;
  void Write(const std::function<void(RunProps&)>& fn);
  Document* doc_;
  Story* story_ = nullptr;
  long start_ = 0, end_ = 0;
  String styleId_;
};

// The paragraph formatting of a range's paragraphs or of a style.
class ParagraphFormat {
 public:
  int Alignment() const;  // wdAlignParagraph*
  void SetAlignment(int wdAlign);
  int OutlineLevel() const;  // 1..9, or wdOutlineLevelBodyText
  void SetOutlineLevel(int level);
  String Style() const;  // the paragraph style's name (first paragraph)
  void SetStyle(int wdStyleNumber);
  void SetStyle(const String& name);

 private:
  friend class Range;
  friend class StyleRef;
  friend class ParagraphRefH;
  ParagraphFormat(Document* d, Story* s, long start, long end)
      : doc_(d), story_(s), start_(start), end_(end) {}
  ParagraphFormat(Document* d, String styleId) : doc_(d), styleId_(std::move(styleId)) {}
  Document* doc_;
  Story* story_ = nullptr;
  long start_ = 0, end_ = 0;
  String styleId_;
};

// ---- Range -------------------------------------------------------------------------------------

class Paragraphs;

// A span of a story, [Start, End). Text inserted through a range extends it; a collapsed range
// (Start == End) is an insertion point. A range does not follow edits made through other ranges.
class Range {
 public:
  Range(Document* doc, Story* story, long start, long end);

  long Start() const { return start_; }
  long End() const { return end_; }
  void SetRange(long start, long end);
  String Text() const;  // paragraph marks as u'\r'
  Document& Parent() const { return *doc_; }
  Story& StoryRef() const { return *story_; }

  void Collapse(int direction = wdCollapseStart);
  void InsertAfter(const String& text);
  void InsertBefore(const String& text);
  void InsertParagraphAfter();
  // wdSectionBreakNextPage (body only), wdPageBreak or wdLineBreak, at a collapsed range; the
  // range then spans the break.
  void InsertBreak(int type = wdPageBreak);

  String Style() const;  // the first paragraph's style name
  void SetStyle(int wdStyleNumber);
  void SetStyle(const String& name);

  qm::word::Font Font() const;
  qm::word::ParagraphFormat ParagraphFormat() const;
  qm::word::Paragraphs Paragraphs() const;

  // Defined with the HTML import.
  Range GoTo(int what, int which, int count = 1, const String& name = String());
  int Expand(int unit);
  void Copy() const;
  void Paste();

 private:
  Document* doc_;
  Story* story_;
  long start_, end_;
};

// One paragraph of a range's Paragraphs.
class ParagraphRefH {
 public:
  qm::word::Range Range() const;
  int OutlineLevel() const;
  void SetOutlineLevel(int level);
  int Alignment() const;
  void SetAlignment(int wdAlign);
  String Style() const;
  void SetStyle(int wdStyleNumber);
  void SetStyle(const String& name);
  qm::word::ParagraphFormat Format() const;

 private:
  friend class Paragraphs;
  ParagraphRefH(Document* d, Story* s, long start, long end) : doc_(d), story_(s), start_(start), end_(end) {}
  Document* doc_;
  Story* story_;
  long start_, end_;
};

class Paragraphs {
 public:
  int Count() const { return int(spans_.size()); }
  ParagraphRefH Item(int index) const;  // 1-based
  ParagraphRefH First() const { return Item(1); }
  ParagraphRefH Last() const { return Item(Count()); }
  void SetAlignment(int wdAlign);

 private:
  friend class Range;
  Document* doc_ = nullptr;
  Story* story_ = nullptr;
  std::vector<std::pair<long, long>> spans_;
};

// ---- Document collections ----------------------------------------------------------------------

class PageSetup {
 public:
  int PaperSize() const;
  void SetPaperSize(int wdPaper);
  double PageWidth() const;
  void SetPageWidth(double points);
  double PageHeight() const;
  void SetPageHeight(double points);
  double TopMargin() const;
  void SetTopMargin(double points);
  double BottomMargin() const;
  void SetBottomMargin(double points);
  double LeftMargin() const;
  void SetLeftMargin(double points);
  double RightMargin() const;
  void SetRightMargin(double points);

 private:
  friend class Document;
  explicit PageSetup(Document* d) : doc_(d) {}
  std::vector<PageSettings*> Targets() const;  // every section (set-up applies to all)
  void Apply(const std::function<void(PageSettings&)>& change) const;
  void SetSide(double PageSettings::*side, const char* what, double points);
  void SetMargin(double PageSettings::*margin, const char* what, double points);
  Document* doc_;
};

class WebOptions {
 public:
  bool AllowPNG() const;
  void SetAllowPNG(bool on);
  int TargetBrowser() const;
  void SetTargetBrowser(int version);

 private:
  friend class Document;
  explicit WebOptions(Document* d) : doc_(d) {}
  Document* doc_;
};

class Bookmark {
 public:
  String Name() const { return name_; }
  qm::word::Range Range() const;

 private:
  friend class Bookmarks;
  Bookmark(Document* d, String name) : doc_(d), name_(std::move(name)) {}
  Document* doc_;
  String name_;
  std::pair<long, long> known_{0, 0};
  uint64_t knownVersion_ = UINT64_MAX;
};

class Bookmarks {
 public:
  bool ShowHidden() const;
  void SetShowHidden(bool on);
  // Adds a bookmark over the range; a bookmark of that name that already exists moves there.
  Bookmark Add(const String& name, const Range& range);
  bool Exists(const String& name) const;
  int Count() const;  // hidden ones ("_" names) only when ShowHidden
  Bookmark Item(int index) const;  // 1-based, in order of position
  Bookmark Item(const String& name) const;

 private:
  friend class Document;
  explicit Bookmarks(Document* d) : doc_(d) {}
  std::vector<String> Names() const;
  Document* doc_;
};

class TableOfContents {
 public:
  qm::word::Range Range() const;
  // Rebuilds the entries from the document's headings: one per paragraph of outline level
  // upper..lower with text, a link to a hidden bookmark on the heading, and the page number
  // left for the reader to compute.
  void Update();
  TocOptions Options() const;

 private:
  friend class TablesOfContents;
  TableOfContents(Document* d, int index) : doc_(d), index_(index) {}
  TocBlock* Find(long* start) const;
  Document* doc_;
  int index_;  // 1-based among the body's tables of contents
};

class TablesOfContents {
 public:
  TableOfContents Add(const Range& range, const TocOptions& options);
  int Count() const;
  TableOfContents Item(int index) const;  // 1-based

 private:
  friend class Document;
  explicit TablesOfContents(Document* d) : doc_(d) {}
  Document* doc_;
};

class Hyperlink {
 public:
  qm::word::Range Range() const { return range_; }
  String Address() const { return link_->address; }
  String SubAddress() const { return link_->subAddress; }

 private:
  friend class Hyperlinks;
  Hyperlink(qm::word::Range r, LinkPtr l) : range_(r), link_(std::move(l)) {}
  qm::word::Range range_;
  LinkPtr link_;
};

class Hyperlinks {
 public:
  // Makes the anchor a link to a web address and/or a bookmark (subAddress). A textToDisplay
  // replaces the anchor's text (a collapsed anchor gets it inserted).
  Hyperlink Add(const Range& anchor, const String& address, const String& subAddress = String(),
                const String& screenTip = String(), const String& textToDisplay = String());
  int Count() const;

 private:
  friend class Document;
  explicit Hyperlinks(Document* d) : doc_(d) {}
  Document* doc_;
};

// ---- Shapes ----------------------------------------------------------------------------------

class Shape;

class LinkFormat {
 public:
  bool SavePictureWithDocument() const;
  void SetSavePictureWithDocument(bool on);
  String SourceFullName() const;
  // Reads the linked file into the document; the picture no longer depends on it.
  void BreakLink();

 private:
  friend class Shape;
  LinkFormat(const Shape* s) : shape_(s) {}
  const Shape* shape_;
};

// An inline shape (Document.InlineShapes) or a floating one (Document.Shapes, HeaderFooter.Shapes).
class Shape {
 public:
  int Type() const;  // inline: wdInlineShapePicture / wdInlineShapeLinkedPicture;
                     // floating: msoPicture / msoLinkedPicture / msoLine
  qm::word::LinkFormat LinkFormat() const { return qm::word::LinkFormat(this); }
  bool LockAspectRatio() const;
  void SetLockAspectRatio(bool on);
  double Width() const;
  void SetWidth(double points);
  double Height() const;
  void SetHeight(double points);
  double ScaleWidth() const;   // percent of the picture's own width
  void SetScaleWidth(double percent);
  double ScaleHeight() const;
  void SetScaleHeight(double percent);
  Drawing& Data() const;       // the model item (resolved anew after edits)

 private:
  friend class Shapes;
  friend class InlineShapes;
  friend class LinkFormat;
  Shape(Document* d, Story* s, bool floating, int index) : doc_(d), story_(s), floating_(floating), index_(index) {}
  Document* doc_;
  Story* story_;
  bool floating_;
  int index_;  // 1-based among the story's inline (or floating) drawings
};

class InlineShapes {
 public:
  int Count() const;
  Shape Item(int index) const;  // 1-based, in document order

 private:
  friend class Document;
  explicit InlineShapes(Document* d) : doc_(d) {}
  Document* doc_;
};

class Shapes {
 public:
  int Count() const;
  Shape Item(int index) const;  // 1-based, in document order
  // A straight line between two points (points; relative to the page), anchored in the anchor
  // range's paragraph.
  Shape AddLine(double beginX, double beginY, double endX, double endY, const Range& anchor);

 private:
  friend class Document;
  friend class HeaderFooter;
  Shapes(Document* d, Story* s) : doc_(d), story_(s) {}
  Document* doc_;
  Story* story_;
};

// ---- Sections, headers and footers -------------------------------------------------------

class PageNumbers {
 public:
  bool RestartNumberingAtSection() const;
  void SetRestartNumberingAtSection(bool on);
  int StartingNumber() const;
  void SetStartingNumber(int n);
  // A centred (left, right) paragraph with the PAGE field in the footer (header).
  void Add(int wdAlignPageNumber = wdAlignPageNumberRight, bool firstPage = true);

 private:
  friend class HeaderFooter;
  PageNumbers(Document* d, int section, bool header) : doc_(d), section_(section), header_(header) {}
  Document* doc_;
  int section_;
  bool header_;
};

class HeaderFooter {
 public:
  // The first section is never linked. Unlinking copies the previous section's content; linking
  // drops this section's own.
  bool LinkToPrevious() const;
  void SetLinkToPrevious(bool on);
  qm::word::Range Range() const;  // of the story shown (the previous one's while linked)
  qm::word::PageNumbers PageNumbers() const { return qm::word::PageNumbers(doc_, section_, header_); }
  qm::word::Shapes Shapes() const;

 private:
  friend class SectionH;
  friend class PageNumbers;
  HeaderFooter(Document* d, int section, bool header) : doc_(d), section_(section), header_(header) {}
  HeaderFooterStory& Own() const;
  HeaderFooterStory& Shown() const;
  Document* doc_;
  int section_;  // 1-based
  bool header_;
};

class SectionH {
 public:
  HeaderFooter Headers(int index = wdHeaderFooterPrimary) const;
  HeaderFooter Footers(int index = wdHeaderFooterPrimary) const;
  qm::word::Range Range() const;
  Section& Data() const;

 private:
  friend class Sections;
  friend class HeaderFooter;
  friend class PageNumbers;
  SectionH(Document* d, int index) : doc_(d), index_(index) {}
  Document* doc_;
  int index_;  // 1-based
};

class Sections {
 public:
  int Count() const;
  SectionH Item(int index) const;  // 1-based
  SectionH First() const { return Item(1); }
  SectionH Last() const { return Item(Count()); }

 private:
  friend class Document;
  explicit Sections(Document* d) : doc_(d) {}
  Document* doc_;
};

// ---- Styles ----------------------------------------------------------------------------------

class StyleRef {
 public:
  String NameLocal() const;
  qm::word::Font Font() const;
  qm::word::ParagraphFormat ParagraphFormat() const;
  Style& Data() const;

 private:
  friend class Styles;
  StyleRef(Document* d, String id) : doc_(d), id_(std::move(id)) {}
  Document* doc_;
  String id_;
};

class Styles {
 public:
  int Count() const;
  StyleRef Item(int wdStyleNumber) const;
  StyleRef Item(const String& name) const;  // name or id, without regard to case

 private:
  friend class Document;
  explicit Styles(Document* d) : doc_(d) {}
  Document* doc_;
};

// ---- Document, Documents, Application --------------------------------------------------------

class Document {
 public:
  Document(Application* app, String name);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  qm::word::PageSetup PageSetup() { return qm::word::PageSetup(this); }
  qm::word::WebOptions WebOptions() { return qm::word::WebOptions(this); }
  qm::word::Bookmarks Bookmarks() { return qm::word::Bookmarks(this); }
  qm::word::TablesOfContents TablesOfContents() { return qm::word::TablesOfContents(this); }
  qm::word::Hyperlinks Hyperlinks() { return qm::word::Hyperlinks(this); }
  qm::word::InlineShapes InlineShapes() { return qm::word::InlineShapes(this); }
  qm::word::Shapes Shapes() { return qm::word::Shapes(this, &data_.body); }
  qm::word::Sections Sections() { return qm::word::Sections(this); }
  qm::word::Styles Styles() { return qm::word::Styles(this); }
  Range Content();  // the whole body, final paragraph mark included
  Range MakeRange(long start, long end);
  String Name() const { return name_; }

  // Defined with the HTML import.
  Range GoTo(int what, int which, int count = 1, const String& name = String());

  // wdFormatXMLDocument (or wdFormatDocumentDefault): Office Open XML. wdFormatDocument97 is
  // not written by this engine. The file name may be in the internal backslash form.
  void SaveAs(const String& fileName, int fileFormat = wdFormatXMLDocument, bool addToRecentFiles = false);
  // Removes the document from Application.Documents and frees it.
  void Close(int saveChanges = wdDoNotSaveChanges);

  DocumentData& Data() { return data_; }
  const DocumentData& Data() const { return data_; }
  Application& App() const { return *app_; }

  // Word-side settings that the .docx does not carry.
  bool allowPNG = false;
  int targetBrowser = 0;
  bool showHiddenBookmarks = false;

  // The story's inline pictures or floating shapes in document order (cached until the story
  // is next edited).
  const std::vector<Drawing*>& Drawings(Story* story, bool floating);

 private:
  struct DrawingCache {
    const Story* story = nullptr;
    uint64_t version = 0;
    bool valid = false;
    std::vector<Drawing*> list;
  };
  Application* app_;
  String name_;
  DocumentData data_;
  DrawingCache inlineCache_, floatingCache_;
};

class Documents {
 public:
  Document& Add();
  // fileName: full path (internal backslash form); format wdOpenFormatWebPages imports HTML.
  // Defined with the HTML import.
  Document& Open(const String& fileName, int format = wdOpenFormatAuto, bool visible = true,
                 bool openAndRepair = false);
  int Count() const { return int(docs_.size()); }
  Document& Item(int index);  // 1-based

 private:
  friend class Application;
  friend class Document;
  explicit Documents(Application* app) : app_(app) {}
  Application* app_;
  std::vector<std::unique_ptr<Document>> docs_;
  int counter_ = 0;
};

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  String Version() const { return u"16.0"; }
  qm::word::Documents& Documents() { return documents_; }
  // Closes every document (without saving: this engine never saves on its own).
  void Quit(int saveChanges = wdDoNotSaveChanges);

  // Copy and Paste keep their content here; the user's clipboard is never touched.
  class Clipboard {
   public:
    explicit operator bool() const { return story_ || snapshot_; }

   private:
    friend class Range;
    friend class Application;
    friend class Document;
    // Copy records where the content lies; it is copied out only by Paste, or into a snapshot
    // of its own when the source is about to change or go (the source story's watch).
    void Clear();
    void TakeSnapshot(bool sourceGoes);
    Document* source_ = nullptr;
    Story* story_ = nullptr;
    long start_ = 0, end_ = 0;
    std::vector<ListDefinition> lists_;
    std::vector<Style> styles_;
    std::shared_ptr<const Fragment> snapshot_;
  } clipboard;

  // Pages opened as web pages read style sheets and pictures only from inside this folder
  // (internal form, ending with a backslash); empty: the page's own folder. The job sets it
  // to its work folder, so a help file cannot pull in other files of the machine.
  String webPageRoot;

  // Style sheets and computed styles of the web pages opened, kept for the application's life
  // so that pages linking the same sheets parse them once.
  const std::shared_ptr<css::StyleCache>& StyleCache() const { return styles_; }

 private:
  qm::word::Documents documents_;
  std::shared_ptr<css::StyleCache> styles_;
};

// Paper-size numbers this engine knows, with their size in points (width, height);
// false for an unknown number.
bool PaperDimensions(int wdPaper, double* width, double* height);

}  // namespace qm::word
