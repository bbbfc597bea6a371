// Going from heading to heading in an opened page, turning its headings into body text the way
// the conversion job does, and copying a page into another document.
#include <gtest/gtest.h>

#include <functional>

#include "TestPictures.h"
#include "Word/Word.h"
#include "platform/Files.h"
#include "support/Docx.h"
#include "support/TestSupport.h"

namespace qm::word {
namespace {

using qm::test::TempDir;
using qm::test::WriteFile;

// Writes the page into the temp folder and makes that folder the web-page root, so pictures and
// sheets beside the page can be reached. The returned document belongs to app's Documents
// collection and must not outlive app.
Document& OpenPage(Application& app, const TempDir& dir, const std::string& html, const char* name = "page.htm") {
  WriteFile(dir.path() / name, html);
  app.webPageRoot = dir.internal();
  return app.Documents().Open(dir.internal() + FromUtf8(name), wdOpenFormatWebPages, false, true);
}

// The job's loop: every heading of the page keeps its look and becomes body text.
int Flatten(Document& topic) {
  int flattened = 0;
  Range p = topic.GoTo(wdGoToHeading, wdGoToFirst);
  p.Expand(wdParagraph);
  long start = p.Start();
  for (int guard = 0; guard < 1000; ++guard) {
    auto pf = p.ParagraphFormat();
    if (pf.OutlineLevel() < 10) {
      // The style name has to be read before SetStyle replaces it with Normal.
      String style = pf.Style();
      p.SetStyle(wdStyleNormal);
      StyleRef s = topic.Styles().Item(style);
      auto src = s.Font();
      auto dst = p.Font();
      dst.SetName(src.Name());
      dst.SetColor(src.Color());
      dst.SetSize(src.Size());
      dst.SetBold(src.Bold());
      p.ParagraphFormat().SetAlignment(s.ParagraphFormat().Alignment());
      ++flattened;
    }
    Range next = p.GoTo(wdGoToHeading, wdGoToNext);
    // Moving to the next heading past the last one leaves the position where it was, so an
    // unchanged start ends the loop. The guard caps the loop at 1000 steps regardless.
    if (next.Start() == start) break;
    start = next.Start();
    p = next;
    p.Expand(wdParagraph);
  }
  return flattened;
}

// ListParagraphs reaches into table cells as well: the heading test finds a heading inside a cell
// through it.
std::vector<Paragraph*> Paragraphs(Document& d) {
  std::vector<Paragraph*> out;
  for (auto& ref : ListParagraphs(d.Data().body)) out.push_back(ref.paragraph);
  return out;
}

// Returns the first paragraph in this list that holds the text. If none does, it records a test
// failure and returns null, so callers assert before using the result.
Paragraph* ParaWith(Document& d, const std::u16string& text) {
  for (Paragraph* p : Paragraphs(d))
    if (p->Text().find(text) != String::npos) return p;
  ADD_FAILURE() << ToUtf8(text);
  return nullptr;
}

// The heading starts are collected by outline level below 9, since body text is 9 in this
// zero-based form. In the cases, First with count n gives the nth heading, and a count past the
// end stops at the last. Next and Previous never move past the last or first heading. Every result
// is collapsed.
TEST(HtmlImportSurfaceTest, HeadingsAreFoundInOrderAndParagraphsExpandWhole) {
  TempDir dir;
  Application app;
  Document& d = OpenPage(app, dir,
                         "<html><body><p>intro</p><h1>A</h1><p>text</p><table><tr><td><h2>B</h2></td></tr></table>"
                         "<h3>C</h3><p>end</p></body></html>");
  std::vector<long> headingStarts;
  for (auto& ref : ListParagraphs(d.Data().body))
    if (EffectiveOutlineLevel(d.Data(), *ref.paragraph) < 9) headingStarts.push_back(ref.start);
  ASSERT_EQ(headingStarts.size(), 3u);
  struct Case {
    int which, count;
    long from;
    long expected;
  } cases[] = {
      {wdGoToFirst, 1, 0, headingStarts[0]},   {wdGoToFirst, 2, 0, headingStarts[1]},
      {wdGoToFirst, 9, 0, headingStarts[2]},   {wdGoToLast, 1, 0, headingStarts[2]},
      {wdGoToNext, 1, 0, headingStarts[0]},    {wdGoToNext, 1, headingStarts[0], headingStarts[1]},
      {wdGoToNext, 2, headingStarts[0], headingStarts[2]},
      {wdGoToNext, 1, headingStarts[2], headingStarts[2]},  // no further heading: stays
      {wdGoToPrevious, 1, headingStarts[2], headingStarts[1]},
      {wdGoToPrevious, 1, headingStarts[0], headingStarts[0]},
  };
  for (auto& c : cases) {
    Range r = d.MakeRange(c.from, c.from).GoTo(wdGoToHeading, c.which, c.count);
    EXPECT_EQ(r.Start(), c.expected) << c.which << "/" << c.count << " from " << c.from;
    EXPECT_EQ(r.End(), r.Start());
  }
  Range h = d.GoTo(wdGoToHeading, wdGoToFirst);
  // Expand returns the number of characters added. From a collapsed range at "A", the paragraph
  // "A\r" adds 2.
  int added = h.Expand(wdParagraph);
  EXPECT_EQ(h.Text(), u"A\r");
  EXPECT_EQ(added, 2);
  EXPECT_EQ(h.ParagraphFormat().OutlineLevel(), 1);
  // "intro" is the first paragraph and starts at 0, so 1 to 3 lies inside it.
  Range mid = d.MakeRange(1, 3);  // inside "intro"
  mid.Expand(wdParagraph);
  EXPECT_EQ(mid.Text(), u"intro\r");
  EXPECT_THROW(h.GoTo(99, wdGoToFirst), WordError);
}

// There are four headings: one h1, two h2 and an h4 inside a table cell. All of them must end up
// at body level.
TEST(HtmlImportSurfaceTest, FlatteningKeepsTheHeadingsLookAsBodyText) {
  TempDir dir;
  Application app;
  Document& d = OpenPage(app, dir,
                         "<html><head><style>h2 { font-family: Arial; color: #993300; text-align: center; font-size: 15pt }"
                         "</style></head><body><h1>First</h1><p>text</p><h2>Second</h2><h2 style='color: green'>Third</h2>"
                         "<table><tr><td><h4>Fourth</h4></td></tr></table></body></html>");
  EXPECT_EQ(Flatten(d), 4);
  for (Paragraph* p : Paragraphs(d)) EXPECT_EQ(EffectiveOutlineLevel(d.Data(), *p), 9) << ToUtf8(p->Text());
  // The look of a page's h2 is the style's, so the heading keeps it as body text.
  for (const char16_t* text : {u"Second", u"Third"}) {
    Paragraph* p = ParaWith(d, text);
    ASSERT_TRUE(p);
    // The last inline item of the paragraph is expected to be a text run holding the heading's
    // look.
    RunProps r = EffectiveRunProps(d.Data(), p->props, std::get<qm::word::Run>(p->items.back()).props);
    EXPECT_EQ(r.font, u"Arial");
    EXPECT_EQ(r.size, 15.0);
    EXPECT_EQ(r.bold, true);
    EXPECT_EQ(r.color, 0x993300u);
    EXPECT_EQ(EffectiveParaProps(d.Data(), p->props).alignment, Alignment::Center);
  }
  // A page without headings: the single probe changes nothing.
  Document& plain = OpenPage(app, dir, "<p>just text</p><p>more</p>", "plain.htm");
  EXPECT_EQ(Flatten(plain), 0);
  EXPECT_EQ(plain.Content().Text(), u"just text\rmore\r");
}

// The target already owns one list and a bookmark "top". So the page's list must come in under a
// new id, 2, and the page's own "top" must not replace the target's. The page is closed before
// pasting, so the clipboard has to hold its own copy of the content.
TEST(HtmlImportSurfaceTest, PastedPagesBringTheirListsBookmarksTablesPicturesAndLinks) {
  TempDir dir;
  WriteFile(dir.path() / "p.bmp", qm::word::test::MakeBmp(20, 20));
  Application app;
  Document& target = app.Documents().Add();
  // The target already has a list, a bookmark and a paragraph to write after.
  target.Data().AddList(ListDefinition::Bulleted());
  Range r = target.Content();
  r.InsertAfter(u"Heading");
  target.Bookmarks().Add(u"top", r);
  r.Collapse(wdCollapseEnd);
  r.InsertParagraphAfter();
  r.Collapse(wdCollapseEnd);

  Document& page = OpenPage(app, dir,
                            "<html><body><h1>Inner</h1><p><a name=top>top</a> <a name=inner href='#inner'>in</a> "
                            "<a href='http://example.com/'>web</a> <img src=p.bmp></p><ol><li>one<li>two</ol>"
                            "<table border=1><tr><td>cell</td></tr></table><p>last</p></body></html>");
  Flatten(page);
  Range content = page.Content();
  const long length = content.End() - content.Start();
  content.Copy();
  page.Close(wdDoNotSaveChanges);
  ASSERT_TRUE(app.clipboard);

  // The story must grow by exactly the copied length, and the pasted range must cover exactly that
  // span, starting at the insertion point.
  const long before = StoryLength(target.Data().body);
  r.Collapse(wdCollapseEnd);
  r.SetStyle(wdStyleNormal);
  const long at = r.Start();
  r.Paste();
  EXPECT_EQ(r.Start(), at);
  EXPECT_EQ(r.End() - r.Start(), length);
  EXPECT_EQ(StoryLength(target.Data().body), before + length);
  // What comes next goes after the pasted page.
  r.Collapse(wdCollapseEnd);
  r.InsertAfter(u"Next topic");
  String text = target.Content().Text();
  EXPECT_LT(text.find(u"last"), text.find(u"Next topic"));

  // Lists get ids of their own; the target's bookmark wins over the page's of the same name.
  Paragraph* one = ParaWith(target, u"one");
  ASSERT_TRUE(one && one->props->list);
  EXPECT_EQ(one->props->list->listId, 2);
  EXPECT_EQ(ParaWith(target, u"two")->props->list->listId, 2);
  // One list from the target and one from the page. The second paste below adds a third.
  EXPECT_EQ(int(target.Data().lists.size()), 2);
  EXPECT_TRUE(target.Bookmarks().Exists(u"inner"));
  EXPECT_EQ(target.Bookmarks().Item(u"top").Range().Text(), u"Heading");
  // Two hyperlinks: the internal '#inner' link and the web link.
  EXPECT_EQ(target.Hyperlinks().Count(), 2);
  EXPECT_EQ(target.InlineShapes().Count(), 1);
  EXPECT_EQ(target.InlineShapes().Item(1).Type(), wdInlineShapeLinkedPicture);
  bool table = false;
  for (auto& b : target.Data().body.blocks) table = table || b.AsTable();
  EXPECT_TRUE(table);

  auto out = dir.path() / "pasted.docx";
  target.SaveAs(FromNativePath(out));
  EXPECT_EQ(qm::test::ValidateDocx(out), "");
  // The clipboard still holds the page: a second paste brings a second copy of its list.
  r.Collapse(wdCollapseEnd);
  r.Paste();
  EXPECT_EQ(int(target.Data().lists.size()), 3);
}

// Copy leaves the content where it is until it is pasted; whatever happens to the source
// afterwards (text typed, formatting, a picture changed, the document closed), a paste brings
// what was copied, as often as it is asked.
TEST(HtmlImportSurfaceTest, PasteBringsWhatWasCopiedWhateverTheSourceDoesNext) {
  TempDir dir;
  WriteFile(dir.path() / "p.bmp", qm::word::test::MakeBmp(20, 20));
  const std::string html = "<html><body><p>alpha <img src=p.bmp> beta</p><p>gamma</p></body></html>";
  const std::vector<std::function<void(Document&)>> changes = {
      [](Document& d) { d.Content().InsertBefore(u"typed "); },
      [](Document& d) { d.Content().ParagraphFormat().SetAlignment(wdAlignParagraphCenter); },
      [](Document& d) { d.Content().Font().SetBold(true); },
      [](Document& d) { d.InlineShapes().Item(1).SetLockAspectRatio(false); },
      [](Document& d) {
        Range r = d.MakeRange(0, 5);
        // Covers the first five characters with a hyperlink whose text replaces them, which
        // changes the source's text after the copy.
        d.Hyperlinks().Add(r, u"http://example.com/", String(), String(), u"replaced");
      },
      [](Document& d) { d.Close(wdDoNotSaveChanges); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    Application app;
    Document& target = app.Documents().Add();
    Document& page = OpenPage(app, dir, html);
    const String text = page.Content().Text();
    page.Content().Copy();
    changes[i](page);
    for (int paste = 0; paste < 2; ++paste) {
      Range r = target.Content();
      r.Collapse(wdCollapseEnd);
      r.Paste();
      EXPECT_EQ(r.Text(), text) << i;
      for (Paragraph* p : ParagraphsIn(target.Data().body, r.Start(), r.End())) {
        EXPECT_NE(p->props->alignment, Alignment::Center) << i;
        for (const Inline& it : p->items) {
          if (const auto* run = std::get_if<qm::word::Run>(&it)) {
            EXPECT_FALSE(run->props->bold.value_or(false)) << i;
          } else if (const auto* d = AsDrawing(it)) {
            EXPECT_TRUE(d->lockAspectRatio) << i;
          }
        }
      }
    }
    // Two pastes of a page with one picture give two pictures.
    EXPECT_EQ(target.InlineShapes().Count(), 2) << i;
  }
}

// With nothing copied in this Application, Paste throws instead of inserting nothing.
TEST(HtmlImportSurfaceTest, PasteNeedsSomethingCopied) {
  Application app;
  Document& d = app.Documents().Add();
  Range r = d.Content();
  EXPECT_THROW(r.Paste(), WordError);
}

}  // namespace
}  // namespace qm::word
