/*
 * Holds the document model's logic: property values interned into process-wide pools, style
 * inheritance, and a flat position scheme over stories with editing built on it. Each run
 * character, field and drawing takes one position, each paragraph mark one and each table row end
 * one; a table of contents counts only its result paragraphs. A Story caches its length and a
 * bookmark index keyed by its version. Edits here pass EditStory a lambda returning the length
 * change, which StoryChanged applies to the cached length or lets the cache lapse. Edits first
 * Locate a paragraph and offset, then split runs so the change falls between items.
 */
#include "Word/Model.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "platform/StringList.h"

namespace qm::word {

// ---- Interned property values ------------------------------------------------------------------

namespace {

// Hashes of a few telling fields; equality decides the rest.
struct Hasher {
  // Starts from a fixed seed; each << xors in std::hash of the value and then multiplies, so the
  // order of fields changes the result.
  size_t h = 1469598103934665603ull;
  template <typename T>
  Hasher& operator<<(const T& v) {
    h = (h ^ std::hash<T>()(v)) * 1099511628211ull;
    return *this;
  }
};

// Only some fields feed each hash; values that differ elsewhere share a bucket and are told apart
// by the type's equality in the set.
struct PropsHash {
  size_t operator()(const RunProps& r) const {
    Hasher h;
    h << r.styleId << r.font << r.size << r.bold << r.italic << r.color << r.lang;
    return h.h;
  }
  size_t operator()(const ParaProps& p) const {
    Hasher h;
    h << p.styleId << p.indentLeft << p.spaceBefore << p.spaceAfter << p.shading << p.tabs.size();
    // Optional fields are hashed only when set, so a missing value and any present one usually
    // differ.
    if (p.alignment) h << int(*p.alignment);
    if (p.list) h << p.list->listId << p.list->level;
    return h.h;
  }
  size_t operator()(const Borders& b) const {
    Hasher h;
    // An absent side contributes -1, so a missing border hashes differently from a present one.
    for (const auto* side : {&b.top, &b.left, &b.bottom, &b.right, &b.insideH, &b.insideV})
      if (*side) h << int((*side)->style) << (*side)->width << (*side)->color;
      else h << -1;
    return h.h;
  }
  size_t operator()(const Padding& p) const {
    Hasher h;
    h << p.top << p.left << p.bottom << p.right;
    return h.h;
  }
};

// insert returns the existing element when an equal value is already pooled, so equal values share
// one address. Elements of an unordered_set keep their addresses through rehashing, which lets the
// pointers outlive later inserts.
template <typename T>
const T* InternValue(const T& v) {
  // One pool per type for the whole process: values are few, and a pointer handed out stays
  // valid for good, whichever thread or document made it.
  static std::mutex mutex;
  static std::unordered_set<T, PropsHash> pool;
  std::lock_guard lock(mutex);
  return &*pool.insert(v).first;
}

}  // namespace

// Shared<T>::Intern for these four property types goes through the per-type pool above.
template <>
const RunProps* Shared<RunProps>::Intern(const RunProps& v) { return InternValue(v); }
template <>
const ParaProps* Shared<ParaProps>::Intern(const ParaProps& v) { return InternValue(v); }
template <>
const Borders* Shared<Borders>::Intern(const Borders& v) { return InternValue(v); }
template <>
const Padding* Shared<Padding>::Intern(const Padding& v) { return InternValue(v); }

namespace {

// A layer overrides only what it sets; for strings, empty counts as unset.
template <typename T>
void Take(std::optional<T>& into, const std::optional<T>& from) {
  if (from) into = from;
}
void Take(String& into, const String& from) {
  if (!from.empty()) into = from;
}

// Applies `over` on top of `into`, field by field: set values win.
void MergePara(ParaProps& into, const ParaProps& over) {
  Take(into.styleId, over.styleId);
  Take(into.alignment, over.alignment);
  Take(into.outlineLevel, over.outlineLevel);
  Take(into.indentLeft, over.indentLeft);
  Take(into.indentRight, over.indentRight);
  Take(into.indentFirstLine, over.indentFirstLine);
  Take(into.spaceBefore, over.spaceBefore);
  Take(into.spaceAfter, over.spaceAfter);
  // Line spacing and its exact flag move as a pair, so a value never ends up with the other
  // layer's exactness.
  if (over.lineSpacing || over.lineSpacingExact) {
    into.lineSpacing = over.lineSpacing;
    into.lineSpacingExact = over.lineSpacingExact;
  }
  // Borders are replaced whole when the upper layer has any side.
  if (over.borders.Any()) into.borders = over.borders;
  Take(into.shading, over.shading);
  Take(into.list, over.list);
  if (!over.tabs.empty()) into.tabs = over.tabs;
  // Flags are OR-ed: once a lower layer sets one, a later layer cannot turn it off.
  into.keepNext = into.keepNext || over.keepNext;
  into.keepLines = into.keepLines || over.keepLines;
  into.pageBreakBefore = into.pageBreakBefore || over.pageBreakBefore;
  into.bidi = into.bidi || over.bidi;
}

Style MakeStyle(const char* id, const char* name, StyleType type, int number) {
  Style s;
  s.id = U(id);
  s.name = U(name);
  s.type = type;
  s.builtinNumber = number;
  return s;
}

// Where an insertion at a paragraph offset goes: before item `index`, after splitting the run
// there when `split` > 0 (characters of the run kept before the insertion point).
struct ItemPoint {
  size_t index = 0;
  size_t split = 0;
};

// Insertion point for new content at offset `off` of the paragraph: after bookmark ends that sit
// there (text typed after a bookmark stays out of it), before bookmark starts.
ItemPoint FindPoint(const Paragraph& p, long off, bool afterAllMarkers = false) {
  // acc counts the positions taken by items before item i.
  long acc = 0;
  size_t i = 0;
  for (; i < p.items.size(); ++i) {
    const Inline& it = p.items[i];
    long len = ItemLength(it);
    // Zero-length items are markers; those before the offset are passed over.
    if (len == 0) {
      if (acc < off) continue;
      // At the offset, bookmark ends are skipped so the point follows them; with afterAllMarkers
      // every marker there is skipped.
      if (std::holds_alternative<BookmarkEnd>(it) || afterAllMarkers) continue;
      return {i, 0};
    }
    // For runs "ab" and "cde" with off 3: item 1 starts at acc 2 and 3 < 5, so the result is {1,
    // 1}, one character into "cde".
    if (acc == off) return {i, 0};
    if (off < acc + len) return {i, size_t(off - acc)};
    acc += len;
  }
  // An offset at or past the last item's end lands after all items.
  return {i, 0};
}

// Splits the run at the point so that the point falls between items; returns the item index.
size_t SplitAt(Paragraph& p, ItemPoint pt) {
  // With no split the run stays whole. Otherwise the tail copies the run's properties: "cde" split
  // at 1 becomes "c" and "de", and the index of "de" is returned.
  if (pt.split == 0) return pt.index;
  Run& r = std::get<Run>(p.items[pt.index]);
  Run tail = r;
  tail.text = r.text.substr(pt.split);
  r.text.resize(pt.split);
  p.items.insert(p.items.begin() + long(pt.index) + 1, std::move(tail));
  return pt.index + 1;
}

struct Loc {
  std::vector<Block>* container = nullptr;  // holds the paragraph (null inside a table of contents)
  size_t blockIndex = 0;
  Paragraph* paragraph = nullptr;
  // Position of the paragraph's first character in the story.
  long paraStart = 0;
  long offset = 0;  // within the paragraph's items
  // How many tables enclose the paragraph; 0 at the top of the story.
  int depth = 0;
};

// Walks blocks from `from`, advancing acc past each one exactly as BlockLength counts them, and
// fills out with the paragraph holding pos. pos may be moved forward by the row-end and
// table-of-contents rules; false means no paragraph at or after it.
bool FindIn(std::vector<Block>& blocks, size_t from, long& acc, long pos, int depth, Loc& out) {
  for (size_t b = from; b < blocks.size(); ++b) {
    Block& blk = blocks[b];
    if (Paragraph* p = blk.AsParagraph()) {
      long len = ParagraphLength(*p);
      // A paragraph "ab" at acc 0 has length 3, so pos 2 gives offset 2, the place of its mark.
      if (pos >= acc && pos < acc + len) {
        out = {&blocks, b, p, acc, pos - acc, depth};
        return true;
      }
      acc += len;
    } else if (Table* t = blk.AsTable()) {
      for (Row& r : t->rows) {
        for (Cell& c : r.cells)
          if (FindIn(c.blocks, 0, acc, pos, depth + 1, out)) return true;
        // The row-end position: what is inserted there goes to the next paragraph.
        if (pos == acc) {
          // Shifting pos by one sends the search to whatever paragraph follows the row end.
          pos = acc + 1;
        }
        acc += 1;
      }
    } else if (TocBlock* toc = blk.AsToc()) {
      long len = 0;
      for (const Paragraph& p : toc->result) len += ParagraphLength(p);
      // Insertions inside a table of contents go to the paragraph after it.
      if (pos >= acc && pos < acc + len) pos = acc + len;
      acc += len;
    }
  }
  return false;
}

// The top-level block holding pos and where it starts, searched from the nearer end (the job
// writes at the end of long documents).
size_t TopBlockAt(Story& s, long pos, long& start) {
  long total = StoryLength(s);
  if (s.blocks.empty()) {
    start = 0;
    return 0;
  }
  // Positions in the latter half are found by walking back from the end, subtracting each block's
  // length from the total.
  if (pos * 2 >= total) {
    long acc = total;
    for (size_t b = s.blocks.size(); b-- > 0;) {
      acc -= BlockLength(s.blocks[b]);
      if (pos >= acc) {
        start = acc;
        return b;
      }
    }
    start = 0;
    return 0;
  }
  long acc = 0;
  for (size_t b = 0; b < s.blocks.size(); ++b) {
    long len = BlockLength(s.blocks[b]);
    if (pos < acc + len) {
      start = acc;
      return b;
    }
    acc += len;
  }
  // pos at or past the total falls in the last block.
  start = acc - BlockLength(s.blocks.back());
  return s.blocks.size() - 1;
}

// The paragraph holding `pos`; positions past the end fall before the final paragraph mark.
Loc Locate(Story& s, long pos) {
  // Clamped to [0, total - 1]; total - 1 is the final paragraph mark, so positions past the end go
  // before it.
  long total = StoryLength(s);
  if (pos < 0) pos = 0;
  if (pos > total - 1) pos = total - 1;
  Loc loc;
  long acc = 0;
  size_t from = TopBlockAt(s, pos, acc);
  // FindIn begins at the top block holding pos, with acc already at that block's start.
  if (FindIn(s.blocks, from, acc, pos, 0, loc)) return loc;
  // Only possible when the story ends with a table: append the final paragraph it lacks.
  EditStory(s, [&] {
    s.blocks.emplace_back(Paragraph{});
    return 1L;
  });
  Paragraph* p = s.blocks.back().AsParagraph();
  // After FindIn, acc equals the old story length, which is where the new paragraph starts.
  return {&s.blocks, s.blocks.size() - 1, p, acc, 0, 0};
}

// Splits the located paragraph at its offset; the part before gets a fresh mark. Returns the
// index of the part after (the original paragraph).
size_t SplitParagraph(Loc& loc) {
  // The items before the point move into a new paragraph inserted ahead of this one, which copies
  // its properties and mark formatting.
  Paragraph& p = *loc.paragraph;
  size_t at = SplitAt(p, FindPoint(p, loc.offset));
  Paragraph before;
  before.props = p.props;
  before.markProps = p.markProps;
  before.items.assign(std::make_move_iterator(p.items.begin()),
                      std::make_move_iterator(p.items.begin() + long(at)));
  p.items.erase(p.items.begin(), p.items.begin() + long(at));
  auto& c = *loc.container;
  c.insert(c.begin() + long(loc.blockIndex), Block(std::move(before)));
  // Inserting into the vector can move its elements, so the paragraph pointer is fetched again.
  loc.paragraph = c[loc.blockIndex + 1].AsParagraph();
  return loc.blockIndex + 1;
}

// Formatting for text inserted before item `index`.
RunProps PropsForInsert(const Paragraph& p, size_t index) {
  // Looks back over zero-length markers to the nearest run; a field or drawing in between ends the
  // search.
  for (size_t i = index; i-- > 0;) {
    if (const Run* r = std::get_if<Run>(&p.items[i])) {
      RunProps props = r->props;
      if (r->link) props.styleId.clear();  // text after a link is not part of it
      return props;
    }
    if (ItemLength(p.items[i]) > 0) break;
  }
  // Looking forward, a link run is not extended, so the next run's formatting is used only when it
  // is not a link.
  for (size_t i = index; i < p.items.size(); ++i) {
    if (const Run* r = std::get_if<Run>(&p.items[i])) {
      if (r->link) break;
      return r->props;
    }
    if (ItemLength(p.items[i]) > 0) break;
  }
  // A paragraph with no content takes its mark's formatting; otherwise default properties are
  // used.
  bool empty = std::none_of(p.items.begin(), p.items.end(), [](const Inline& it) { return ItemLength(it) > 0; });
  return empty ? *p.markProps : RunProps{};
}

void CollectParagraphs(std::vector<Block>& blocks, long& acc, int depth, std::vector<ParagraphRef>& out);

// Counts positions just as BlockLength does and records each paragraph with its start, depth and
// whether it belongs to a table of contents.
void CollectBlock(Block& blk, long& acc, int depth, std::vector<ParagraphRef>& out) {
  {
    if (Paragraph* p = blk.AsParagraph()) {
      out.push_back({p, acc, depth, false});
      acc += ParagraphLength(*p);
    } else if (Table* t = blk.AsTable()) {
      for (Row& r : t->rows) {
        for (Cell& c : r.cells) CollectParagraphs(c.blocks, acc, depth + 1, out);
        // Each row end takes one position after its cells.
        acc += 1;
      }
    } else if (TocBlock* toc = blk.AsToc()) {
      for (Paragraph& p : toc->result) {
        out.push_back({&p, acc, depth, true});
        acc += ParagraphLength(p);
      }
    }
  }
}

void CollectParagraphs(std::vector<Block>& blocks, long& acc, int depth, std::vector<ParagraphRef>& out) {
  for (Block& blk : blocks) CollectBlock(blk, acc, depth, out);
}

// Visits the items of every paragraph that overlap [start, end), splitting runs at the edges.
void ForEachItemIn(Story& s, long start, long end, const std::function<void(Paragraph&, Inline&)>& fn,
                   const std::function<void(Paragraph&)>& markFn) {
  // Applies fn to each item with length inside the range, and markFn to each paragraph whose mark
  // falls inside it.
  if (end <= start) return;
  EditStory(s, [&] {
    // Splitting only rearranges a paragraph's items, never the blocks, so the collected paragraph
    // pointers stay valid.
    for (const ParagraphRef& ref : ParagraphsOverlapping(s, start, end)) {
      Paragraph& p = *ref.paragraph;
      long len = ParagraphLength(p);
      if (ref.start + len <= start || ref.start >= end) continue;
      // to stops at len - 1 so the mark is never reached through the items; it is handled
      // separately by markFn.
      long from = std::max(start - ref.start, 0L), to = std::min(end - ref.start, len - 1);
      if (to > from) {
        size_t a = SplitAt(p, FindPoint(p, from));
        // The end point is found after the first split, so it accounts for the item that split
        // added.
        size_t b = SplitAt(p, FindPoint(p, to));
        for (size_t i = a; i < b; ++i)
          if (ItemLength(p.items[i]) > 0) fn(p, p.items[i]);
      }
      // The mark is the paragraph's last position.
      long markPos = ref.start + len - 1;
      if (markFn && markPos >= start && markPos < end) markFn(p);
    }
    return 0L;
  });
}

// A multiset keeps duplicate names, so the count reflects every start marker, including those in
// table cells and tables of contents.
void IndexBookmarks(const std::vector<Block>& blocks, std::multiset<String>& out) {
  auto para = [&](const Paragraph& p) {
    for (const Inline& it : p.items)
      if (auto* b = std::get_if<BookmarkStart>(&it)) out.insert(b->name);
  };
  for (const Block& b : blocks) {
    if (const Paragraph* p = b.AsParagraph()) para(*p);
    else if (const Table* t = b.AsTable()) {
      for (const Row& r : t->rows)
        for (const Cell& c : r.cells) IndexBookmarks(c.blocks, out);
    } else if (const TocBlock* toc = b.AsToc()) {
      for (const Paragraph& p : toc->result) para(p);
    }
  }
}

// When the version has moved, the length and the bookmark index are rebuilt from scratch.
void EnsureCache(const Story& s) {
  if (s.cacheVersion == s.version) return;
  long n = 0;
  for (const Block& b : s.blocks) n += BlockLength(b);
  s.cachedLength = n;
  s.cachedBookmarks.clear();
  IndexBookmarks(s.blocks, s.cachedBookmarks);
  s.cacheVersion = s.version;
}

// Adds only to a current cache; a stale one is rebuilt completely on next use anyway.
void NoteBookmarks(Story& s, const std::vector<Block>& blocks) {
  if (s.cacheVersion != s.version) return;
  IndexBookmarks(blocks, s.cachedBookmarks);
}

}  // namespace

// ---- Formatting -----------------------------------------------------------------------------

void RunProps::Merge(const RunProps& o) {
  // Every property set in o replaces the one here; unset ones leave it alone.
  Take(styleId, o.styleId);
  Take(bold, o.bold);
  Take(italic, o.italic);
  Take(strike, o.strike);
  Take(doubleStrike, o.doubleStrike);
  Take(caps, o.caps);
  Take(smallCaps, o.smallCaps);
  Take(hidden, o.hidden);
  Take(underline, o.underline);
  Take(verticalAlign, o.verticalAlign);
  Take(font, o.font);
  Take(fontEastAsia, o.fontEastAsia);
  Take(size, o.size);
  Take(color, o.color);
  Take(shading, o.shading);
  Take(highlight, o.highlight);
  Take(lang, o.lang);
  Take(langEastAsia, o.langEastAsia);
  Take(spacing, o.spacing);
}

// A field adds its result text, though it counts as one position, so this text's length can differ
// from ParagraphLength minus one.
String Paragraph::Text() const {
  String t;
  for (const Inline& it : items) {
    if (const Run* r = std::get_if<Run>(&it)) t += r->text;
    else if (const Field* f = std::get_if<Field>(&it)) t += f->result;
  }
  return t;
}

// Example: heading levels 1–3 with hyperlinks and page numbers give TOC \o "1-3" \h.
String TocOptions::AsFieldCode() const {
  String c = u"TOC";
  if (useHeadingStyles || useOutlineLevels) {
    c += u" \\o \"" + U(std::to_string(upperHeadingLevel)) + u"-" + U(std::to_string(lowerHeadingLevel)) + u"\"";
  }
  if (useHyperlinks) c += u" \\h";
  if (hidePageNumbersInWeb) c += u" \\z";
  if (useOutlineLevels) c += u" \\u";
  if (!includePageNumbers) c += u" \\n";
  if (useFields) c += u" \\f";
  return c;
}

// A story never starts empty: one paragraph, so its length is 1.
Story::Story() { blocks.emplace_back(Paragraph{}); }

// Only the blocks are copied; the other members take their default initial values.
Story::Story(const Story& o) : blocks(o.blocks) {}

Story::Story(Story&& o) {
  // The source's watch is fired before its blocks are moved out.
  o.watch.Fire();  // its content leaves it
  blocks = std::move(o.blocks);
}

Story& Story::operator=(const Story& o) {
  if (this != &o)
    EditStory(*this, [&]() -> std::optional<long> {
      blocks = o.blocks;
      return std::nullopt;
    });
  return *this;
}

Story& Story::operator=(Story&& o) {
  if (this != &o) {
    o.watch.Fire();
    EditStory(*this, [&]() -> std::optional<long> {
      blocks = std::move(o.blocks);
      return std::nullopt;
    });
  }
  return *this;
}

// Level i's text lists every number up to its own: level index 1 gives "%1.%2.", indentLeft 18·2 +
// 3 = 39 and hanging 21.
ListDefinition ListDefinition::Numbered(NumberFormat format, int start) {
  ListDefinition d;
  for (int i = 0; i < 9; ++i) {
    ListLevel l;
    l.format = format;
    l.start = start;
    l.text.clear();
    for (int k = 0; k <= i; ++k) l.text += u"%" + U(std::to_string(k + 1)) + u".";
    l.indentLeft = 18.0 * (i + 1) + 3.0 * i;
    l.hanging = 18 + 3.0 * i;
    d.levels.push_back(l);
  }
  return d;
}

// The three bullet glyphs repeat across the nine levels; each level indents 18 more with a fixed
// hanging of 18.
ListDefinition ListDefinition::Bulleted() {
  ListDefinition d;
  const char16_t* bullets[3] = {u"\u2022", u"\u25E6", u"\u25AA"};
  for (int i = 0; i < 9; ++i) {
    ListLevel l;
    l.format = NumberFormat::Bullet;
    l.text = bullets[i % 3];
    l.indentLeft = 18.0 * (i + 1);
    l.hanging = 18;
    d.levels.push_back(l);
  }
  return d;
}

DocumentData::DocumentData() {
  // Built-in styles in Word's manner: a plain Normal, headings that stand out and carry outline
  // levels, indented table-of-contents entries and the usual blue underlined link.
  Style normal = MakeStyle("Normal", "Normal", StyleType::Paragraph, -1);
  // Style order: Normal, nine headings, nine TOC styles, then Hyperlink.
  normal.run.font = u"Calibri";
  normal.run.size = 11;
  normal.para.spaceAfter = 6;
  normal.para.lineSpacing = 1.08;
  styles.push_back(normal);
  const double sizes[9] = {16, 14, 13, 12, 11, 11, 11, 10.5, 10.5};
  for (int i = 0; i < 9; ++i) {
    std::string n = std::to_string(i + 1);
    Style h = MakeStyle(("Heading" + n).c_str(), ("heading " + n).c_str(), StyleType::Paragraph, -2 - i);
    h.basedOn = u"Normal";
    h.next = u"Normal";
    // Outline levels are 0-based: "heading 1" has level 0.
    h.outlineLevel = i;
    h.para.keepNext = true;
    h.para.keepLines = true;
    h.para.spaceBefore = i == 0 ? 18 : 12;
    h.para.spaceAfter = 6;
    h.run.font = u"Calibri Light";
    h.run.size = sizes[i];
    h.run.bold = true;
    // From the fourth heading on, italic alternates: indices 3, 5 and 7 are italic, the others
    // explicitly not.
    if (i >= 3) h.run.italic = (i % 2 == 1);
    // The first three headings use one color and the rest another.
    h.run.color = i < 3 ? 0x2F5496u : 0x1F3763u;
    styles.push_back(h);
  }
  for (int i = 0; i < 9; ++i) {
    std::string n = std::to_string(i + 1);
    Style t = MakeStyle(("TOC" + n).c_str(), ("toc " + n).c_str(), StyleType::Paragraph, -20 - i);
    t.basedOn = u"Normal";
    t.next = u"Normal";
    // TOC entries indent 11 more per level, starting at 0.
    t.para.indentLeft = 11.0 * i;
    t.para.spaceAfter = 3;
    styles.push_back(t);
  }
  Style link = MakeStyle("Hyperlink", "Hyperlink", StyleType::Character, -86);
  link.run.color = 0x0563C1u;
  link.run.underline = Underline::Single;
  styles.push_back(link);
}

namespace {
// Word's names as shown ("Heading 1", "TOC 1") for the lower-case built-in names.
String Shown(const Style& s) {
  // "heading 2" becomes "Heading 2" and "toc 3" becomes "TOC 3"; other names are unchanged.
  String n = s.name;
  if (n.rfind(u"heading ", 0) == 0) n[0] = u'H';
  else if (n.rfind(u"toc ", 0) == 0) n = u"TOC " + n.substr(4);
  return n;
}
}  // namespace

String StyleDisplayName(const Style& s) { return Shown(s); }

const Style* DocumentData::FindStyle(const String& key) const {
  // The first style matching by id, name or shown name wins.
  for (const Style& s : styles)
    if (SameText(s.id, key) || SameText(s.name, key) || SameText(Shown(s), key)) return &s;
  return nullptr;
}
Style* DocumentData::FindStyle(const String& key) {
  return const_cast<Style*>(static_cast<const DocumentData*>(this)->FindStyle(key));
}
const Style* DocumentData::FindStyleByNumber(int n) const {
  // 0 means no built-in number, so it never matches.
  if (n == 0) return nullptr;
  for (const Style& s : styles)
    if (s.builtinNumber == n) return &s;
  return nullptr;
}

// The returned id is the new count, so the first list added gets 1.
int DocumentData::AddList(ListDefinition def) {
  lists.push_back(std::move(def));
  return int(lists.size());
}

bool IsValidBookmarkName(const String& name) {
  // At most 40 UTF-16 units, starting with a letter or underscore. Letters are ASCII plus code
  // units from 0xC0 up, except a few listed ones, a top range and surrogate halves, so characters
  // beyond the basic plane are refused.
  if (name.empty() || name.size() > 40) return false;
  auto letter = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0xD800 && c <= 0xDFFF) && c < 0xFFF0);
  };
  auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  if (!letter(name[0]) && name[0] != u'_') return false;
  for (char16_t c : name)
    if (!letter(c) && !digit(c) && c != u'_') return false;
  return true;
}

namespace {
// Follows basedOn from id, stopping at a missing style, a repeat or 20 entries. Reversing puts the
// base first, so later merges let derived styles win.
void StyleChain(const DocumentData& doc, const String& id, std::vector<const Style*>& chain) {
  const Style* s = doc.FindStyle(id);
  while (s && chain.size() < 20 && std::find(chain.begin(), chain.end(), s) == chain.end()) {
    chain.push_back(s);
    s = s->basedOn.empty() ? nullptr : doc.FindStyle(s->basedOn);
  }
  std::reverse(chain.begin(), chain.end());
}
}  // namespace

ParaProps EffectiveParaProps(const DocumentData& doc, const ParaProps& direct) {
  std::vector<const Style*> chain;
  // An empty style id means Normal.
  StyleChain(doc, direct.styleId.empty() ? String(u"Normal") : direct.styleId, chain);
  ParaProps r;
  for (const Style* s : chain) {
    MergePara(r, s->para);
    // A style's own outlineLevel overrides the one its paragraph properties gave.
    if (s->outlineLevel) r.outlineLevel = s->outlineLevel;
  }
  MergePara(r, direct);
  // Set last because merging copied in whatever style id the style layers held.
  r.styleId = direct.styleId.empty() ? String(u"Normal") : direct.styleId;
  return r;
}

// Layers in order: paragraph style chain, the run's character style chain, then the run's direct
// properties.
RunProps EffectiveRunProps(const DocumentData& doc, const ParaProps& para, const RunProps& direct) {
  std::vector<const Style*> chain;
  StyleChain(doc, para.styleId.empty() ? String(u"Normal") : para.styleId, chain);
  RunProps r;
  for (const Style* s : chain) r.Merge(s->run);
  if (!direct.styleId.empty()) {
    std::vector<const Style*> cs;
    StyleChain(doc, direct.styleId, cs);
    for (const Style* s : cs) r.Merge(s->run);
  }
  r.Merge(direct);
  return r;
}

int EffectiveOutlineLevel(const DocumentData& doc, const Paragraph& p) {
  ParaProps e = EffectiveParaProps(doc, p.props);
  // Only levels 0–8 count as outline levels; 9 stands for none.
  if (e.outlineLevel && *e.outlineLevel >= 0 && *e.outlineLevel <= 8) return *e.outlineLevel;
  return 9;
}

// ---- Positions --------------------------------------------------------------------------------

long ItemLength(const Inline& item) {
  // A run counts its UTF-16 units; fields and drawings count one; other items count zero.
  if (const Run* r = std::get_if<Run>(&item)) return long(r->text.size());
  if (std::holds_alternative<Field>(item) || AsDrawing(item) != nullptr) return 1;
  return 0;
}

long ParagraphLength(const Paragraph& p) {
  // Starts at 1 for the mark, so an empty paragraph has length 1.
  long n = 1;
  for (const Inline& it : p.items) n += ItemLength(it);
  return n;
}

long BlockLength(const Block& b) {
  if (const Paragraph* p = b.AsParagraph()) return ParagraphLength(*p);
  long n = 0;
  // One row with two cells, each holding an empty paragraph, gives 1 + 1 + 1 = 3.
  if (const Table* t = b.AsTable()) {
    for (const Row& r : t->rows) {
      for (const Cell& c : r.cells)
        for (const Block& x : c.blocks) n += BlockLength(x);
      n += 1;
    }
  } else if (const TocBlock* toc = b.AsToc()) {
    for (const Paragraph& p : toc->result) n += ParagraphLength(p);
  }
  return n;
}

long StoryLength(const Story& s) {
  EnsureCache(s);
  return s.cachedLength;
}

void StoryWillChange(Story& s) { s.watch.Fire(); }

void StoryChanged(Story& s, std::optional<long> delta) {
  // Cache current at version 4 with length 10 and delta 3: version 5, length 13, cache version 5.
  // Without a delta or with a stale cache only the version moves.
  bool valid = delta && s.cacheVersion == s.version;
  s.version++;
  if (valid) {
    s.cachedLength += *delta;
    s.cacheVersion = s.version;
  }
}

bool StoryHasBookmark(const Story& s, const String& name) {
  EnsureCache(s);
  return s.cachedBookmarks.count(name) > 0;
}

std::vector<ParagraphRef> ParagraphsOverlapping(Story& s, long start, long end) {
  std::vector<ParagraphRef> out;
  // start is clamped into the story, and stop is at least start + 1, so an empty range still finds
  // the paragraph holding start.
  long total = StoryLength(s);
  if (start >= total) start = total - 1;
  if (start < 0) start = 0;
  long stop = std::max(end, start + 1);
  long acc = 0;
  // Walks top blocks from the one holding start until their positions pass stop; depths restart at
  // 0 for each top block.
  for (size_t b = TopBlockAt(s, start, acc); b < s.blocks.size() && acc < stop; ++b) {
    std::vector<ParagraphRef> refs;
    CollectBlock(s.blocks[b], acc, 0, refs);
    for (const ParagraphRef& r : refs)
      if (r.start < stop && start < r.start + ParagraphLength(*r.paragraph)) out.push_back(r);
  }
  return out;
}

bool AtParagraphStart(Story& s, long pos) {
  // True only when some paragraph begins exactly at pos.
  for (const ParagraphRef& r : ParagraphsOverlapping(s, pos, pos))
    if (r.start == pos) return true;
  return false;
}

std::vector<ParagraphRef> ListParagraphs(Story& s) {
  std::vector<ParagraphRef> out;
  long acc = 0;
  // Every paragraph in story order, including those in tables and tables of contents.
  CollectParagraphs(s.blocks, acc, 0, out);
  return out;
}

// ---- Editing ------------------------------------------------------------------------------------

long InsertText(DocumentData& doc, Story& s, long pos, const String& text) {
  (void)doc;
  // Text is cut at each '\r': each piece becomes a run, each '\r' a paragraph mark. "ab\rc" at
  // position 5 puts "ab" at 5, a mark at 7 and "c" at 8, and returns 4.
  long inserted = 0;
  size_t from = 0;
  while (from <= text.size()) {
    size_t cr = text.find(u'\r', from);
    String piece = text.substr(from, cr == String::npos ? String::npos : cr - from);
    if (!piece.empty()) {
      // Located again for each piece because the earlier edits have moved things.
      Loc loc = Locate(s, pos);
      const long n = EditStory(s, [&] {
        Paragraph& p = *loc.paragraph;
        size_t at = SplitAt(p, FindPoint(p, loc.offset));
        Run run;
        run.props = PropsForInsert(p, at);
        run.text = piece;
        p.items.insert(p.items.begin() + long(at), std::move(run));
        return long(piece.size());
      });
      pos += n;
      inserted += n;
    }
    // A trailing '\r' leaves an empty last piece, which adds nothing; empty text returns 0.
    if (cr == String::npos) break;
    inserted += InsertParagraphMark(s, pos);
    pos += 1;
    from = cr + 1;
  }
  return inserted;
}

long InsertParagraphMark(Story& s, long pos) {
  Loc loc = Locate(s, pos);
  return EditStory(s, [&] {
    SplitParagraph(loc);
    return 1L;
  });
}

const std::vector<SectionRef>& ListSections(DocumentData& doc) {
  // Every header, footer and page set-up accessor asks for the sections: walking a long body
  // each time made them cost as much as the document.
  if (doc.sections.version == doc.body.version) return doc.sections.list;
  std::vector<SectionRef>& out = doc.sections.list;
  out.clear();
  long acc = 0;
  // Only top-level paragraphs can carry a section break. Each entry pairs a section with the
  // position just after that paragraph; lastSection ends at the body's end.
  for (Block& b : doc.body.blocks) {
    acc += BlockLength(b);
    if (Paragraph* p = b.AsParagraph())
      if (p->sectionBreak) out.push_back({p->sectionBreak.get(), acc});
  }
  out.push_back({&doc.lastSection, acc});
  doc.sections.version = doc.body.version;
  return out;
}

long InsertSectionBreak(DocumentData& doc, long pos) {
  Story& s = doc.body;
  Loc loc = Locate(s, pos);
  // Refused inside tables and tables of contents, before anything changes.
  if (loc.depth > 0 || loc.container != &s.blocks)
    throw std::runtime_error("A section break cannot be inserted inside a table.");
  // The section being split: the one whose break follows this paragraph.
  Section* split = &doc.lastSection;
  // The first break at or after this paragraph closes the section being split; with none, it is
  // the last section.
  for (size_t b = loc.blockIndex; b < s.blocks.size(); ++b) {
    Paragraph* p = s.blocks[b].AsParagraph();
    if (p && p->sectionBreak) {
      split = p->sectionBreak.get();
      break;
    }
  }
  return EditStory(s, [&] {
    size_t after = SplitParagraph(loc);
    // The part before the break becomes a section of its own with the same settings; the part
    // after keeps the split section, now showing the previous section's header and footer and
    // continuing its page numbers.
    auto before = std::make_shared<Section>(*split);
    split->header = HeaderFooterStory{};
    split->footer = HeaderFooterStory{};
    split->restartNumbering = false;
    split->startingNumber = 1;
    // after - 1 is the new paragraph holding the text before the point; it now carries the break.
    s.blocks[after - 1].AsParagraph()->sectionBreak = std::move(before);
    return 1L;
  });
}

long InsertBlocks(Story& s, long pos, std::vector<Block> blocks) {
  if (blocks.empty()) return 0;
  long n = 0;
  for (const Block& b : blocks) n += BlockLength(b);
  Loc loc = Locate(s, pos);
  // A null container means a table of contents, where blocks cannot go.
  if (!loc.container) throw std::runtime_error("Content cannot be inserted there.");
  EditStory(s, [&] {
    size_t at = loc.blockIndex;
    long split = 0;
    // An offset of 0 inserts before the paragraph; otherwise it is split first and the blocks go
    // between the two parts.
    if (loc.offset > 0) {
      SplitParagraph(loc);  // a new paragraph mark: one more position than the blocks bring
      at = loc.blockIndex + 1;
      split = 1;
    }
    auto& c = *loc.container;
    // Recorded before the blocks are moved into the container.
    NoteBookmarks(s, blocks);
    c.insert(c.begin() + long(at), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    // The story's change includes the new mark, but the count returned to the caller covers only
    // the blocks.
    return n + split;
  });
  return n;
}

long InsertInline(DocumentData& doc, Story& s, long pos, Inline item) {
  (void)doc;
  Loc loc = Locate(s, pos);
  return EditStory(s, [&] {
    Paragraph& p = *loc.paragraph;
    bool isEnd = std::holds_alternative<BookmarkEnd>(item);
    // A bookmark end goes after every marker at its offset, so it follows a start placed at the
    // same spot.
    size_t at = SplitAt(p, FindPoint(p, loc.offset, isEnd));
    long len = ItemLength(item);
    // Only a current cache is updated; a stale one is rebuilt from scratch.
    if (auto* b = std::get_if<BookmarkStart>(&item); b && s.cacheVersion == s.version) s.cachedBookmarks.insert(b->name);
    p.items.insert(p.items.begin() + long(at), std::move(item));
    return len;
  });
}

void ForEachRunProps(Story& s, long start, long end, bool marks, const std::function<void(RunProps&)>& fn) {
  // With marks set, paragraph marks inside the range are also passed to fn.
  ForEachItemIn(
      s, start, end,
      [&](Paragraph&, Inline& it) {
        if (Run* r = std::get_if<Run>(&it)) r->props.Edit(fn);
        else if (Field* f = std::get_if<Field>(&it)) f->props.Edit(fn);
        else if (Drawing* d = AsDrawing(it)) d->props.Edit(fn);
      },
      marks ? std::function<void(Paragraph&)>([&](Paragraph& p) { p.markProps.Edit(fn); }) : nullptr);
}

void ForEachInline(Story& s, long start, long end, const std::function<void(Inline&)>& fn) {
  // Only items with length are visited; markers in the range are skipped.
  ForEachItemIn(s, start, end, [&](Paragraph&, Inline& it) { fn(it); }, nullptr);
}

std::vector<Paragraph*> ParagraphsIn(Story& s, long start, long end) {
  std::vector<Paragraph*> out;
  // Includes every paragraph touching the range, table cells too.
  for (const ParagraphRef& r : ParagraphsOverlapping(s, start, end)) out.push_back(r.paragraph);
  return out;
}

long DeleteText(Story& s, long start, long end) {
  if (end <= start) return 0;
  // Checked before anything changes: a refused range leaves the story as it was.
  for (const ParagraphRef& ref : ParagraphsOverlapping(s, start, end)) {
    long len = ParagraphLength(*ref.paragraph);
    if (ref.start + len <= start || ref.start >= end) continue;
    if (end > ref.start + len - 1) throw std::runtime_error("Only text inside one paragraph can be replaced.");
  }
  return -EditStory(s, [&] {
    long removed = 0;
    for (const ParagraphRef& ref : ParagraphsOverlapping(s, start, end)) {
      Paragraph& p = *ref.paragraph;
      long len = ParagraphLength(p);
      if (ref.start + len <= start || ref.start >= end) continue;
      // to needs no clamp: the check above keeps it before the mark.
      long from = std::max(start - ref.start, 0L), to = end - ref.start;
      size_t a = SplitAt(p, FindPoint(p, from));
      size_t b = SplitAt(p, FindPoint(p, to));
      // Erasing from the back keeps the indices still to visit valid; zero-length markers in the
      // range stay.
      for (size_t i = b; i-- > a;) {
        if (ItemLength(p.items[i]) > 0) {
          removed += ItemLength(p.items[i]);
          p.items.erase(p.items.begin() + long(i));
        }
      }
    }
    // The lambda returns the change as a negative number, and the outer minus turns it into the
    // count removed.
    return -removed;
  });
}

}  // namespace qm::word
