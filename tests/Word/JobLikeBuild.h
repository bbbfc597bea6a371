/*
 * Builds a test document in the conversion job's order by appending everything through one Range
 * that is collapsed to its end before each insertion. SetUpPage first turns the millimetre options
 * into points at 2.85 per millimetre and returns a Geometry. Pictures later shrink to its text
 * width, and the header line runs between its margins. Shapes are fitted only after all topics are
 * written. The footer and header go on the first section after the cover. The table of contents is
 * updated last, so that it sees every heading.
 */
#pragma once
// Builds a document through the automation surface the way the conversion job does: page
// set-up, cover and table of contents, then one heading with its bookmark per topic and the
// topic's text (plain text where the job pastes a page), then pictures, header, footer, the
// table of contents' update and saving.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Word/Word.h"
#include "platform/Files.h"

namespace qm::word::test {

// A topic's level picks its heading style, and its bookmark is set over the heading text. Only a
// status 0 topic with text gets a body, and only status 3 gets a link; any other topic gets just
// its heading.
struct Topic {
  int level = 0;
  std::u16string title, chapter, bookmark;
  int status = 0;             // 0 page, 2 caption only, 3 web address
  std::u16string url;         // web address for status 3
  std::u16string text;        // body text for status 0 ("\r" between paragraphs)
  std::u16string picture;     // a linked picture placed in the body (internal path), if any
  int pictureWidthPx = 0, pictureHeightPx = 0;
  bool floatPicture = false;
};

// Page sizes and margins are in millimetres, and heightMm and widthMm count only for custom paper.
// startNewPage 1 breaks before every level 0 topic, 2 before every topic, and any other value
// never breaks; in each case the first topic gets no break.
struct JobOptions {
  int paperSize = wdPaperA4;
  int heightMm = 0, widthMm = 0;
  int top = 25, bottom = 25, left = 25, right = 25;
  bool cover = true, header = true, footer = true, toc = true;
  int showLevel = 3;
  std::u16string tocCaption = u"Contents";
  std::u16string title = u"Quillmere Guide";
  bool titleNumber = true;
  int startNewPage = 1;
  std::vector<Topic> topics;
};

// Half-to-even rounding, as the job's millimetre conversion.
inline long RoundEven(double x) { return std::lround(std::nearbyint(x)); }

// All values are whole points after half-to-even rounding.
struct Geometry {
  long pageWidth = 0, leftMargin = 0, rightMargin = 0, textWidth = 0;
};

// Example: a 25 mm margin gives 71.25, which rounds to 71; 10 mm gives 28.5, which rounds to the
// even 28.
inline Geometry SetUpPage(Document& doc, const JobOptions& o) {
  PageSetup ps = doc.PageSetup();
  ps.SetPaperSize(o.paperSize);
  // Named papers keep their own size, so the height and width options are ignored for them.
  if (o.paperSize == wdPaperCustom) {
    ps.SetPageHeight(double(RoundEven(o.heightMm * 2.85)));
    ps.SetPageWidth(double(RoundEven(o.widthMm * 2.85)));
  }
  ps.SetTopMargin(double(RoundEven(o.top * 2.85)));
  ps.SetBottomMargin(double(RoundEven(o.bottom * 2.85)));
  ps.SetLeftMargin(double(RoundEven(o.left * 2.85)));
  ps.SetRightMargin(double(RoundEven(o.right * 2.85)));
  Geometry g;
  // These are read back from the page set-up rather than computed, so a named paper reports its
  // own size. textWidth is rounded from the unrounded difference, so it can differ by one from the
  // rounded fields.
  g.pageWidth = RoundEven(ps.PageWidth());
  g.leftMargin = RoundEven(ps.LeftMargin());
  g.rightMargin = RoundEven(ps.RightMargin());
  g.textWidth = RoundEven(ps.PageWidth() - ps.LeftMargin() - ps.RightMargin());
  return g;
}

// Writes the document and saves it to `out` (a native path); `keepOpen` leaves it among the
// application's documents.
inline Geometry BuildLikeTheJob(Application& app, const JobOptions& o, const std::filesystem::path& out, bool keepOpen = false) {
  // The document stays in the application's list until Close at the end.
  Document& doc = app.Documents().Add();
  Geometry g = SetUpPage(doc, o);
  doc.WebOptions().SetAllowPNG(true);
  doc.WebOptions().SetTargetBrowser(wdBrowserVersionMicrosoftInternetExplorer6);
  // Hidden bookmarks (names starting with an underscore) are only counted and listed while this is
  // on.
  doc.Bookmarks().SetShowHidden(true);
  // In a new document this covers only the final paragraph mark, and collapsing to the end stops
  // before that mark.
  Range r = doc.Content();

  if (o.cover) {
    r.SetStyle(wdStyleNormal);
    // Six empty paragraphs push the title down the cover page.
    for (int i = 0; i < 6; ++i) r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    r.InsertAfter(o.title);
    // The range now covers only the title text, so the size and centring apply to the title alone.
    r.Font().SetSize(36);
    r.ParagraphFormat().SetAlignment(wdAlignParagraphCenter);
    r.Collapse(wdCollapseEnd);
    r.InsertParagraphAfter();
    r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    r.InsertParagraphAfter();
    // The paragraph after the title blanks is set back to left alignment before the break.
    r.ParagraphFormat().SetAlignment(wdAlignParagraphLeft);
    r.Collapse(wdCollapseEnd);
    // A break needs a collapsed range. The cover becomes section 1, which is why startSection is 2
    // when there is a cover.
    r.InsertBreak(wdSectionBreakNextPage);
  }
  if (o.toc) {
    r.Collapse(wdCollapseEnd);
    r.InsertAfter(o.tocCaption);
    r.Font().SetSize(28);
    r.ParagraphFormat().SetAlignment(wdAlignParagraphLeft);
    r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    TocOptions t;
    t.rightAlignPageNumbers = true;
    t.useHeadingStyles = true;
    t.upperHeadingLevel = 1;
    t.lowerHeadingLevel = o.showLevel;
    t.includePageNumbers = true;
    t.useHyperlinks = true;
    t.hidePageNumbersInWeb = true;
    t.useOutlineLevels = true;
    // r becomes the table's own range, so the next collapse lands after it. The table stays empty
    // until it is updated near the end.
    r = doc.TablesOfContents().Add(r, t).Range();
    r.Collapse(wdCollapseEnd);
    r.InsertBreak(wdSectionBreakNextPage);
  }

  for (size_t n = 0; n < o.topics.size(); ++n) {
    const Topic& t = o.topics[n];
    // Example with startNewPage 1 and levels 0, 1, 0: only the third topic starts a new section.
    if (((o.startNewPage == 1 && t.level == 0) || o.startNewPage == 2) && n > 0) {
      r.Collapse(wdCollapseEnd);
      r.InsertParagraphAfter();
      r.Collapse(wdCollapseEnd);
      r.InsertBreak(wdSectionBreakNextPage);
    }
    r.Collapse(wdCollapseEnd);
    // -2 - level maps level 0 to Heading 1 through level 8 to Heading 9. The style is set again
    // after inserting, so that it also covers the range now spanning the heading text.
    r.SetStyle(-2 - t.level);
    r.InsertAfter(o.titleNumber ? t.chapter + u" " + t.title : t.title);
    r.SetStyle(-2 - t.level);
    // r becomes the bookmark's range, which covers just the heading, so the paragraph mark after
    // it stays outside the bookmark.
    r = doc.Bookmarks().Add(t.bookmark, r).Range();
    r.Collapse(wdCollapseEnd);
    r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    if (t.status == 0 && !t.text.empty()) {
      r.Collapse(wdCollapseEnd);
      r.SetStyle(wdStyleNormal);
      // Each "\r" in the text starts a new paragraph.
      r.InsertAfter(t.text);
      if (!t.picture.empty()) {
        // Where the job pastes a page, its pictures arrive linked to the work folder.
        Drawing d;
        d.linked = true;
        d.linkPath = t.picture;
        d.pixelWidth = t.pictureWidthPx;
        d.pixelHeight = t.pictureHeightPx;
        d.width = d.OwnWidth();
        d.height = d.OwnHeight();
        d.floating = t.floatPicture;
        // A floating picture lets text wrap on its right; an inline one has no wrap.
        d.wrap = t.floatPicture ? Wrap::Right : Wrap::None;
        // The drawing goes into the document data directly at the range's end. r is then stretched
        // over the added positions, so that the closing paragraph follows the picture.
        r.InsertParagraphAfter();
        long at = r.End();
        long n2 = InsertInline(doc.Data(), doc.Data().body, at, d);
        r.SetRange(r.Start(), at + n2);
      }
      r.InsertParagraphAfter();
    } else if (t.status == 3) {
      r.Collapse(wdCollapseEnd);
      r.SetStyle(wdStyleNormal);
      // The address serves as the shown text. r takes the link's range so that the following
      // paragraph is not part of the link.
      r = doc.Hyperlinks().Add(r, t.url, u"", u"", t.url).Range();
      r.Collapse(wdCollapseEnd);
      r.InsertParagraphAfter();
    }
  }

  // Pictures: embedded and fitted to the text width.
  int nI = doc.InlineShapes().Count(), nS = doc.Shapes().Count();
  // The counts are taken once; the loop changes only shape properties, not how many shapes there
  // are. Items are numbered from 1.
  for (int i = 1; i <= nI; ++i) {
    Shape s = doc.InlineShapes().Item(i);
    if (s.Type() != wdInlineShapeLinkedPicture) continue;
    s.LinkFormat().SetSavePictureWithDocument(true);
    // When only one scale differs from 100, it is copied to the other. Example: height 50 and
    // width 100 make width 50. Relocking the aspect ratio then lets a width change resize the
    // height too.
    s.SetLockAspectRatio(false);
    bool h = s.ScaleHeight() != 100, w = s.ScaleWidth() != 100;
    if (h && !w) s.SetScaleWidth(s.ScaleHeight());
    else if (w && !h) s.SetScaleHeight(s.ScaleWidth());
    s.SetLockAspectRatio(true);
    if (s.Width() > double(g.textWidth)) {
      // If the width is refused, the picture keeps its size.
      try {
        s.SetWidth(double(g.textWidth));
      } catch (const WordError&) {
      }
    }
    // The picture is marked to be saved with the document before the link is broken, so it ends up
    // embedded.
    s.LinkFormat().BreakLink();
  }
  for (int j = 1; j <= nS; ++j) {
    Shape s = doc.Shapes().Item(j);
    if (s.Type() != msoLinkedPicture) continue;
    s.LinkFormat().SetSavePictureWithDocument(true);
    if (s.Width() > double(g.textWidth)) {
      // p is taken before the width changes. Example: text width 459 and a shape 918 wide give 50,
      // and both scales are set to 50 if the width is refused.
      double p = double(g.textWidth) / s.Width() * 100;
      try {
        s.SetWidth(double(g.textWidth));
      } catch (const WordError&) {
        s.SetScaleHeight(p);
        s.SetScaleWidth(p);
      }
    }
    s.LinkFormat().BreakLink();
  }

  int startSection = o.cover ? 2 : 1;
  if (o.footer) {
    HeaderFooter f = doc.Sections().Item(startSection).Footers(wdHeaderFooterPrimary);
    // Unlinking keeps the cover free of the page number, and numbering restarts at 1 on the first
    // section after it.
    f.SetLinkToPrevious(false);
    f.PageNumbers().SetRestartNumberingAtSection(true);
    f.PageNumbers().SetStartingNumber(1);
    f.PageNumbers().Add(wdAlignPageNumberCenter, true);
  }
  if (o.header) {
    HeaderFooter h = doc.Sections().Item(startSection).Headers(wdHeaderFooterPrimary);
    h.SetLinkToPrevious(false);
    // The line runs at 53 points down, from the left margin to the page width less the right
    // margin. For A4 with 25 mm margins that is 71 to 524.
    h.Shapes().AddLine(double(g.leftMargin), 53, double(g.pageWidth - g.rightMargin), 53, h.Range());
    Range hr = h.Range();
    hr.InsertAfter(o.title);
    hr.ParagraphFormat().SetAlignment(wdAlignParagraphCenter);
  }
  // Item(1) exists only when the table was added above. Updating it here lists every heading
  // written.
  if (o.toc) doc.TablesOfContents().Item(1).Update();
  doc.Data().title = o.title;
  doc.SaveAs(FromNativePath(out), wdFormatXMLDocument, false);
  // The document was just saved, so closing discards nothing.
  if (!keepOpen) doc.Close(wdDoNotSaveChanges);
  return g;
}

}  // namespace qm::word::test
