// Tables of an imported page: rows and cells placed on a grid (column and row spans), cell
// content laid out like any other content, and column widths worked out the way a browser's
// automatic layout does, from the widths the page asks for and the content's own.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Word/HtmlImportInternal.h"

namespace qm::word::html {

using namespace qm::css;

namespace {

// Packs a CSS color into one 0xRRGGBB value for the model's shading; for example r=255, g=128, b=0
// gives 0xFF8000.
uint32_t Rgb(const css::Color& c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// Gives a rough width for one character as a fraction of the font size. The font is chosen by
// matching substrings of its lowercased name, and the first match wins, so a name containing both
// "mono" and "times" gets 0.6.
double CharFactor(const String& font, char16_t c) {
  // Characters in these ranges count as one full font size wide whatever the font.
  // MeasureParagraph relies on this (w >= size) to treat each of them as a word of its own.
  if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFF00 && c <= 0xFF60))
    return 1.0;
  std::string f;
  // Lowercases ASCII capitals only; any other character is cut to 7 bits, which is enough to match
  // the plain ASCII substrings below.
  for (char16_t k : font) f += (k >= u'A' && k <= u'Z') ? char(k + 32) : char(k & 0x7F);
  if (f.find("courier") != std::string::npos || f.find("mono") != std::string::npos ||
      f.find("consol") != std::string::npos || f.find("console") != std::string::npos)
    return 0.6;
  // Rather wide than narrow: the face a reader's machine puts in place of a missing one is
  // often wider, and a column a little too wide costs less than text broken mid-word.
  if (f.find("verdana") != std::string::npos || f.find("tahoma") != std::string::npos) return 0.62;
  if (f.find("times") != std::string::npos || f.find("georgia") != std::string::npos) return 0.52;
  // Any other font name, empty included, gets this middle factor: 12pt text then counts 6.96pt per
  // character.
  return 0.58;
}

// Raises *pref to the widest line, where lines split only at \v and never wrap, and *minW to the
// widest unbreakable piece, each plus the left and right indent. Both values are maxima, so
// callers initialise them once and pass the same pointers for every paragraph.
void MeasureParagraph(const Paragraph& p, double* pref, double* minW) {
  // An unset indent counts as 0.
  double indent = p.props->indentLeft.value_or(0) + p.props->indentRight.value_or(0);
  double line = 0, word = 0;
  // Closes the current word: its width plus the indent may raise the minimum width, then a new
  // word starts at zero.
  auto endWord = [&]() {
    *minW = std::max(*minW, word + indent);
    word = 0;
  };
  for (auto& item : p.items) {
    if (auto* r = std::get_if<Run>(&item)) {
      // A run with no size is measured as 12pt; bold text is counted 5% wider.
      double size = r->props->size.value_or(12);
      double bold = r->props->bold.value_or(false) ? 1.05 : 1.0;
      for (char16_t c : r->text) {
        // A \v ends both the word and the line, so the line so far may raise the preferred width
        // before the next line starts at zero.
        if (c == u'\v') {
          endWord();
          *pref = std::max(*pref, line + indent);
          line = 0;
          continue;
        }
        // A tab counts as a fixed 36pt and does not end the word. For example, 10pt Times text
        // adds 5.2pt per character to the line.
        double w = (c == u'\t' ? 36.0 : size * CharFactor(r->props->font, c) * bold);
        line += w;
        // A space adds to the line but ends the word, so a word's width never includes the space
        // after it.
        if (c == u' ') {
          endWord();
        } else if (w >= size) {
          // East Asian text breaks between any two characters.
          endWord();
          *minW = std::max(*minW, w + indent);
        } else {
          // Any other character lengthens the word it is part of.
          word += w;
        }
      }
    } else if (auto* d = AsDrawing(item)) {
      // A floating drawing stays off the line and only its width counts as a minimum.
      if (d->floating) {
        *minW = std::max(*minW, d->width + indent);
        continue;
      }
      // An inline drawing ends the word before it, adds to the line, and as an unbreakable item is
      // a minimum by itself.
      endWord();
      line += d->width;
      *minW = std::max(*minW, d->width + indent);
    }
  }
  // Flushes the last word and line, since no space or \v follows them.
  endWord();
  *pref = std::max(*pref, line + indent);
}

}  // namespace

// Measures preferred and minimum content width over a list of blocks. A nested table adds its
// column widths plus its indent to both values, because its columns are already fixed. Other kinds
// of blocks add nothing, and minWidth may be null.
double EstimateWidth(const std::vector<Block>& blocks, double* minWidth) {
  double pref = 0, minW = 0;
  for (auto& b : blocks) {
    if (auto* p = b.AsParagraph()) {
      MeasureParagraph(*p, &pref, &minW);
    } else if (auto* t = b.AsTable()) {
      double w = 0;
      for (double c : t->columnWidths) w += c;
      w += t->indent.value_or(0);
      pref = std::max(pref, w);
      minW = std::max(minW, w);
    }
  }
  if (minWidth) *minWidth = minW;
  return pref;
}

// Turns a table element into one model table. It ends the open paragraph, gathers the rows, cells,
// captions and column specs, and places the cells on a grid. It then lays out each cell's content
// into the cell's own block list, works out the column widths, and finally puts the table between
// the margins, which are turned into spacing.
void Importer::AddTable(const GumboNode* el, const ComputedStyle& tcs, BlockContext& ctx, const InlineContext& ictx) {
  EndParagraph();
  // A pending list number would otherwise be lost, so an empty paragraph is forced to carry the
  // marker and the table starts below it.
  if (listItem_) {
    // A list item that opens with a table keeps its marker on a line of its own.
    OpenParagraph(ctx);
    forced_ = true;
    EndParagraph();
  }
  const double avail = ctx.containerWidth;
  std::optional<double> tableWidth;
  std::optional<double> tablePercent;
  // A width in points is used as given. A percentage is capped at 100 and resolved against the
  // container, and it replaces the points value because it is set second: 50% of 450pt gives
  // 225pt. Any other unit leaves the width automatic.
  if (tcs.width.unit == Unit::Pt && tcs.width.value > 0) tableWidth = tcs.width.value;
  if (tcs.width.IsPercent() && tcs.width.value > 0) {
    tablePercent = std::min(100.0, tcs.width.value);
    tableWidth = *tablePercent / 100.0 * avail;
  }

  // ---- The table's parts, styled in their order --------------------------------------------------
  struct CellSrc {
    const GumboNode* el;
    const ComputedStyle& cs;
    int colspan = 1, rowspan = 1;
  };
  struct RowSrc {
    const GumboNode* el;
    const ComputedStyle& cs;
    bool header = false;
    Color groupBg;
    std::vector<CellSrc> cells;
  };
  std::vector<RowSrc> rows, footRows;
  std::vector<std::pair<const GumboNode*, const ComputedStyle*>> captions;
  std::vector<Length> colSpec;

  auto addRow = [&](const GumboNode* tr, const ComputedStyle& parent, bool header, Color groupBg,
                    std::vector<RowSrc>& into) {
    // Hidden rows and hidden cells are dropped here, so they take no grid columns. colspan is
    // clamped to 1..1000 and rowspan to 0..65534, and a rowspan of 0 means the cell runs down to
    // the last row.
    RowSrc row{tr, StyleOf(tr, parent), header, groupBg, {}};
    if (row.cs.display == Display::None) return;
    const GumboVector& kids = tr->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
      auto* k = static_cast<const GumboNode*>(kids.data[i]);
      if (k->type != GUMBO_NODE_ELEMENT) continue;
      if (k->v.element.tag != GUMBO_TAG_TD && k->v.element.tag != GUMBO_TAG_TH) continue;
      CellSrc c{k, StyleOf(k, row.cs)};
      if (c.cs.display == Display::None) continue;
      if (const char* v = Attr(k, "colspan")) c.colspan = std::clamp(std::atoi(v), 1, 1000);
      if (const char* v = Attr(k, "rowspan")) c.rowspan = std::clamp(std::atoi(v), 0, 65534);
      row.cells.push_back(std::move(c));
    }
    into.push_back(std::move(row));
  };
  // Each col adds one copy of its width per spanned column, in document order.
  auto addCols = [&](const GumboNode* col, const ComputedStyle& cs) {
    int span = 1;
    if (const char* v = Attr(col, "span")) span = std::clamp(std::atoi(v), 1, 1000);
    for (int i = 0; i < span; ++i) colSpec.push_back(cs.width);
  };
  {
    const GumboVector& kids = el->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
      auto* k = static_cast<const GumboNode*>(kids.data[i]);
      if (k->type != GUMBO_NODE_ELEMENT) continue;
      const ComputedStyle& cs = StyleOf(k, tcs);
      if (cs.display == Display::None) continue;
      switch (k->v.element.tag) {
        case GUMBO_TAG_CAPTION:
          captions.emplace_back(k, &cs);
          break;
        case GUMBO_TAG_COL:
          addCols(k, cs);
          break;
        case GUMBO_TAG_COLGROUP: {
          bool any = false;
          const GumboVector& cols = k->v.element.children;
          for (unsigned j = 0; j < cols.length; ++j) {
            auto* c = static_cast<const GumboNode*>(cols.data[j]);
            if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_COL) {
              addCols(c, StyleOf(c, cs));
              any = true;
            }
          }
          // A colgroup without col children stands for its own span of columns.
          if (!any) addCols(k, cs);
          break;
        }
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TFOOT: {
          // The row group's background becomes groupBg, which a cell uses when neither the cell
          // nor its row has a background.
          Color bg;
          if (cs.background) bg = Rgb(*cs.background);
          const GumboVector& trs = k->v.element.children;
          for (unsigned j = 0; j < trs.length; ++j) {
            auto* tr = static_cast<const GumboNode*>(trs.data[j]);
            if (tr->type == GUMBO_NODE_ELEMENT && tr->v.element.tag == GUMBO_TAG_TR)
              addRow(tr, cs, k->v.element.tag == GUMBO_TAG_THEAD, bg,
                     k->v.element.tag == GUMBO_TAG_TFOOT ? footRows : rows);
          }
          break;
        }
        case GUMBO_TAG_TR:
          addRow(k, tcs, false, Color{}, rows);
          break;
        default:
          break;
      }
    }
  }
  // Footer rows go after every body row, wherever they appear in the markup.
  for (auto& r : footRows) rows.push_back(std::move(r));

  // Captions read above the table.
  for (auto& [cap, cs] : captions) {
    // Each caption is emitted as an ordinary block before the table, in a context derived from the
    // table's surroundings.
    BlockContext inner;
    const ComputedStyle& ccs = *cs;
    BeginBlock(cap, ccs, ctx, inner);
    Children(cap, ccs, inner, ictx);
    EndBlock(ccs);
  }

  // ---- The grid ------------------------------------------------------------------------------------
  struct Placed {
    int row, col, colspan, rowspan;
    CellSrc* src;
  };
  std::vector<Placed> placed;
  std::vector<std::vector<int>> grid(rows.size());  // index into placed, -1 free
  int ncols = 0;
  // Grows a grid row on demand and fills the new slots with -1 (free); only the number of rows is
  // fixed.
  auto at = [&](size_t r, int c) -> int& {
    if (int(grid[r].size()) <= c) grid[r].resize(size_t(c) + 1, -1);
    return grid[r][size_t(c)];
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    int c = 0;
    for (auto& cell : rows[r].cells) {
      while (at(r, c) >= 0) ++c;
      // Clips the span to the rows that are left: in row 2 of 5, a rowspan of 0 or 10 becomes 3.
      int rs = cell.rowspan == 0 ? int(rows.size() - r) : std::min<int>(cell.rowspan, int(rows.size() - r));
      placed.push_back(Placed{int(r), c, cell.colspan, rs, &cell});
      for (int dr = 0; dr < rs; ++dr)
        for (int dc = 0; dc < cell.colspan; ++dc) at(r + size_t(dr), c + dc) = int(placed.size() - 1);
      c += cell.colspan;
      ncols = std::max(ncols, c);
    }
  }
  // Even with no cells, the table's bottom margin still joins the pending space.
  if (rows.empty() || ncols == 0) {
    pendingSpace_ = std::max(pendingSpace_, tcs.marginBottom.value);
    return;  // a table without cells shows nothing
  }

  // ---- Cell content ------------------------------------------------------------------------------------
  std::vector<Cell> cells(placed.size());
  std::vector<double> cellPref(placed.size()), cellMin(placed.size());
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    const ComputedStyle& ccs = p.src->cs;
    Cell& cell = cells[i];
    // Swaps in the cell's own output target and restores it afterwards, so the surrounding flow
    // goes on unchanged; listItem_ is reset here and not restored.
    auto savedContainer = container_;
    double savedPending = pendingSpace_;
    bool savedStart = atContainerStart_;
    container_ = &cell.blocks;
    pendingSpace_ = 0;
    atContainerStart_ = true;
    listItem_.reset();
    BlockContext cctx;
    cctx.block = &ccs;
    // Estimates the width for laying out the cell: an equal share of the container per spanned
    // column, or the cell's width in points, less horizontal padding, and at least 18pt. For
    // example, 450pt over 3 columns with colspan 2 gives 300pt.
    double guess = avail / ncols * p.colspan;
    if (ccs.width.unit == Unit::Pt) guess = ccs.width.value;
    cctx.containerWidth = std::max(18.0, guess - ccs.paddingLeft - ccs.paddingRight);
    Children(p.src->el, ccs, cctx, ictx);
    EndParagraph();
    // In quirks mode the margin after the last paragraph is dropped; otherwise it becomes that
    // paragraph's space after.
    if (engine_->Quirks())
      pendingSpace_ = 0;  // old pages: no margin below a cell's last paragraph
    else
      TakePendingSpaceAsSpaceAfter();
    // A cell has to end with a paragraph. An empty cell, or one ending in a table, gets a blank
    // paragraph whose mark size is the font size rounded to half points (10.3 becomes 10.5).
    if (cell.blocks.empty() || !cell.blocks.back().AsParagraph()) {
      Paragraph empty;
      empty.props.Edit([&](auto& q) { q.spaceBefore = 0.0; });
      empty.props.Edit([&](auto& q) { q.spaceAfter = 0.0; });
      empty.props.Edit([&](auto& q) { q.alignment = Alignment::Left; });
      empty.markProps.Edit([&](auto& q) { q.size = std::round(ccs.fontSizePt * 2) / 2; });
      cell.blocks.emplace_back(std::move(empty));
    }
    container_ = savedContainer;
    pendingSpace_ = savedPending;
    atContainerStart_ = savedStart;

    const RowSrc& row = rows[size_t(p.row)];
    cell.borders = BordersOf(ccs);
    // Shading comes from the cell first, then the row, then the row group.
    if (ccs.background) cell.shading = Rgb(*ccs.background);
    else if (row.cs.background) cell.shading = Rgb(*row.cs.background);
    else cell.shading = row.groupBg;
    cell.padding = Padding{ccs.paddingTop, ccs.paddingLeft, ccs.paddingBottom, ccs.paddingRight};
    switch (ccs.verticalAlign) {
      case css::VerticalAlign::Middle:
        cell.vAlign = CellVAlign::Center;
        break;
      case css::VerticalAlign::Bottom:
        cell.vAlign = CellVAlign::Bottom;
        break;
      default:
        cell.vAlign = CellVAlign::Top;
        break;
    }
    cell.noWrap = ccs.whiteSpace == WhiteSpace::NoWrap || ccs.whiteSpace == WhiteSpace::Pre;
    cell.gridSpan = p.colspan;
    // Adds horizontal padding, borders and 1pt to the measured widths. A no-wrap cell's minimum is
    // set equal to its preferred width times 1.1.
    double extra = ccs.paddingLeft + ccs.paddingRight + ccs.borderLeft.widthPt + ccs.borderRight.widthPt;
    cellPref[i] = EstimateWidth(cell.blocks, &cellMin[i]) + extra + 1;
    cellMin[i] += extra + 1;
    if (cell.noWrap) cellMin[i] = cellPref[i] = cellPref[i] * 1.1;  // text that must not wrap: some room to spare
  }

  // ---- Column widths ---------------------------------------------------------------------------------
  const size_t n = size_t(ncols);
  // -1 means "no explicit width". The column specs come first, and single-column cells can raise
  // them.
  std::vector<double> pref(n, 0), minW(n, 0), fixed(n, -1), percent(n, -1);
  for (size_t c = 0; c < n && c < colSpec.size(); ++c) {
    if (colSpec[c].unit == Unit::Pt && colSpec[c].value > 0) fixed[c] = colSpec[c].value;
    if (colSpec[c].IsPercent() && colSpec[c].value > 0) percent[c] = colSpec[c].value;
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    // Only single-column cells set a column's content widths directly; spanning cells are handled
    // next, against what those cells already claim.
    if (p.colspan != 1) continue;
    size_t c = size_t(p.col);
    pref[c] = std::max(pref[c], cellPref[i]);
    minW[c] = std::max(minW[c], cellMin[i]);
    const Length& w = p.src->cs.width;
    if (w.unit == Unit::Pt && w.value > 0) fixed[c] = std::max(fixed[c], w.value);
    if (w.IsPercent() && w.value > 0) percent[c] = std::max(percent[c], w.value);
  }
  // Spanning cells widen their columns when they need more than the columns give.
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    if (p.colspan == 1) continue;
    // A spanning cell's shortfall is split evenly. A cell preferring 200pt over columns of 60 and
    // 80 adds 30 to each, giving 90 and 110.
    double have = 0, haveMin = 0;
    for (int c = p.col; c < p.col + p.colspan; ++c) have += pref[size_t(c)], haveMin += minW[size_t(c)];
    if (cellPref[i] > have)
      for (int c = p.col; c < p.col + p.colspan; ++c) pref[size_t(c)] += (cellPref[i] - have) / p.colspan;
    if (cellMin[i] > haveMin)
      for (int c = p.col; c < p.col + p.colspan; ++c) minW[size_t(c)] += (cellMin[i] - haveMin) / p.colspan;
  }
  const double target = tableWidth.value_or(avail);
  std::vector<double> width(n);
  std::vector<bool> isAuto(n, false);
  for (size_t c = 0; c < n; ++c) {
    // Every column gets at least 9pt, and its minimum never exceeds its preferred width.
    pref[c] = std::max(pref[c], 9.0);
    minW[c] = std::min(std::max(minW[c], 9.0), pref[c]);
    // A percentage beats a fixed width, and a fixed width beats auto. A percentage is taken of the
    // declared table width or else the container, and an explicit width never goes below the
    // column's content minimum.
    if (percent[c] > 0) {
      width[c] = std::max(percent[c] / 100.0 * target, minW[c]);
    } else if (fixed[c] > 0) {
      width[c] = std::max(fixed[c], minW[c]);
    } else {
      width[c] = pref[c];
      isAuto[c] = true;
    }
  }
  auto sum = [&]() {
    double s = 0;
    for (double w : width) s += w;
    return s;
  };
  // Non-auto columns keep their widths. Every auto column moves from its minimum toward its
  // preferred width by one common factor k in [0,1]: with 100pt in other columns, minimums of 100,
  // 200 to give and a goal of 300, k is 0.5.
  auto shrinkAuto = [&](double goal) {
    double other = 0, minSum = 0, give = 0;
    for (size_t c = 0; c < n; ++c) {
      if (isAuto[c]) minSum += minW[c], give += pref[c] - minW[c];
      else other += width[c];
    }
    double k = give > 0 ? std::clamp((goal - other - minSum) / give, 0.0, 1.0) : 0;
    for (size_t c = 0; c < n; ++c)
      if (isAuto[c]) width[c] = minW[c] + (pref[c] - minW[c]) * k;
  };
  // With a declared width, spare room goes to the auto columns in proportion to their widths, or
  // to all columns if none is auto, and excess shrinks the auto columns. Without one, columns only
  // shrink when wider than the container.
  if (tableWidth) {
    double s = sum();
    if (s < *tableWidth) {
      double autoPref = 0;
      for (size_t c = 0; c < n; ++c)
        if (isAuto[c]) autoPref += width[c];
      double extra = *tableWidth - s;
      for (size_t c = 0; c < n; ++c) {
        if (autoPref > 0) {
          if (isAuto[c]) width[c] += extra * width[c] / autoPref;
        } else {
          width[c] += extra * width[c] / s;
        }
      }
    } else if (s > *tableWidth) {
      shrinkAuto(*tableWidth);
    }
  } else if (sum() > avail) {
    shrinkAuto(avail);
  }
  const double limit = std::max(avail, tableWidth.value_or(0));
  if (sum() > limit) {
    // Columns asked for in percent give way before the others go below their content.
    double excess = sum() - limit, give = 0;
    for (size_t c = 0; c < n; ++c)
      if (percent[c] > 0) give += width[c] - minW[c];
    if (give > 0)
      for (size_t c = 0; c < n; ++c)
        if (percent[c] > 0) width[c] -= std::min(1.0, excess / give) * (width[c] - minW[c]);
  }
  double total = sum();
  // As a last resort every column is scaled by the same factor, which can take columns below their
  // minimums.
  if (total > limit && total > 0) {
    for (auto& w : width) w *= limit / total;
    total = limit;
  }

  // ---- The model table ------------------------------------------------------------------------------
  word::Table t;
  t.columnWidths = width;
  // A table as wide as the text follows the width of the page it ends up on; a narrower one
  // keeps its own width.
  const double textWidth = doc_.lastSection.page.TextWidth();
  // A percent table, or one filling the container to within 1pt, is stored as a percentage of the
  // document's current text width; any other keeps its total in points.
  if ((tablePercent || total >= avail - 1) && textWidth > 0)
    t.widthPercent = std::min(100.0, total / textWidth * 100.0);
  else
    t.width = total;
  t.borders = BordersOf(tcs);
  if (tcs.background) t.shading = Rgb(*tcs.background);
  // Auto margins on both sides, or a containing block that centers blocks, center the table, and a
  // right float aligns it right. An indent is kept only when there is no alignment.
  if ((tcs.marginLeftAuto && tcs.marginRightAuto) || (ctx.block && ctx.block->centerBlocks))
    t.alignment = Alignment::Center;
  else if (tcs.floatSide == Float::Right)
    t.alignment = Alignment::Right;
  // The indent is the context's left indent plus a left margin in points, with negative values
  // ignored.
  double indent = std::max(0.0, ctx.indentLeft) + std::max(0.0, tcs.marginLeft.unit == Unit::Pt ? tcs.marginLeft.value : 0);
  if (indent > 0 && !t.alignment) t.indent = indent;
  // Only an unbroken run of thead rows from the top counts as header rows; once a non-header row
  // appears, later thead rows do not count.
  bool headerRun = true;
  for (size_t r = 0; r < rows.size(); ++r) {
    Row row;
    if (rows[r].cs.height.unit == Unit::Pt && rows[r].cs.height.value > 0) row.height = rows[r].cs.height.value;
    headerRun = headerRun && rows[r].header;
    row.header = headerRun;
    int c = 0;
    while (c < ncols) {
      // owner is the index of the placed cell covering this slot, or -1 when the slot is free.
      int owner = c < int(grid[r].size()) ? grid[r][size_t(c)] : -1;
      if (owner < 0) {
        // The row is shorter than the table: an empty cell without borders fills it.
        Cell filler;
        int span = 0;
        while (c + span < ncols && (c + span >= int(grid[r].size()) || grid[r][size_t(c + span)] < 0)) ++span;
        filler.gridSpan = span;
        double w = 0;
        for (int k = c; k < c + span; ++k) w += width[size_t(k)];
        filler.width = w;
        row.cells.push_back(std::move(filler));
        c += span;
        continue;
      }
      const Placed& p = placed[size_t(owner)];
      double w = 0;
      for (int k = p.col; k < p.col + p.colspan; ++k) w += width[size_t(k)];
      // The cell's first row takes its laid-out content, which is moved out so it is used only
      // once. Lower rows get an empty continuation cell with the same span, borders and cell
      // background.
      if (p.row == int(r)) {
        Cell cell = std::move(cells[size_t(owner)]);
        cell.width = w;
        if (p.rowspan > 1) cell.vMerge = VMerge::Restart;
        row.cells.push_back(std::move(cell));
      } else {
        Cell cont;
        cont.gridSpan = p.colspan;
        cont.width = w;
        cont.vMerge = VMerge::Continue;
        cont.borders = BordersOf(p.src->cs);
        if (p.src->cs.background) cont.shading = Rgb(*p.src->cs.background);
        row.cells.push_back(std::move(cont));
      }
      // Jumps past all the columns the owner covers.
      c = p.col + p.colspan;
    }
    t.rows.push_back(std::move(row));
  }

  // The top margin (points only) merges with the pending space as a maximum, not a sum, and
  // becomes space after the previous content. After the table, the bottom margin replaces whatever
  // space was pending.
  pendingSpace_ = std::max(pendingSpace_, tcs.marginTop.unit == Unit::Pt ? tcs.marginTop.value : 0);
  TakePendingSpaceAsSpaceAfter();
  PutBlock(Block(std::move(t)));
  pendingSpace_ = tcs.marginBottom.unit == Unit::Pt ? std::max(0.0, tcs.marginBottom.value) : 0;
}

}  // namespace qm::word::html
