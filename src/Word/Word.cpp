/*
 * Implements Word-style automation objects (fonts, paragraph formats, ranges, bookmarks, tables of
 * contents, hyperlinks, shapes, sections, headers, footers, styles and documents) on top of the
 * document model in DocumentData. Most handles are small values that hold a Document pointer plus
 * a story and character positions, an index or a style id, and they look their data up again on
 * every call, so a handle refers to whatever sits at that index or position now. Positions count
 * one character per item as AppendText builds the text. Edits go through model helpers such as
 * EditStory, InsertText and InsertInline. Refused values throw WordError, and several calls rewrap
 * other std::exception errors as WordError.
 */
#include "Word/Word.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "Word/CssCascade.h"
#include "Word/Docx.h"
#include "Word/ImageInfo.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace qm::word {

namespace {

// CheckFits requires the page side minus both margins to leave at least this much, and SetSide
// uses it as the smallest page side.
constexpr double kMinPage = 7.2;     // 0.1 inch: Word's smallest page side and text column
// The upper bound for CheckMeasure (page sides and margins) and for CheckShapeSize.
constexpr double kMaxMeasure = 1584;  // 22 inches: Word's largest page side, margin or shape

// Rounds points to the nearest twentieth of a point, e.g. 72.03 gives 1440.6, which rounds to 1441
// and so 72.05.
double Twips(double points) { return std::round(points * 20) / 20; }

// Formats a measure for error messages with %g, so 612 prints as "612" and 841.9 as "841.9" (six
// significant digits at most).
std::string Num(double v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Swaps the lowest and third bytes and keeps the middle one, so 0x112233 becomes 0x332211; an
// empty Color reads as wdColorAutomatic.
int ToWordColor(const Color& c) {
  if (!c) return wdColorAutomatic;
  uint32_t v = *c;
  return int(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}
// The inverse of ToWordColor, applied after masking to 24 bits; automatic or any negative value
// gives an empty Color.
Color FromWordColor(int w) {
  if (w == wdColorAutomatic || w < 0) return std::nullopt;
  uint32_t v = uint32_t(w) & 0xFFFFFF;
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// The text of a story, one character per position (see Model.h).
void AppendText(const std::vector<Block>& blocks, String& out) {
  for (const Block& b : blocks) {
    if (const Paragraph* p = b.AsParagraph()) {
      for (const Inline& it : p->items) {
        // A run adds its text, a field one '\x15' and a drawing one '\x01'; other inlines such as
        // bookmark starts and ends add nothing.
        if (const Run* r = std::get_if<Run>(&it)) out += r->text;
        else if (std::holds_alternative<Field>(it)) out += u'\x15';
        else if (AsDrawing(it)) out += u'\x01';
      }
      // Every paragraph ends with its mark, including the paragraphs inside table cells.
      out += u'\r';
    } else if (const Table* t = b.AsTable()) {
      for (const Row& r : t->rows) {
        for (const Cell& c : r.cells) AppendText(c.blocks, out);
        // One '\a' follows each row, after the text of all its cells.
        out += u'\a';
      }
    } else if (const TocBlock* toc = b.AsToc()) {
      // The contents' result paragraphs are copied into temporary blocks so that the same
      // recursion can walk them.
      std::vector<Block> tmp;
      for (const Paragraph& p : toc->result) tmp.emplace_back(p);
      AppendText(tmp, out);
    }
  }
}

// Formatting of the first character of [start, end) (the paragraph mark when there is no text).
RunProps FirstRunProps(const DocumentData& doc, Story& s, long start, long end) {
  // Takes the first overlapping paragraph that does not end at or before start, then its first
  // item with a non-zero length that covers start and begins before end. A collapsed range (start
  // == end) still matches the item under it. When no item matches, the paragraph mark's formatting
  // is used, and defaults are used when no paragraph overlaps at all.
  for (const ParagraphRef& ref : ParagraphsOverlapping(s, start, end)) {
    const Paragraph& p = *ref.paragraph;
    long len = ParagraphLength(p);
    if (ref.start + len <= start) continue;
    long pos = ref.start;
    for (const Inline& it : p.items) {
      long l = ItemLength(it);
      if (l > 0 && pos + l > start && (pos < end || start == end)) {
        if (const Run* r = std::get_if<Run>(&it)) return EffectiveRunProps(doc, p.props, r->props);
        if (const Field* f = std::get_if<Field>(&it)) return EffectiveRunProps(doc, p.props, f->props);
        if (const Drawing* d = AsDrawing(it)) return EffectiveRunProps(doc, p.props, d->props);
      }
      pos += l;
    }
    return EffectiveRunProps(doc, p.props, p.markProps);
  }
  return EffectiveRunProps(doc, ParaProps{}, RunProps{});
}

// Null when the range touches no paragraph; callers fall back to defaults in that case.
Paragraph* FirstParagraph(Story& s, long start, long end) {
  auto ps = ParagraphsIn(s, start, end);
  return ps.empty() ? nullptr : ps.front();
}

// Looks a style up by number and throws a collection error naming that number when it is missing.
const Style& StyleByNumber(const DocumentData& doc, int n) {
  const Style* s = doc.FindStyleByNumber(n);
  if (!s) throw WordError("The requested member of the collection does not exist (style " + std::to_string(n) + ").");
  return *s;
}
const Style& StyleByName(const DocumentData& doc, const String& name) {
  const Style* s = doc.FindStyle(name);
  if (!s) throw WordError("The requested member of the collection does not exist (style \"" + ToUtf8(name) + "\").");
  return *s;
}

// Applying a paragraph style replaces the paragraphs' own formatting, as in Word; a character
// style goes onto the text.
void ApplyStyle(DocumentData& doc, Story& s, long start, long end, const Style& style) {
  // A character style only sets the style id of the run formatting in the range; paragraph
  // formatting is left alone.
  if (style.type == StyleType::Character) {
    ForEachRunProps(s, start, end, false, [&](RunProps& r) { r.styleId = style.id; });
    return;
  }
  // Each paragraph loses its direct formatting and its mark's formatting but keeps its list
  // reference. The style id is stored only for styles other than Normal, so Normal leaves it
  // empty. The callback returns 0 because no positions are added.
  EditStory(s, [&] {
    for (Paragraph* p : ParagraphsIn(s, start, end)) {
      std::optional<ListRef> list = p->props->list;
      p->props = ParaProps{};
      p->props.Edit([&](auto& q) { q.list = list; });
      if (style.id != u"Normal") p->props.Edit([&](auto& q) { q.styleId = style.id; });
      p->markProps = RunProps{};
    }
    return 0L;
  });
  (void)doc;
}

// Accepts only 0 to 3 and casts to Alignment; any other value throws before anything is changed.
Alignment ToAlignment(int a) {
  if (a < 0 || a > 3) throw WordError("The value " + std::to_string(a) + " is out of range for the paragraph alignment.");
  return Alignment(a);
}

// The spans [start, end) of the paragraphs that [start, end) touches.
std::vector<std::pair<long, long>> ParagraphSpans(Story& s, long start, long end) {
  // Each span runs from the paragraph's own start to just past its mark, so the first and last
  // spans can reach beyond [start, end).
  std::vector<std::pair<long, long>> out;
  for (const ParagraphRef& r : ParagraphsOverlapping(s, start, end))
    out.push_back({r.start, r.start + ParagraphLength(*r.paragraph)});
  return out;
}

}  // namespace

// ---- Font ---------------------------------------------------------------------------------------

RunProps Font::Read() const {
  // A handle bound to a style reads that style's effective formatting instead of text: a character
  // style as a run with that style and no paragraph, any other style as a paragraph with that
  // style and no run formatting. StyleByName throws if the style is gone.
  const DocumentData& d = doc_->Data();
  if (!styleId_.empty()) {
    const Style& st = StyleByName(d, styleId_);
    if (st.type == StyleType::Character) {
      RunProps r;
      r.styleId = st.id;
      return EffectiveRunProps(d, ParaProps{}, r);
    }
    ParaProps p;
    p.styleId = st.id;
    return EffectiveRunProps(d, p, RunProps{});
  }
  return FirstRunProps(d, *story_, start_, end_);
}

// Style-bound handles change the style's own run formatting; range-bound ones change every run in
// the range through ForEachRunProps.
void Font::Write(const std::function<void(RunProps&)>& fn) {
  if (!styleId_.empty()) {
    fn(doc_->Data().FindStyle(styleId_)->run);
    return;
  }
  ForEachRunProps(*story_, start_, end_, true, fn);
}

double Font::Size() const {
  RunProps r = Read();
  // A size left unset by the whole cascade reads as 10 points.
  return r.size ? *r.size : 10;
}
void Font::SetSize(double points) {
  // The !(...) form also refuses NaN. Sizes are rounded to half points, e.g. 11.3 becomes 11.5.
  if (!(points >= 1 && points <= 1638)) throw WordError("The font size " + Num(points) + " is out of range (1 to 1638 points).");
  double v = std::round(points * 2) / 2;
  Write([&](RunProps& r) { r.size = v; });
}
String Font::Name() const {
  RunProps r = Read();
  // An empty effective face name reads as "Times New Roman".
  return r.font.empty() ? String(u"Times New Roman") : r.font;
}
void Font::SetName(const String& face) {
  if (face.empty()) throw WordError("A font name cannot be empty.");
  Write([&](RunProps& r) { r.font = face; });
}
int Font::Color() const { return ToWordColor(Read().color); }
void Font::SetColor(int wdColor) {
  // wdColorAutomatic or a negative value clears the colour, so it falls back to what the styles
  // give.
  qm::word::Color c = FromWordColor(wdColor);
  Write([&](RunProps& r) { r.color = c; });
}
// Unset bold or italic reads as off.
bool Font::Bold() const { return Read().bold.value_or(false); }
void Font::SetBold(bool on) {
  Write([&](RunProps& r) { r.bold = on; });
}
bool Font::Italic() const { return Read().italic.value_or(false); }
void Font::SetItalic(bool on) {
  Write([&](RunProps& r) { r.italic = on; });
}

// ---- ParagraphFormat ------------------------------------------------------------------------------

namespace {
// The style's paragraph formatting resolved through the cascade; it throws when no style has this
// name.
ParaProps StyleParaProps(const DocumentData& d, const String& id) {
  ParaProps p;
  p.styleId = StyleByName(d, id).id;
  return EffectiveParaProps(d, p);
}
}  // namespace

int ParagraphFormat::Alignment() const {
  const DocumentData& d = doc_->Data();
  ParaProps e;
  if (!styleId_.empty()) {
    e = StyleParaProps(d, styleId_);
  } else if (Paragraph* p = FirstParagraph(*story_, start_, end_)) {
    e = EffectiveParaProps(d, p->props);
  }
  return int(e.alignment.value_or(qm::word::Alignment::Left));
}
void ParagraphFormat::SetAlignment(int a) {
  // Converted first, so a bad value throws before any paragraph or style is touched.
  qm::word::Alignment v = ToAlignment(a);
  if (!styleId_.empty()) {
    doc_->Data().FindStyle(styleId_)->para.alignment = v;
    return;
  }
  EditStory(*story_, [&] {
    for (Paragraph* p : ParagraphsIn(*story_, start_, end_)) p->props.Edit([&](auto& q) { q.alignment = v; });
    return 0L;
  });
}
// The model keeps outline levels 0-based, with 0 to 8 for headings; anything else, or no level at
// all, is body text. Levels are reported 1-based, so a stored 0 reads as 1 and a stored 9 reads as
// wdOutlineLevelBodyText. A range with no paragraph also reads as body text.
int ParagraphFormat::OutlineLevel() const {
  const DocumentData& d = doc_->Data();
  if (!styleId_.empty()) {
    ParaProps e = StyleParaProps(d, styleId_);
    return e.outlineLevel && *e.outlineLevel < 9 ? *e.outlineLevel + 1 : wdOutlineLevelBodyText;
  }
  Paragraph* p = FirstParagraph(*story_, start_, end_);
  int l = p ? EffectiveOutlineLevel(d, *p) : 9;
  return l < 9 ? l + 1 : wdOutlineLevelBodyText;
}
void ParagraphFormat::SetOutlineLevel(int level) {
  // Accepts 1 to 10 and stores level - 1, so 10 stores 9, which reads back as body text.
  if (level < 1 || level > 10) throw WordError("The outline level " + std::to_string(level) + " is out of range (1 to 10).");
  if (!styleId_.empty()) {
    doc_->Data().FindStyle(styleId_)->outlineLevel = level - 1;
    return;
  }
  EditStory(*story_, [&] {
    for (Paragraph* p : ParagraphsIn(*story_, start_, end_)) p->props.Edit([&](auto& q) { q.outlineLevel = level - 1; });
    return 0L;
  });
}
String ParagraphFormat::Style() const {
  const DocumentData& d = doc_->Data();
  if (!styleId_.empty()) return StyleDisplayName(StyleByName(d, styleId_));
  Paragraph* p = FirstParagraph(*story_, start_, end_);
  // A paragraph with no style id, or no paragraph at all, reads as Normal; if no style has that id
  // either, the literal "Normal" is returned.
  const qm::word::Style* s = d.FindStyle(p && !p->props->styleId.empty() ? p->props->styleId : String(u"Normal"));
  return s ? StyleDisplayName(*s) : String(u"Normal");
}
void ParagraphFormat::SetStyle(int n) {
  // On a style-bound handle, setting the style changes what this style is based on rather than
  // applying anything to text.
  if (!styleId_.empty()) {
    doc_->Data().FindStyle(styleId_)->basedOn = StyleByNumber(doc_->Data(), n).id;
    return;
  }
  ApplyStyle(doc_->Data(), *story_, start_, end_, StyleByNumber(doc_->Data(), n));
}
void ParagraphFormat::SetStyle(const String& name) {
  if (!styleId_.empty()) {
    doc_->Data().FindStyle(styleId_)->basedOn = StyleByName(doc_->Data(), name).id;
    return;
  }
  ApplyStyle(doc_->Data(), *story_, start_, end_, StyleByName(doc_->Data(), name));
}

// ---- Range --------------------------------------------------------------------------------------

Range::Range(Document* doc, Story* story, long start, long end) : doc_(doc), story_(story) {
  // Positions out of range are clamped rather than refused; see SetRange.
  SetRange(start, end);
}

// Both ends are clamped to [0, story length] and swapped if reversed, e.g. (50, 10) on a
// 30-position story becomes [10, 30).
void Range::SetRange(long start, long end) {
  long total = StoryLength(*story_);
  start = std::clamp(start, 0L, total);
  end = std::clamp(end, 0L, total);
  if (end < start) std::swap(start, end);
  start_ = start;
  end_ = end;
}

String Range::Text() const {
  String all;
  // Builds the whole story's text on every call and then cuts the range out of it; a start past
  // the end of the text gives an empty string.
  AppendText(story_->blocks, all);
  if (start_ >= long(all.size())) return String();
  return all.substr(size_t(start_), size_t(end_ - start_));
}

void Range::Collapse(int direction) {
  if (direction == wdCollapseEnd) {
    // Nothing can follow the final paragraph mark: the point falls before it.
    long total = StoryLength(*story_);
    // Collapsing to the end moves the point to end_, or to total - 1 when end_ sits past the final
    // mark.
    start_ = end_ = std::min(end_, total - 1);
  } else {
    end_ = start_;
  }
}

void Range::InsertAfter(const String& text) {
  if (text.empty()) return;
  long total = StoryLength(*story_);
  // The text goes in at the range's end, kept before the final paragraph mark. A collapsed range
  // then covers just the new text (at 5, inserting "ab" gives [5, 7)); any other range grows to
  // include it.
  long at = std::min(end_, total - 1);
  long n = InsertText(doc_->Data(), *story_, at, text);
  if (start_ == end_) start_ = at;
  end_ = std::max(end_, at) + n;
}

void Range::InsertBefore(const String& text) {
  if (text.empty()) return;
  long total = StoryLength(*story_);
  // The range starts at the insertion point and its end moves by the inserted length, e.g. [3, 6)
  // with "xy" becomes [3, 8).
  long at = std::min(start_, total - 1);
  long n = InsertText(doc_->Data(), *story_, at, text);
  start_ = at;
  end_ = std::max(end_, at) + n;
}

// A paragraph mark is inserted as the text "\r" through InsertAfter.
void Range::InsertParagraphAfter() { InsertAfter(u"\r"); }

void Range::InsertBreak(int type) {
  // Breaks go in only at a collapsed range; the point is kept before the final paragraph mark.
  if (start_ != end_) throw WordError("A break can only be inserted at an insertion point (collapse the range first).");
  long total = StoryLength(*story_);
  long at = std::min(start_, total - 1);
  long n = 0;
  switch (type) {
    case wdSectionBreakNextPage:
      // Section breaks belong to the body only. Errors from InsertSectionBreak that are not
      // WordError are rethrown as WordError with the same message.
      if (story_ != &doc_->Data().body) throw WordError("A section break can only be inserted in the main text.");
      try {
        n = InsertSectionBreak(doc_->Data(), at);
      } catch (const WordError&) {
        throw;
      } catch (const std::exception& e) {
        throw WordError(e.what());
      }
      break;
    case wdPageBreak:
      // Page breaks and line breaks are plain characters, '\f' and '\v'.
      n = InsertText(doc_->Data(), *story_, at, u"\f");
      break;
    case wdLineBreak:
      n = InsertText(doc_->Data(), *story_, at, u"\v");
      break;
    default:
      throw WordError("Break type " + std::to_string(type) + " is not supported.");
  }
  // Afterwards the range covers exactly what was inserted.
  start_ = at;
  end_ = at + n;
}

// Reads the style of the range's first paragraph through a ParagraphFormat over the same span.
String Range::Style() const { return ParagraphFormat().Style(); }
void Range::SetStyle(int n) { ApplyStyle(doc_->Data(), *story_, start_, end_, StyleByNumber(doc_->Data(), n)); }
void Range::SetStyle(const String& name) {
  ApplyStyle(doc_->Data(), *story_, start_, end_, StyleByName(doc_->Data(), name));
}

Font Range::Font() const { return qm::word::Font(doc_, story_, start_, end_); }
ParagraphFormat Range::ParagraphFormat() const { return qm::word::ParagraphFormat(doc_, story_, start_, end_); }
Paragraphs Range::Paragraphs() const {
  // The spans are computed once, here; later edits do not move them, so a Paragraphs object taken
  // before an edit can point at stale positions.
  qm::word::Paragraphs ps;
  ps.doc_ = doc_;
  ps.story_ = story_;
  ps.spans_ = ParagraphSpans(*story_, start_, end_);
  return ps;
}

// ---- Paragraphs ---------------------------------------------------------------------------------

ParagraphRefH Paragraphs::Item(int index) const {
  // Indexes are 1-based, and each item is a handle over its stored span.
  if (index < 1 || index > Count()) throw WordError("The requested member of the collection does not exist (paragraph " + std::to_string(index) + ").");
  auto [s, e] = spans_[size_t(index - 1)];
  return ParagraphRefH(doc_, story_, s, e);
}
void Paragraphs::SetAlignment(int a) {
  // Each item is looked up and changed in turn through its own ParagraphFormat.
  for (int i = 1; i <= Count(); ++i) Item(i).SetAlignment(a);
}

Range ParagraphRefH::Range() const { return qm::word::Range(doc_, story_, start_, end_); }
// Every ParagraphRefH accessor below builds a ParagraphFormat over the paragraph's span and
// forwards the call to it.
qm::word::ParagraphFormat ParagraphRefH::Format() const { return qm::word::ParagraphFormat(doc_, story_, start_, end_); }
int ParagraphRefH::OutlineLevel() const { return Format().OutlineLevel(); }
void ParagraphRefH::SetOutlineLevel(int l) { Format().SetOutlineLevel(l); }
int ParagraphRefH::Alignment() const { return Format().Alignment(); }
void ParagraphRefH::SetAlignment(int a) { Format().SetAlignment(a); }
String ParagraphRefH::Style() const { return Format().Style(); }
void ParagraphRefH::SetStyle(int n) { Format().SetStyle(n); }
void ParagraphRefH::SetStyle(const String& name) { Format().SetStyle(name); }

// ---- PageSetup -----------------------------------------------------------------------------------

bool PaperDimensions(int n, double* w, double* h) {
  struct P {
    int n;
    double w, h;
  };
  static const P table[] = {
      {wdPaper10x14, 720, 1008},      {wdPaper11x17, 792, 1224},   {wdPaperLetter, 612, 792},
      {wdPaperLetterSmall, 612, 792}, {wdPaperLegal, 612, 1008},   {wdPaperExecutive, 522, 756},
      {wdPaperA3, 841.9, 1190.55},    {wdPaperA4, 595.3, 841.9},   {wdPaperA4Small, 595.3, 841.9},
      {wdPaperA5, 419.55, 595.3},     {wdPaperB4, 728.5, 1031.8},  {wdPaperB5, 515.9, 728.5},
      {wdPaperTabloid, 792, 1224},
  };
  for (const P& p : table)
    if (p.n == n) {
      *w = p.w;
      *h = p.h;
      return true;
    }
  return false;
}

namespace {
// Matches both sides within half a point, e.g. 612 x 792 gives wdPaperLetter, and 792 x 1224 gives
// wdPaperTabloid because 11x17 is not in the list. Any size without a match gives wdPaperCustom.
int PaperFor(double w, double h) {
  // The paper names Word reports for a size; the first match wins (Letter before Letter Small).
  static const int order[] = {wdPaperLetter, wdPaperLegal, wdPaperA4, wdPaperA3, wdPaperA5, wdPaperB4,
                              wdPaperB5, wdPaperTabloid, wdPaperExecutive, wdPaper10x14};
  for (int n : order) {
    double pw = 0, ph = 0;
    PaperDimensions(n, &pw, &ph);
    if (std::fabs(pw - w) < 0.5 && std::fabs(ph - h) < 0.5) return n;
  }
  return wdPaperCustom;
}

void CheckFits(const PageSettings& p) {
  // E.g. on a page 612 points wide, margins of 300 and 310 total 610, which is more than 612 - 7.2
  // = 604.8, so the page is refused.
  if (p.leftMargin + p.rightMargin > p.pageWidth - kMinPage)
    throw WordError("The left and right margins (" + Num(p.leftMargin) + " + " + Num(p.rightMargin) +
                    " points) leave no room for text on a page " + Num(p.pageWidth) + " points wide.");
  if (p.topMargin + p.bottomMargin > p.pageHeight - kMinPage)
    throw WordError("The top and bottom margins (" + Num(p.topMargin) + " + " + Num(p.bottomMargin) +
                    " points) leave no room for text on a page " + Num(p.pageHeight) + " points high.");
}

void CheckMeasure(const char* what, double v, double low) {
  // The !(...) form also refuses NaN.
  if (!(v >= low && v <= kMaxMeasure))
    throw WordError(std::string("The ") + what + " " + Num(v) + " points is out of range (" + Num(low) + " to " +
                    Num(kMaxMeasure) + " points).");
}
}  // namespace

// One pointer per section, in the order ListSections gives, into the document's own data; the
// getters below read only the first of them.
std::vector<PageSettings*> PageSetup::Targets() const {
  std::vector<PageSettings*> out;
  for (const SectionRef& s : ListSections(doc_->Data())) out.push_back(&s.section->page);
  return out;
}

// Every section's page settings changed by change, each checked as Word checks a page before
// anything is stored: a refused value leaves every section as it was.
void PageSetup::Apply(const std::function<void(PageSettings&)>& change) const {
  // Two passes: every section's copy is changed and checked first, and only when none throws are
  // the copies written back.
  std::vector<PageSettings*> targets = Targets();
  std::vector<PageSettings> updated;
  for (PageSettings* p : targets) {
    PageSettings t = *p;
    change(t);
    CheckFits(t);
    updated.push_back(t);
  }
  for (size_t k = 0; k < targets.size(); ++k) *targets[k] = updated[k];
}

int PageSetup::PaperSize() const { return Targets().front()->paperSize; }
void PageSetup::SetPaperSize(int n) {
  double w = 0, h = 0;
  // An unknown paper number throws before any section changes; wdPaperCustom keeps each section's
  // current dimensions.
  if (n != wdPaperCustom && !PaperDimensions(n, &w, &h))
    throw WordError("The paper size " + std::to_string(n) + " is not available.");
  Apply([&](PageSettings& t) {
    t.paperSize = n;
    if (n != wdPaperCustom) {
      t.pageWidth = w;
      t.pageHeight = h;
    }
  });
}

void PageSetup::SetSide(double PageSettings::*side, const char* what, double points) {
  // The side is rounded to twips and kept within 7.2 to 1584 points. The paper number is then
  // worked out again from the new dimensions, e.g. a width of 595.3 on a page 841.9 points high
  // gives wdPaperA4, and any unmatched size gives wdPaperCustom.
  const double v = Twips(points);
  CheckMeasure(what, v, kMinPage);
  Apply([&](PageSettings& t) {
    t.*side = v;
    t.paperSize = PaperFor(t.pageWidth, t.pageHeight);
  });
}

void PageSetup::SetMargin(double PageSettings::*margin, const char* what, double points) {
  // Margins may be 0 to 1584 points; CheckFits still runs inside Apply.
  const double v = Twips(points);
  CheckMeasure(what, v, 0);
  Apply([&](PageSettings& t) { t.*margin = v; });
}

double PageSetup::PageWidth() const { return Targets().front()->pageWidth; }
void PageSetup::SetPageWidth(double v) { SetSide(&PageSettings::pageWidth, "page width", v); }
double PageSetup::PageHeight() const { return Targets().front()->pageHeight; }
void PageSetup::SetPageHeight(double v) { SetSide(&PageSettings::pageHeight, "page height", v); }
double PageSetup::TopMargin() const { return Targets().front()->topMargin; }
void PageSetup::SetTopMargin(double v) { SetMargin(&PageSettings::topMargin, "top margin", v); }
double PageSetup::BottomMargin() const { return Targets().front()->bottomMargin; }
void PageSetup::SetBottomMargin(double v) { SetMargin(&PageSettings::bottomMargin, "bottom margin", v); }
double PageSetup::LeftMargin() const { return Targets().front()->leftMargin; }
void PageSetup::SetLeftMargin(double v) { SetMargin(&PageSettings::leftMargin, "left margin", v); }
double PageSetup::RightMargin() const { return Targets().front()->rightMargin; }
void PageSetup::SetRightMargin(double v) { SetMargin(&PageSettings::rightMargin, "right margin", v); }

// ---- WebOptions ---------------------------------------------------------------------------------

bool WebOptions::AllowPNG() const { return doc_->allowPNG; }
// These web settings are stored on the Document object itself and are not checked against the
// content.
void WebOptions::SetAllowPNG(bool on) { doc_->allowPNG = on; }
int WebOptions::TargetBrowser() const { return doc_->targetBrowser; }
void WebOptions::SetTargetBrowser(int v) {
  // Only 0 to 4 is accepted.
  if (v < 0 || v > 4) throw WordError("The target browser " + std::to_string(v) + " is out of range (0 to 4).");
  doc_->targetBrowser = v;
}

// ---- Bookmarks ----------------------------------------------------------------------------------

namespace {
struct MarkPos {
  // A value of -1 means the position was not found.
  long start = -1, end = -1;
};

// Positions of a bookmark's start and end in the body.
MarkPos FindBookmark(Story& s, const String& name) {
  // Uses the first start with this name, and only an end that comes after that start. When no end
  // follows, the bookmark collapses to its start position.
  MarkPos m;
  for (const ParagraphRef& ref : ListParagraphs(s)) {
    long pos = ref.start;
    for (const Inline& it : ref.paragraph->items) {
      if (auto* b = std::get_if<BookmarkStart>(&it); b && b->name == name && m.start < 0) m.start = pos;
      if (auto* e = std::get_if<BookmarkEnd>(&it); e && e->name == name && m.start >= 0 && m.end < 0) m.end = pos;
      pos += ItemLength(it);
    }
  }
  if (m.start >= 0 && m.end < 0) m.end = m.start;
  return m;
}

void RemoveBookmarks(Story& s, const std::function<bool(const String&)>& match) {
  // Removes both the starts and the ends whose names match, across every paragraph of the story.
  // The callback returns nullopt rather than a count of positions.
  EditStory(s, [&]() -> std::optional<long> {
    for (const ParagraphRef& ref : ListParagraphs(s)) {
      auto& items = ref.paragraph->items;
      items.erase(std::remove_if(items.begin(), items.end(),
                                 [&](const Inline& it) {
                                   if (auto* b = std::get_if<BookmarkStart>(&it)) return match(b->name);
                                   if (auto* e = std::get_if<BookmarkEnd>(&it)) return match(e->name);
                                   return false;
                                 }),
                  items.end());
    }
    return std::nullopt;  // bookmark names gone
  });
}
}  // namespace

bool Bookmarks::ShowHidden() const { return doc_->showHiddenBookmarks; }
// Decides whether Names, and so Count and Item by index, list names that begin with '_'.
void Bookmarks::SetShowHidden(bool on) { doc_->showHiddenBookmarks = on; }

Bookmark Bookmarks::Add(const String& name, const Range& range) {
  // The name is checked first, and bookmarks are allowed only in the body.
  if (!IsValidBookmarkName(name))
    throw WordError("Bad bookmark name \"" + ToUtf8(name) +
                    "\": a name starts with a letter and holds at most 40 letters, digits and underscores.");
  if (&range.StoryRef() != &doc_->Data().body) throw WordError("Bookmarks can only be added in the main text.");
  Story& s = doc_->Data().body;
  // An existing bookmark with this name is removed first, so each name marks one place.
  if (StoryHasBookmark(s, name)) RemoveBookmarks(s, [&](const String& n) { return n == name; });
  long last = StoryLength(s) - 1;
  // Both ends are kept before the final paragraph mark, and end is never before start.
  long start = std::min(range.Start(), last), end = std::min(std::max(range.End(), range.Start()), last);
  InsertInline(doc_->Data(), s, start, BookmarkStart{name});
  InsertInline(doc_->Data(), s, end, BookmarkEnd{name});
  Bookmark b(doc_, name);
  b.known_ = {start, end};
  // The positions are remembered together with the story version taken after both insertions, so
  // Range can skip the search while the body is unchanged.
  b.knownVersion_ = s.version;
  return b;
}

std::vector<String> Bookmarks::Names() const {
  std::vector<String> out;
  for (const ParagraphRef& ref : ListParagraphs(doc_->Data().body))
    for (const Inline& it : ref.paragraph->items)
      if (auto* b = std::get_if<BookmarkStart>(&it))
        if ((doc_->showHiddenBookmarks || b->name[0] != u'_') && std::find(out.begin(), out.end(), b->name) == out.end())
          out.push_back(b->name);
  return out;
}

// Exists and Item by name also find hidden bookmarks, although Count and Item by index skip them.
bool Bookmarks::Exists(const String& name) const { return StoryHasBookmark(doc_->Data().body, name); }
int Bookmarks::Count() const { return int(Names().size()); }
Bookmark Bookmarks::Item(int index) const {
  auto names = Names();
  if (index < 1 || index > int(names.size())) throw WordError("The requested member of the collection does not exist (bookmark " + std::to_string(index) + ").");
  return Bookmark(doc_, names[size_t(index - 1)]);
}
Bookmark Bookmarks::Item(const String& name) const {
  if (!Exists(name)) throw WordError("The requested member of the collection does not exist (bookmark \"" + ToUtf8(name) + "\").");
  return Bookmark(doc_, name);
}

Range Bookmark::Range() const {
  // Right after Add the place is known; after other edits it is looked up again.
  if (knownVersion_ == doc_->Data().body.version)
    return qm::word::Range(doc_, &doc_->Data().body, known_.first, known_.second);
  // Once the body has changed, the positions are searched again by name; a missing start throws.
  MarkPos m = FindBookmark(doc_->Data().body, name_);
  if (m.start < 0) throw WordError("The bookmark \"" + ToUtf8(name_) + "\" no longer exists.");
  return qm::word::Range(doc_, &doc_->Data().body, m.start, m.end);
}

// ---- Tables of contents -------------------------------------------------------------------------

namespace {
const char16_t* kNoEntries = u"No table of contents entries found.";

// The single paragraph a table of contents shows when it has no entries.
Paragraph Placeholder() {
  Paragraph p;
  Run r;
  r.text = kNoEntries;
  p.items.push_back(r);
  return p;
}
}  // namespace

TableOfContents TablesOfContents::Add(const Range& range, const TocOptions& o) {
  // Heading levels must lie within 1 to 9, with upper no greater than lower.
  if (o.upperHeadingLevel < 1 || o.lowerHeadingLevel > 9 || o.upperHeadingLevel > o.lowerHeadingLevel)
    throw WordError("The heading levels of a table of contents must lie within 1 to 9, upper first (" +
                    std::to_string(o.upperHeadingLevel) + " to " + std::to_string(o.lowerHeadingLevel) + " given).");
  Story& body = doc_->Data().body;
  if (&range.StoryRef() != &body) throw WordError("A table of contents can only be added in the main text.");
  // The insertion point is kept before the final mark and refused inside a table (depth > 0) or
  // inside another table of contents.
  long pos = std::min(range.Start(), StoryLength(body) - 1);
  for (const ParagraphRef& r : ParagraphsOverlapping(body, pos, pos)) {
    if (pos >= r.start && pos < r.start + ParagraphLength(*r.paragraph) && (r.depth > 0 || r.inToc))
      throw WordError("A table of contents cannot be put inside a table or another table of contents.");
  }
  TocBlock toc;
  toc.options = o;
  // The new block holds only the placeholder until Update runs, and updateFieldsOnOpen is set on
  // the document.
  toc.result.push_back(Placeholder());
  std::vector<Block> blocks;
  blocks.emplace_back(std::move(toc));
  InsertBlocks(body, pos, std::move(blocks));
  doc_->Data().updateFieldsOnOpen = true;
  // Its index: count the tables of contents up to the one that starts at pos.
  int index = 0;
  // Counts only blocks whose IsContents holds and stops at the first one starting at or after pos.
  // E.g. with contents at offsets 0 and 50 after inserting at 50, the count stops at 2.
  long acc = 0;
  for (const Block& b : body.blocks) {
    if (b.AsToc() && b.AsToc()->IsContents()) {
      ++index;
      if (acc >= pos) break;
    }
    acc += BlockLength(b);
  }
  return TableOfContents(doc_, index);
}

int TablesOfContents::Count() const {
  int n = 0;
  for (const Block& b : doc_->Data().body.blocks) n += b.AsToc() && b.AsToc()->IsContents() ? 1 : 0;
  return n;
}

TableOfContents TablesOfContents::Item(int index) const {
  if (index < 1 || index > Count()) throw WordError("The requested member of the collection does not exist (table of contents " + std::to_string(index) + ").");
  return TableOfContents(doc_, index);
}

// Walks the body's blocks and returns the index_-th table of contents, with its starting position
// in *start when asked; it throws when there are fewer. Because the handle keeps only an index,
// one added earlier in the body shifts which table it refers to.
TocBlock* TableOfContents::Find(long* start) const {
  int n = 0;
  long acc = 0;
  for (Block& b : doc_->Data().body.blocks) {
    if (TocBlock* t = b.AsToc(); t && t->IsContents())
      if (++n == index_) {
        if (start) *start = acc;
        return t;
      }
    acc += BlockLength(b);
  }
  throw WordError("The table of contents no longer exists.");
}

Range TableOfContents::Range() const {
  long start = 0;
  TocBlock* t = Find(&start);
  long len = 0;
  // The range covers the result paragraphs from the block's start.
  for (const Paragraph& p : t->result) len += ParagraphLength(p);
  return qm::word::Range(doc_, &doc_->Data().body, start, start + len);
}

TocOptions TableOfContents::Options() const { return Find(nullptr)->options; }

void TableOfContents::Update() {
  DocumentData& d = doc_->Data();
  Story& body = d.body;
  long tocStart = 0;
  const TocOptions o = Find(&tocStart)->options;

  // The links point at hidden bookmarks on the headings, renewed on every update.
  RemoveBookmarks(body, [](const String& n) { return n.rfind(u"_Toc", 0) == 0; });
  struct Entry {
    Paragraph* paragraph;
    int level;
    String text;
    String bookmark;
  };
  std::vector<Entry> entries;
  // Paragraphs share their properties: each distinct set is resolved through the styles once.
  std::unordered_map<const ParaProps*, int> levels;
  for (const ParagraphRef& r : ListParagraphs(body)) {
    if (r.inToc) continue;
    Paragraph& p = *r.paragraph;
    // The cache is keyed by the address of the shared property set, and a new key starts at level
    // 9. With neither outline levels nor heading styles chosen every level stays 9, which no
    // allowed lower level keeps. With heading styles only, the paragraph's direct outline level is
    // dropped so that only its styles count.
    auto [known, added] = levels.try_emplace(&*p.props, 9);
    if (added) {
      if (o.useOutlineLevels) {
        known->second = EffectiveOutlineLevel(d, p);
      } else if (o.useHeadingStyles) {
        ParaProps styleOnly = p.props;
        styleOnly.outlineLevel.reset();
        ParaProps e = EffectiveParaProps(d, styleOnly);
        known->second = e.outlineLevel.value_or(9);
      }
    }
    const int level = known->second;
    // Levels here are 0-based, so headings 1 to 3 keep levels 0 to 2.
    if (level < o.upperHeadingLevel - 1 || level > o.lowerHeadingLevel - 1) continue;
    String text;
    // Tabs and line breaks become spaces and page breaks are dropped. An entry made only of spaces
    // and no-break spaces, or with no text at all, is skipped.
    for (char16_t c : p.Text()) {
      if (c == u'\t' || c == u'\v') text += u' ';
      else if (c != u'\f') text += c;
    }
    if (text.find_first_not_of(u" \u00A0") == String::npos) continue;
    entries.push_back({&p, level, text, String()});
  }
  // Each bookmark spans its heading's text: from the paragraph's start to its mark.
  EditStory(body, [&]() -> std::optional<long> {
    // Names are numbered in document order from _Toc00000001. Each start goes after any bookmark
    // ends at the front of the paragraph, and each end goes after the paragraph's last item.
    int seq = 0;
    for (Entry& e : entries) {
      char buf[16];
      snprintf(buf, sizeof buf, "_Toc%08d", ++seq);
      e.bookmark = U(buf);
      auto& items = e.paragraph->items;
      size_t first = 0;
      while (first < items.size() && std::holds_alternative<BookmarkEnd>(items[first])) ++first;
      items.insert(items.begin() + long(first), BookmarkStart{e.bookmark});
      items.push_back(BookmarkEnd{e.bookmark});
    }
    return std::nullopt;  // new bookmark names
  });

  // The text width comes from the first section that ends after the table of contents starts, or
  // from the last section when none does.
  double textWidth = d.lastSection.page.TextWidth();
  for (const SectionRef& s : ListSections(d))
    if (s.end > tocStart) {
      textWidth = s.section->page.TextWidth();
      break;
    }

  std::vector<Paragraph> result;
  for (const Entry& e : entries) {
    Paragraph p;
    // A level-0 entry gets style TOC1, and so on up to TOC9.
    p.props.Edit([&](auto& q) { q.styleId = u"TOC" + U(std::to_string(e.level + 1)); });
    LinkPtr link;
    // One Link per entry is shared by its text, separator and page field, pointing at the entry's
    // bookmark.
    if (o.useHyperlinks) link = std::make_shared<Link>(Link{String(), e.bookmark, String()});
    p.items.push_back(Run{e.text, RunProps{}, link});
    if (o.includePageNumbers) {
      if (o.rightAlignPageNumbers)
        p.props.Edit([&](auto& q) { q.tabs.push_back({TabStop::Right, std::floor(textWidth), true}); });
      p.items.push_back(Run{o.rightAlignPageNumbers ? u"\t" : u" ", RunProps{}, link});
      // The page number is the reader's to compute (the document asks for its fields to be
      // refreshed on opening).
      p.items.push_back(Field{u"PAGEREF " + e.bookmark + u" \\h", String(), RunProps{}, link});
    }
    result.push_back(std::move(p));
  }
  if (result.empty()) result.push_back(Placeholder());
  EditStory(body, [&]() -> std::optional<long> {
    // The table of contents is looked up again and gets the new result paragraphs, or the
    // placeholder when there are none.
    Find(nullptr)->result = std::move(result);
    return std::nullopt;  // the contents' length changed
  });
  d.updateFieldsOnOpen = true;
}

// ---- Hyperlinks ---------------------------------------------------------------------------------

Hyperlink Hyperlinks::Add(const Range& anchor, const String& address, const String& subAddress,
                          const String& screenTip, const String& textToDisplay) {
  // A link needs an address or a sub-address.
  if (address.empty() && subAddress.empty()) throw WordError("A hyperlink needs an address or a bookmark.");
  Story& s = anchor.StoryRef();
  long start = anchor.Start(), end = anchor.End();
  long total = StoryLength(s);
  // The end is kept before the final paragraph mark, and start is never after end.
  if (end >= total) end = total - 1;
  if (start > end) start = end;
  String shown = textToDisplay;
  // With no display text and a collapsed anchor, the address (or, failing that, the sub-address)
  // is shown.
  if (shown.empty() && start == end) shown = address.empty() ? subAddress : address;
  if (!shown.empty()) {
    // Display text replaces the anchor's text, and the range becomes the inserted text; without
    // display text over a non-empty anchor, the existing text is linked as it is. DeleteText
    // errors are rethrown as WordError.
    if (end > start) {
      try {
        DeleteText(s, start, end);
      } catch (const std::exception& e) {
        throw WordError(e.what());
      }
    }
    end = start + InsertText(doc_->Data(), s, start, shown);
  }
  // All runs, fields and drawings in the range share this one Link, and runs also get the
  // Hyperlink character style; Count relies on that sharing to tell links apart.
  auto link = std::make_shared<Link>(Link{address, subAddress, screenTip});
  ForEachInline(s, start, end, [&](Inline& it) {
    if (Run* r = std::get_if<Run>(&it)) {
      r->link = link;
      r->props.Edit([&](auto& q) { q.styleId = u"Hyperlink"; });
    } else if (Field* f = std::get_if<Field>(&it)) {
      f->link = link;
    } else if (Drawing* dr = AsDrawing(it)) {
      dr->link = link;
    }
  });
  return Hyperlink(qm::word::Range(doc_, &s, start, end), link);
}

int Hyperlinks::Count() const {
  // Counts each stretch of consecutive items that carry the same Link, per paragraph and in the
  // body only. Items that are neither runs, fields nor drawings do not break a stretch, and a link
  // that crosses a paragraph mark is counted once per paragraph.
  std::vector<const Link*> seen;
  for (const ParagraphRef& ref : ListParagraphs(doc_->Data().body)) {
    const Link* last = nullptr;
    for (const Inline& it : ref.paragraph->items) {
      const Link* l = nullptr;
      if (auto* r = std::get_if<Run>(&it)) l = r->link.get();
      else if (auto* f = std::get_if<Field>(&it)) l = f->link.get();
      else if (auto* dr = AsDrawing(it)) l = dr->link.get();
      else continue;
      if (l && l != last) seen.push_back(l);
      last = l;
    }
  }
  return int(seen.size());
}

// ---- Shapes -------------------------------------------------------------------------------------

const std::vector<Drawing*>& Document::Drawings(Story* story, bool floating) {
  // The shapes are handed out to be changed: a lazy copy of the story takes its snapshot first.
  StoryWillChange(*story);
  // There is one cache for floating drawings and one for inline drawings, rebuilt when the story
  // or its version differs. The inline list holds pictures only; the floating list holds every
  // kind. The returned list is owned by the cache and is replaced on the next rebuild.
  auto& slot = floating ? floatingCache_ : inlineCache_;
  if (slot.story != story || slot.version != story->version || !slot.valid) {
    slot.list.clear();
    for (const ParagraphRef& ref : ListParagraphs(*story))
      for (Inline& it : ref.paragraph->items)
        if (Drawing* d = AsDrawing(it))
          if (d->floating == floating && (floating || d->kind == DrawingKind::Picture)) slot.list.push_back(d);
    slot.story = story;
    slot.version = story->version;
    slot.valid = true;
  }
  return slot.list;
}

Drawing& Shape::Data() const {
  // The shape is found by position in the current list on every call, so adding or removing an
  // earlier shape changes which drawing this handle reaches.
  const auto& list = doc_->Drawings(story_, floating_);
  if (index_ < 1 || index_ > int(list.size())) throw WordError("The shape no longer exists.");
  return *list[size_t(index_ - 1)];
}

int Shape::Type() const {
  const Drawing& d = Data();
  // Inline shapes report inline picture types; floating ones report line or picture types.
  if (!floating_) return d.linked ? wdInlineShapeLinkedPicture : wdInlineShapePicture;
  if (d.kind == DrawingKind::Line) return msoLine;
  return d.linked ? msoLinkedPicture : msoPicture;
}

bool Shape::LockAspectRatio() const { return Data().lockAspectRatio; }
void Shape::SetLockAspectRatio(bool on) { Data().lockAspectRatio = on; }

namespace {
void CheckShapeSize(double v) {
  // Sizes must be above 0 and at most 1584 points; the !(...) form also refuses NaN.
  if (!(v > 0 && v <= kMaxMeasure)) throw WordError("The shape size " + Num(v) + " points is out of range.");
}
void ResizeTo(Drawing& d, double w, double h) {
  // A line keeps its start point and moves its end so that the direction stays the same, e.g. x1 =
  // 10 and x2 = 4 with a width of 20 give x2 = -10.
  if (d.kind == DrawingKind::Line) {
    d.x2 = d.x1 + (d.x2 >= d.x1 ? w : -w);
    d.y2 = d.y1 + (d.y2 >= d.y1 ? h : -h);
  }
  d.width = w;
  d.height = h;
}
}  // namespace

double Shape::Width() const { return Data().width; }
void Shape::SetWidth(double v) {
  CheckShapeSize(v);
  Drawing& d = Data();
  double h = d.height;
  // With the aspect ratio locked the other side scales by the same factor, e.g. 100 x 50 set to a
  // width of 200 becomes 200 x 100; the derived side is not checked.
  if (d.lockAspectRatio && d.width > 0) h = d.height * v / d.width;
  ResizeTo(d, v, h);
}
double Shape::Height() const { return Data().height; }
void Shape::SetHeight(double v) {
  CheckShapeSize(v);
  Drawing& d = Data();
  double w = d.width;
  if (d.lockAspectRatio && d.height > 0) w = d.width * v / d.height;
  ResizeTo(d, w, v);
}
double Shape::ScaleWidth() const {
  const Drawing& d = Data();
  double own = d.OwnWidth();
  // The scale is a percentage of the picture's own size, and 100 when that size is unknown.
  return own > 0 ? d.width / own * 100 : 100;
}
double Shape::ScaleHeight() const {
  const Drawing& d = Data();
  double own = d.OwnHeight();
  return own > 0 ? d.height / own * 100 : 100;
}
void Shape::SetScaleWidth(double percent) {
  if (!(percent > 0)) throw WordError("The scale " + Num(percent) + " % is out of range.");
  Drawing& d = Data();
  // The percentage applies to the picture's own width, or to the current width when the own width
  // is unknown, e.g. 50 % of an own width of 200 gives 100.
  double own = d.OwnWidth() > 0 ? d.OwnWidth() : d.width;
  double w = own * percent / 100;
  CheckShapeSize(w);
  double h = d.height;
  if (d.lockAspectRatio && d.width > 0) h = d.height * w / d.width;
  ResizeTo(d, w, h);
}
void Shape::SetScaleHeight(double percent) {
  if (!(percent > 0)) throw WordError("The scale " + Num(percent) + " % is out of range.");
  Drawing& d = Data();
  double own = d.OwnHeight() > 0 ? d.OwnHeight() : d.height;
  double h = own * percent / 100;
  CheckShapeSize(h);
  double w = d.width;
  if (d.lockAspectRatio && d.height > 0) w = d.width * h / d.height;
  ResizeTo(d, w, h);
}

bool LinkFormat::SavePictureWithDocument() const { return shape_->Data().saveWithDocument; }
void LinkFormat::SetSavePictureWithDocument(bool on) {
  Drawing& d = shape_->Data();
  // Only linked pictures can choose to be saved with the document.
  if (!d.linked) throw WordError("This picture is not linked to a file.");
  d.saveWithDocument = on;
}
String LinkFormat::SourceFullName() const { return shape_->Data().linkPath; }

void LinkFormat::BreakLink() {
  Drawing& d = shape_->Data();
  if (!d.linked) throw WordError("This picture is not linked to a file.");
  // The file is read relative to the document's fileRoot. When it holds a readable image, its
  // bytes, type and any missing pixel or display size are taken from it.
  Bytes bytes = ReadPictureFile(d.linkPath, shape_->doc_->Data().fileRoot);
  ImageInfo info = ReadImageInfo(bytes);
  if (info.Valid()) {
    d.data = std::move(bytes);
    d.imageType = info.type;
    if (d.pixelWidth <= 0 || d.pixelHeight <= 0) {
      d.pixelWidth = info.width;
      d.pixelHeight = info.height;
    }
    if (d.width <= 0 || d.height <= 0) {
      d.width = d.OwnWidth();
      d.height = d.OwnHeight();
    }
  } else {
    // Like Word with a missing source: the picture stays as an empty frame (the writer leaves
    // it out) rather than failing the document.
    d.data.clear();
  }
  // Whether or not the file was readable, the picture is no longer linked afterwards.
  d.linked = false;
  d.saveWithDocument = false;
  d.linkPath.clear();
}

// Inline shapes are the body's inline pictures only.
int InlineShapes::Count() const { return int(doc_->Drawings(&doc_->Data().body, false).size()); }
Shape InlineShapes::Item(int index) const {
  if (index < 1 || index > Count()) throw WordError("The requested member of the collection does not exist (inline shape " + std::to_string(index) + ").");
  return Shape(doc_, &doc_->Data().body, false, index);
}

int Shapes::Count() const { return int(doc_->Drawings(story_, true).size()); }
Shape Shapes::Item(int index) const {
  if (index < 1 || index > Count()) throw WordError("The requested member of the collection does not exist (shape " + std::to_string(index) + ").");
  return Shape(doc_, story_, true, index);
}

// Floating shapes of this handle's story only.
Shape Shapes::AddLine(double bx, double by, double ex, double ey, const Range& anchor) {
  Drawing d;
  d.kind = DrawingKind::Line;
  d.floating = true;
  d.lockAspectRatio = false;
  d.x1 = bx;
  d.y1 = by;
  d.x2 = ex;
  d.y2 = ey;
  // The stored size is the unsigned extent between the two points.
  d.width = std::fabs(ex - bx);
  d.height = std::fabs(ey - by);
  // An anchor from another story anchors the line at position 0.
  long pos = &anchor.StoryRef() == story_ ? anchor.Start() : 0;
  // Its place among the story's floating shapes: those anchored before it.
  InsertInline(doc_->Data(), *story_, pos, std::move(d));
  const auto& list = doc_->Drawings(story_, true);
  int index = 0;
  // The new line's index is found by matching its endpoints; the last line in the list with the
  // same four coordinates is taken.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->kind == DrawingKind::Line && list[i]->x1 == bx && list[i]->y1 == by && list[i]->x2 == ex && list[i]->y2 == ey)
      index = int(i + 1);
  return Shape(doc_, story_, true, index);
}

// ---- Sections, headers and footers ------------------------------------------------------------------

int Sections::Count() const { return int(ListSections(doc_->Data()).size()); }
SectionH Sections::Item(int index) const {
  // Sections are numbered from 1 in the order ListSections gives.
  if (index < 1 || index > Count()) throw WordError("The requested member of the collection does not exist (section " + std::to_string(index) + ").");
  return SectionH(doc_, index);
}

Section& SectionH::Data() const {
  // Sections are looked up by index on every call; the handle throws once that index no longer
  // exists.
  const auto& list = ListSections(doc_->Data());
  if (index_ < 1 || index_ > int(list.size())) throw WordError("The section no longer exists.");
  return *list[size_t(index_ - 1)].section;
}
Range SectionH::Range() const {
  const auto& list = ListSections(doc_->Data());
  if (index_ < 1 || index_ > int(list.size())) throw WordError("The section no longer exists.");
  // A section starts where the previous one ends; the first one starts at 0.
  long start = index_ == 1 ? 0 : list[size_t(index_ - 2)].end;
  return qm::word::Range(doc_, &doc_->Data().body, start, list[size_t(index_ - 1)].end);
}
HeaderFooter SectionH::Headers(int index) const {
  if (index != wdHeaderFooterPrimary) throw WordError("Only the primary header is supported.");
  // Called only to throw when the section no longer exists; the handle keeps the section index.
  Data();
  return HeaderFooter(doc_, index_, true);
}
HeaderFooter SectionH::Footers(int index) const {
  if (index != wdHeaderFooterPrimary) throw WordError("Only the primary footer is supported.");
  Data();
  return HeaderFooter(doc_, index_, false);
}

HeaderFooterStory& HeaderFooter::Own() const {
  Section& s = SectionH(doc_, section_).Data();
  return header_ ? s.header : s.footer;
}
// Walks back from this section while each one is linked to the previous, e.g. with section 3
// linked and section 2 not, section 2's story is shown. Section 1 ends the walk whatever its flag
// says.
HeaderFooterStory& HeaderFooter::Shown() const {
  int i = section_;
  while (i > 1) {
    HeaderFooterStory& h = HeaderFooter(doc_, i, header_).Own();
    if (!h.linkToPrevious) return h;
    --i;
  }
  return HeaderFooter(doc_, 1, header_).Own();
}
// The first section never reports being linked.
bool HeaderFooter::LinkToPrevious() const { return section_ > 1 && Own().linkToPrevious; }
void HeaderFooter::SetLinkToPrevious(bool on) {
  if (section_ == 1) return;  // the first section has nothing to link to
  HeaderFooterStory& own = Own();
  if (own.linkToPrevious == on) return;
  // Linking drops this section's own story. Unlinking copies what the previous section shows, so
  // the text stays the same but can now change on its own.
  if (on) {
    own.story = Story();
  } else {
    Story copy = HeaderFooter(doc_, section_ - 1, header_).Shown().story;
    own.story = std::move(copy);
  }
  own.linkToPrevious = on;
}
Range HeaderFooter::Range() const {
  // The range is over the story that is shown, so editing a linked header or footer edits an
  // earlier section's story.
  Story& s = Shown().story;
  return qm::word::Range(doc_, &s, 0, StoryLength(s));
}
Shapes HeaderFooter::Shapes() const { return qm::word::Shapes(doc_, &Shown().story); }

bool PageNumbers::RestartNumberingAtSection() const { return SectionH(doc_, section_).Data().restartNumbering; }
void PageNumbers::SetRestartNumberingAtSection(bool on) { SectionH(doc_, section_).Data().restartNumbering = on; }
int PageNumbers::StartingNumber() const { return SectionH(doc_, section_).Data().startingNumber; }
void PageNumbers::SetStartingNumber(int n) {
  // Only 0 to 32767 is accepted.
  if (n < 0 || n > 32767) throw WordError("The starting page number " + std::to_string(n) + " is out of range (0 to 32767).");
  SectionH(doc_, section_).Data().startingNumber = n;
}
void PageNumbers::Add(int align, bool firstPage) {
  (void)firstPage;  // no section has a different first page, so every page shows its number
  // Center maps to Center, wdAlignPageNumberRight or 4 to Right, and anything else to Left.
  Alignment a = align == wdAlignPageNumberCenter ? Alignment::Center
                : (align == wdAlignPageNumberRight || align == 4) ? Alignment::Right
                                                                  : Alignment::Left;
  // The number goes into the story that is shown, which may belong to an earlier section.
  Story& s = HeaderFooter(doc_, section_, header_).Shown().story;
  EditStory(s, [&] {
    long added = 1;  // the field
    Paragraph* last = s.blocks.back().AsParagraph();
    // A last block that is not an empty paragraph gets a new empty paragraph after it. The PAGE
    // field, showing "1", goes into that paragraph, and the callback reports the positions added:
    // 1, or 2 with the new mark.
    if (!last || !last->items.empty()) {
      s.blocks.emplace_back(Paragraph{});
      last = s.blocks.back().AsParagraph();
      added += 1;  // and a paragraph mark
    }
    last->props.Edit([&](auto& q) { q.alignment = a; });
    last->items.push_back(Field{u"PAGE", u"1", RunProps{}, nullptr});
    return added;
  });
}

// ---- Styles -------------------------------------------------------------------------------------

int Styles::Count() const { return int(doc_->Data().styles.size()); }
// Both lookups throw when the style is missing; the handle keeps only the style's id.
StyleRef Styles::Item(int n) const { return StyleRef(doc_, StyleByNumber(doc_->Data(), n).id); }
StyleRef Styles::Item(const String& name) const { return StyleRef(doc_, StyleByName(doc_->Data(), name).id); }

// Looked up by id on every call; it throws once the style has been removed.
Style& StyleRef::Data() const {
  Style* s = doc_->Data().FindStyle(id_);
  if (!s) throw WordError("The style no longer exists.");
  return *s;
}
String StyleRef::NameLocal() const { return StyleDisplayName(Data()); }
// These handles are bound to the style, so changes through them change the style and not any text.
Font StyleRef::Font() const { return qm::word::Font(doc_, id_); }
ParagraphFormat StyleRef::ParagraphFormat() const { return qm::word::ParagraphFormat(doc_, id_); }

// ---- Document, Documents, Application ----------------------------------------------------------

Document::Document(Application* app, String name) : app_(app), name_(std::move(name)) {}

Document::~Document() {
  // Content copied from here is taken along (moved: this document is going) while the
  // document is still whole.
  if (app_->clipboard.source_ == this) app_->clipboard.TakeSnapshot(true);
}

// Covers the whole body, final paragraph mark included.
Range Document::Content() { return Range(this, &data_.body, 0, StoryLength(data_.body)); }
Range Document::MakeRange(long start, long end) { return Range(this, &data_.body, start, end); }

void Document::SaveAs(const String& fileName, int fileFormat, bool addToRecentFiles) {
  (void)addToRecentFiles;  // there is no list of recent files
  // Only the docx formats are written; any other format number is refused.
  if (fileFormat == wdFormatDocument97)
    throw WordError("Saving in the Word 97-2003 format (.doc) is not available: this engine writes .docx only.");
  if (fileFormat != wdFormatXMLDocument && fileFormat != wdFormatDocumentDefault)
    throw WordError("The file format " + std::to_string(fileFormat) + " is not supported.");
  if (fileName.empty()) throw WordError("A file name is needed to save the document.");
  try {
    // Errors other than WordError are rethrown as WordError, and the document's name changes only
    // after a successful write.
    WriteDocx(data_, ToNativePath(fileName));
  } catch (const WordError&) {
    throw;
  } catch (const std::exception& e) {
    throw WordError(e.what());
  }
  name_ = fileName;
}

void Document::Close(int saveChanges) {
  // Only closing without saving is allowed.
  if (saveChanges != wdDoNotSaveChanges) throw WordError("Closing with saving is not supported: save with SaveAs first.");
  auto& docs = app_->Documents().docs_;
  for (auto it = docs.begin(); it != docs.end(); ++it)
    if (it->get() == this) {
      // Erasing destroys this Document, so nothing may touch its members afterwards; hence the
      // immediate return. A document not found in the list is left alone.
      docs.erase(it);  // frees this object
      return;
    }
}

Document& Documents::Add() {
  // Names count up as Document1, Document2 and so on; the counter is never reset, so names are not
  // reused.
  docs_.push_back(std::make_unique<Document>(app_, u"Document" + U(std::to_string(++counter_))));
  return *docs_.back();
}

Document& Documents::Item(int index) {
  if (index < 1 || index > Count()) throw WordError("The requested member of the collection does not exist (document " + std::to_string(index) + ").");
  // Documents are numbered from 1 in the order they were added.
  return *docs_[size_t(index - 1)];
}

// The application keeps one css::StyleCache in a shared pointer.
Application::Application() : documents_(this), styles_(std::make_shared<css::StyleCache>()) {}

// The clipboard is cleared in the destructor's body, before the members, the documents among them,
// are destroyed.
Application::~Application() { clipboard.Clear(); }

// saveChanges is ignored: the clipboard is cleared, then every document is destroyed without
// saving.
void Application::Quit(int saveChanges) {
  (void)saveChanges;
  clipboard.Clear();
  documents_.docs_.clear();
}

}  // namespace qm::word
