// Ranges, styles, fonts, bookmarks, sections and headers of the automation surface.
#include <gtest/gtest.h>

#include "Word/BackIndex.h"
#include "Word/PageNumbers.h"
#include "Word/Word.h"

namespace qm::word {
namespace {

// app is declared before doc, so it exists when doc is taken from it.
struct Fixture : ::testing::Test {
  Application app;
  Document& doc = app.Documents().Add();
};

using RangeTest = Fixture;

// Positions count characters, and each paragraph mark counts as one.
TEST_F(RangeTest, InsertedTextExtendsTheRangeAndACollapsedRangeIsAnInsertionPoint) {
  Range r = doc.Content();
  EXPECT_EQ(r.Start(), 0);
  EXPECT_EQ(r.End(), 1);  // the final paragraph mark
  // Each new paragraph adds one position, taking the end from 1 to 4.
  for (int i = 0; i < 3; ++i) r.InsertParagraphAfter();
  EXPECT_EQ(r.End(), 4);
  r.Collapse(wdCollapseEnd);
  EXPECT_EQ(r.Start(), 3);  // before the final mark: nothing can follow it
  EXPECT_EQ(r.End(), 3);
  // The range grows by the five characters of "Title".
  r.InsertAfter(u"Title");
  EXPECT_EQ(r.Start(), 3);
  EXPECT_EQ(r.End(), 8);
  EXPECT_EQ(r.Text(), u"Title");
  r.Collapse(wdCollapseEnd);
  r.InsertParagraphAfter();
  EXPECT_EQ(r.Text(), u"\r");
  r.Collapse(wdCollapseEnd);
  r.InsertAfter(u"Next");
  EXPECT_EQ(doc.Content().Text(), u"\r\r\rTitle\rNext\r");
  EXPECT_EQ(doc.Content().Paragraphs().Count(), 5);
  // Text with paragraph marks makes paragraphs; InsertBefore extends the range at its start.
  Range m = doc.MakeRange(0, 0);
  m.InsertBefore(u"a\rb");
  EXPECT_EQ(m.Start(), 0);
  EXPECT_EQ(m.End(), 3);
  EXPECT_EQ(doc.Content().Paragraphs().Count(), 6);
  EXPECT_EQ(doc.Content().Paragraphs().Item(1).Range().Text(), u"a\r");
}

TEST_F(RangeTest, ParagraphStylesCarryOutlineLevelsAndReplaceDirectParagraphFormatting) {
  Range r = doc.Content();
  r.InsertAfter(u"centred");
  r.ParagraphFormat().SetAlignment(wdAlignParagraphCenter);
  EXPECT_EQ(r.ParagraphFormat().Alignment(), wdAlignParagraphCenter);
  EXPECT_EQ(r.ParagraphFormat().OutlineLevel(), wdOutlineLevelBodyText);
  // Styles -2 to -10 are Heading 1 to Heading 9, and Heading N has outline level N.
  for (int level = 0; level < 9; ++level) {
    r.SetStyle(-2 - level);
    EXPECT_EQ(r.Style(), u"Heading " + U(std::to_string(level + 1)));
    EXPECT_EQ(r.ParagraphFormat().OutlineLevel(), level + 1);
    EXPECT_EQ(doc.Styles().Item(-2 - level).NameLocal(), r.ParagraphFormat().Style());
    EXPECT_EQ(doc.Styles().Item(r.Style()).ParagraphFormat().OutlineLevel(), level + 1);
  }
  // Setting a heading style dropped the direct centring.
  EXPECT_EQ(r.ParagraphFormat().Alignment(), wdAlignParagraphLeft);
  r.SetStyle(wdStyleNormal);
  EXPECT_EQ(r.Style(), u"Normal");
  EXPECT_EQ(r.ParagraphFormat().OutlineLevel(), wdOutlineLevelBodyText);
  // The heading style's own look, as the flattening of page headings reads it.
  StyleRef h1 = doc.Styles().Item(u"heading 1");
  EXPECT_TRUE(h1.Font().Bold());
  EXPECT_GT(h1.Font().Size(), doc.Styles().Item(wdStyleNormal).Font().Size());
  // -11 would lie past Heading 9.
  EXPECT_THROW(doc.Styles().Item(-11), WordError);
  EXPECT_THROW(doc.Styles().Item(u"No such style"), WordError);
  EXPECT_THROW(r.ParagraphFormat().SetAlignment(7), WordError);
}

TEST_F(RangeTest, FontChangesOnlyTheRangesText) {
  Range r = doc.Content();
  r.InsertAfter(u"one two three");
  // Positions 4 to 7 cover "two".
  Range mid = doc.MakeRange(4, 7);
  mid.Font().SetSize(20);
  mid.Font().SetBold(true);
  mid.Font().SetName(u"Liberation Serif");
  mid.Font().SetColor(0x0000FF);  // Word's numbers are 0x00BBGGRR: red
  EXPECT_EQ(doc.MakeRange(4, 7).Font().Size(), 20);
  EXPECT_TRUE(doc.MakeRange(5, 6).Font().Bold());
  EXPECT_EQ(doc.MakeRange(4, 5).Font().Name(), u"Liberation Serif");
  EXPECT_EQ(doc.MakeRange(4, 5).Font().Color(), 0x0000FF);
  // The stored run keeps red as 0xFF0000, the reverse byte order of Word's number. The run was
  // split so that "two" stands alone.
  Paragraph* p = doc.Data().body.blocks[0].AsParagraph();
  bool red = false;
  for (const Inline& it : p->items)
    if (auto* run = std::get_if<qm::word::Run>(&it); run && run->text == u"two") red = run->props->color == 0xFF0000u;
  EXPECT_TRUE(red);
  // Here "one" and "three" keep the default look.
  for (auto [s, e] : {std::pair{0L, 3L}, std::pair{8L, 13L}}) {
    EXPECT_NE(doc.MakeRange(s, e).Font().Size(), 20);
    EXPECT_FALSE(doc.MakeRange(s, e).Font().Bold());
    EXPECT_EQ(doc.MakeRange(s, e).Font().Color(), wdColorAutomatic);
  }
  EXPECT_EQ(doc.Content().Text(), u"one two three\r");
  EXPECT_THROW(mid.Font().SetSize(0), WordError);
}

TEST_F(RangeTest, BookmarksCoverTheirRangeMoveWhenAddedAgainAndRefuseBadNames) {
  Range r = doc.Content();
  r.InsertAfter(u"Heading text");
  Bookmark b = doc.Bookmarks().Add(u"Bookmark0", r);
  EXPECT_EQ(b.Range().Start(), 0);
  EXPECT_EQ(b.Range().End(), 12);
  EXPECT_EQ(b.Range().Text(), u"Heading text");
  Range later = b.Range();
  later.Collapse(wdCollapseEnd);
  later.InsertParagraphAfter();
  later.Collapse(wdCollapseEnd);
  later.InsertAfter(u"body");
  EXPECT_EQ(doc.Bookmarks().Item(u"Bookmark0").Range().Text(), u"Heading text");  // text after it stays out
  // Adding a name again moves the bookmark rather than adding a second one.
  doc.Bookmarks().Add(u"Bookmark0", later);
  EXPECT_EQ(doc.Bookmarks().Item(u"Bookmark0").Range().Text(), u"body");
  EXPECT_EQ(doc.Bookmarks().Count(), 1);

  doc.Bookmarks().Add(u"_Hidden1", doc.MakeRange(0, 1));
  doc.Bookmarks().SetShowHidden(false);
  EXPECT_EQ(doc.Bookmarks().Count(), 1);
  doc.Bookmarks().SetShowHidden(true);
  EXPECT_EQ(doc.Bookmarks().Count(), 2);
  EXPECT_TRUE(doc.Bookmarks().Exists(u"_Hidden1"));

  // The refused names are: empty, a leading digit, a space, a dash, a dot, and 42 characters. The
  // accepted names include non-ASCII characters and 40 characters.
  const char16_t* bad[] = {u"", u"1abc", u"has space", u"dash-ed", u"a.b", u"x12345678901234567890123456789012345678901"};
  for (const char16_t* name : bad) EXPECT_THROW(doc.Bookmarks().Add(name, r), WordError) << ToUtf8(name);
  const char16_t* good[] = {u"a", u"Bookmark12_3", u"\u7ae0\u8282", u"x123456789012345678901234567890123456789"};
  for (const char16_t* name : good) EXPECT_NO_THROW(doc.Bookmarks().Add(name, r)) << ToUtf8(name);
}

TEST_F(RangeTest, SectionBreaksMakeSectionsWithTheirOwnText) {
  Range r = doc.Content();
  r.InsertAfter(u"cover");
  r.Collapse(wdCollapseEnd);
  r.InsertBreak(wdSectionBreakNextPage);
  // A section break takes one position.
  EXPECT_EQ(r.End() - r.Start(), 1);  // the range spans the break
  r.Collapse(wdCollapseEnd);
  r.InsertAfter(u"second");
  EXPECT_EQ(doc.Sections().Count(), 2);
  EXPECT_EQ(doc.Sections().Item(1).Range().Text(), u"cover\r");
  EXPECT_EQ(doc.Sections().Item(2).Range().Text(), u"second\r");
  EXPECT_THROW(doc.Sections().Item(3), WordError);
  Range notCollapsed = doc.Content();
  // Breaking a range that is not collapsed is refused.
  EXPECT_THROW(notCollapsed.InsertBreak(wdSectionBreakNextPage), WordError);
  // Page set-up applies to every section.
  doc.PageSetup().SetPaperSize(wdPaperLetter);
  // Letter width is 8.5 × 72 = 612 in every section.
  EXPECT_EQ(doc.Sections().Item(1).Data().page.pageWidth, 612);
  EXPECT_EQ(doc.Sections().Item(2).Data().page.pageWidth, 612);
}

// What a story caches (its length, its sections) follows every kind of edit; a copy of the
// story counts afresh.
TEST_F(RangeTest, CachedLengthAndSectionsFollowEveryEdit) {
  Story& body = doc.Data().body;
  // Copying the story recounts its length, to compare with the cached value.
  auto recounted = [&] { return StoryLength(Story(body)); };
  Range r = doc.Content();
  r.InsertAfter(u"abcdef");
  EXPECT_EQ(doc.Sections().Count(), 1);
  // Blocks put into the middle of a paragraph split it: one more paragraph mark.
  std::vector<Block> blocks(1);
  blocks[0].AsParagraph()->items.push_back(qm::word::Run{u"XY", {}, nullptr});
  // The split adds a mark beyond the block's own length, so the text grows from 7 to 11 positions.
  EXPECT_EQ(InsertBlocks(body, 3, std::move(blocks)), 3);
  EXPECT_EQ(StoryLength(body), recounted());
  EXPECT_EQ(doc.Content().Text(), u"abc\rXY\rdef\r");
  r = doc.MakeRange(3, 3);
  r.InsertBreak(wdSectionBreakNextPage);
  EXPECT_EQ(doc.Sections().Count(), 2);
  EXPECT_EQ(doc.Sections().Item(2).Range().Text(), u"\rXY\rdef\r");
  // Inserting in section 1 shifts where section 2 starts, and both section texts show it.
  doc.MakeRange(0, 0).InsertBefore(u"12");
  EXPECT_EQ(doc.Sections().Item(1).Range().Text(), u"12abc\r");
  EXPECT_EQ(doc.Sections().Item(2).Range().Text(), u"\rXY\rdef\r");
  EXPECT_EQ(StoryLength(body), recounted());
  doc.PageSetup().SetPaperSize(wdPaperLetter);
  EXPECT_EQ(doc.Sections().Item(1).Data().page.pageWidth, 612);
}

// The index filled after layout and a bookmark removed after it keep the story's caches right.
TEST_F(RangeTest, IndexFillingAndBookmarkRemovalKeepTheCachesRight) {
  Story& body = doc.Data().body;
  Range r = doc.Content();
  r.InsertAfter(u"Topic");
  doc.Bookmarks().Add(u"Topic1", r);
  std::vector<IndexEntry> entries = {{{u"alpha"}, {u"Topic1"}}, {{u"beta", u"one"}, {u"Topic1"}}};
  AppendIndex(doc.Data(), u"Index", entries);
  EXPECT_EQ(StoryLength(body), StoryLength(Story(body)));
  // Every bookmark's page is reported as 3.
  ASSERT_TRUE(FillIndex(doc.Data(), entries, [](const String&) { return std::optional<int>(3); }));
  EXPECT_EQ(StoryLength(body), StoryLength(Story(body)));
  ASSERT_TRUE(doc.Bookmarks().Exists(u"Topic1"));
  RemoveBookmark(doc.Data(), u"Topic1");
  EXPECT_FALSE(doc.Bookmarks().Exists(u"Topic1"));
}

// Two breaks make three sections. The first section has no previous one, so its header starts
// unlinked.
TEST_F(RangeTest, HeadersLinkToThePreviousSectionUntilUnlinked) {
  Range r = doc.Content();
  for (int i = 0; i < 2; ++i) {
    r.Collapse(wdCollapseEnd);
    r.InsertBreak(wdSectionBreakNextPage);
  }
  ASSERT_EQ(doc.Sections().Count(), 3);
  HeaderFooter h1 = doc.Sections().Item(1).Headers();
  HeaderFooter h2 = doc.Sections().Item(2).Headers();
  HeaderFooter h3 = doc.Sections().Item(3).Headers();
  EXPECT_FALSE(h1.LinkToPrevious());
  EXPECT_TRUE(h2.LinkToPrevious());
  h1.Range().InsertAfter(u"first");
  EXPECT_EQ(h3.Range().Text(), u"first\r");  // shown through the links
  h2.SetLinkToPrevious(false);
  EXPECT_EQ(h2.Range().Text(), u"first\r");  // unlinking keeps what was shown
  Range t = h2.Range();
  t.InsertAfter(u" and more");
  EXPECT_EQ(h3.Range().Text(), u"first and more\r");
  EXPECT_EQ(h1.Range().Text(), u"first\r");
  // Relinking makes section 3 show section 1's text again, through section 2.
  h2.SetLinkToPrevious(true);
  EXPECT_EQ(h3.Range().Text(), u"first\r");
  // Page numbers: a centred PAGE field, numbering restarted where asked.
  HeaderFooter f2 = doc.Sections().Item(2).Footers();
  f2.SetLinkToPrevious(false);
  f2.PageNumbers().SetRestartNumberingAtSection(true);
  f2.PageNumbers().SetStartingNumber(1);
  f2.PageNumbers().Add(wdAlignPageNumberCenter, true);
  // Only the section that was asked restarts its numbering.
  EXPECT_TRUE(doc.Sections().Item(2).Data().restartNumbering);
  EXPECT_FALSE(doc.Sections().Item(3).Data().restartNumbering);
  const Paragraph* p = doc.Sections().Item(2).Data().footer.story.blocks.back().AsParagraph();
  ASSERT_TRUE(p && !p->items.empty());
  EXPECT_EQ(std::get<Field>(p->items.back()).code, u"PAGE");
  EXPECT_EQ(p->props->alignment, Alignment::Center);
}

TEST_F(RangeTest, TableOfContentsListsHeadingsOfTheAskedLevelsAsLinks) {
  Range r = doc.Content();
  r.InsertAfter(u"Contents");
  r.InsertParagraphAfter();
  r.Collapse(wdCollapseEnd);
  TocOptions o;
  o.upperHeadingLevel = 1;
  o.lowerHeadingLevel = 2;
  TableOfContents toc = doc.TablesOfContents().Add(r, o);
  EXPECT_EQ(toc.Range().Text(), u"No table of contents entries found.\r");
  r = toc.Range();
  r.Collapse(wdCollapseEnd);
  // Levels 0 to 2 give Heading 1 to 3, and the fourth heading is empty.
  const std::pair<int, const char16_t*> heads[] = {{0, u"One"}, {1, u"One.one"}, {2, u"Deep"}, {0, u""}, {0, u"Two"}};
  for (auto [level, text] : heads) {
    r.Collapse(wdCollapseEnd);
    r.SetStyle(-2 - level);
    r.InsertAfter(text);
    r.InsertParagraphAfter();
  }
  r.Collapse(wdCollapseEnd);
  r.SetStyle(wdStyleNormal);
  r.InsertAfter(u"body");
  doc.TablesOfContents().Item(1).Update();
  // Levels 1 and 2 with text; the empty heading and level 3 are left out.
  const TocBlock* block = nullptr;
  for (const Block& b : doc.Data().body.blocks)
    if (b.AsToc()) block = b.AsToc();
  ASSERT_TRUE(block);
  std::vector<std::u16string> texts;
  // Each entry's first run carries a link to a bookmark.
  for (const Paragraph& p : block->result) {
    texts.push_back(std::get<qm::word::Run>(p.items[0]).text);
    const Link* l = std::get<qm::word::Run>(p.items[0]).link.get();
    ASSERT_TRUE(l);
    // The link's bookmark covers that heading.
    EXPECT_EQ(doc.Bookmarks().Item(l->subAddress).Range().Text(), texts.back());
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"One", u"One.one", u"Two"}));
  EXPECT_EQ(toc.Range().Text().find(u"One"), 0u);
  // Updating again gives the same entries.
  doc.TablesOfContents().Item(1).Update();
  EXPECT_EQ(block->result.size(), 3u);
  // An upper level below the lower one is refused.
  TocOptions bad;
  bad.upperHeadingLevel = 3;
  bad.lowerHeadingLevel = 2;
  EXPECT_THROW(doc.TablesOfContents().Add(r, bad), WordError);
}

TEST_F(RangeTest, HyperlinksShowTheirTextAndPointAtAddressOrBookmark) {
  Range r = doc.Content();
  r.InsertAfter(u"Target");
  doc.Bookmarks().Add(u"Target", r);
  r.Collapse(wdCollapseEnd);
  r.InsertParagraphAfter();
  r.Collapse(wdCollapseEnd);
  Hyperlink web = doc.Hyperlinks().Add(r, u"http://example.com/", u"", u"", u"http://example.com/");
  EXPECT_EQ(web.Range().Text(), u"http://example.com/");
  Range after = web.Range();
  after.Collapse(wdCollapseEnd);
  after.InsertAfter(u" then ");
  after.Collapse(wdCollapseEnd);
  // The link points at the bookmark and shows its own text.
  Hyperlink inner = doc.Hyperlinks().Add(after, u"", u"Target", u"", u"see target");
  EXPECT_EQ(inner.Range().Text(), u"see target");
  EXPECT_EQ(doc.Hyperlinks().Count(), 2);
  EXPECT_EQ(doc.Content().Text(), u"Target\rhttp://example.com/ then see target\r");
  // Text typed after a link is not part of it.
  const Paragraph* p = doc.Data().body.blocks[1].AsParagraph();
  for (const Inline& it : p->items) {
    if (auto* run = std::get_if<qm::word::Run>(&it); run && run->text == u" then ") {
      EXPECT_FALSE(run->link);
    }
  }
  // A link with neither an address nor a bookmark is refused.
  EXPECT_THROW(doc.Hyperlinks().Add(after, u"", u""), WordError);
}

TEST(DocumentsTest, DocumentsAreAddedClosedAndQuit) {
  Application app;
  EXPECT_EQ(app.Version(), u"16.0");
  Document& a = app.Documents().Add();
  app.Documents().Add();
  EXPECT_EQ(app.Documents().Count(), 2);
  // Items are numbered from 1 and hand back the same object.
  EXPECT_EQ(&app.Documents().Item(1), &a);
  a.Close(wdDoNotSaveChanges);
  EXPECT_EQ(app.Documents().Count(), 1);
  // Quitting closes every document still open.
  app.Quit(wdDoNotSaveChanges);
  EXPECT_EQ(app.Documents().Count(), 0);
}

}  // namespace
}  // namespace qm::word
