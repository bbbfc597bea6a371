// Pages opened as web pages, saved as .docx and read back: one test per family of features.
#include <gtest/gtest.h>

#include <regex>

#include "TestPictures.h"
#include "Word/Docx.h"
#include "Word/HtmlImport.h"
#include "Word/Word.h"
#include "platform/Files.h"
#include "support/Docx.h"
#include "support/TestSupport.h"

namespace qm::word {
namespace {

using qm::test::DocxPackage;
using qm::test::TempDir;
using qm::test::TextOf;
using qm::test::WriteFile;

// A page written into a work folder, opened the way the job opens it, saved and read back.
class Opened {
 public:
  // The Application lives only inside the constructor. Every later check reads the saved .docx,
  // never the live model. Forward slashes in the name become backslashes, the form the internal
  // paths use. For example, "topics/page.htm" opens as the root plus "topics\page.htm" and saves
  // beside it as "topics/page.htm.docx".
  Opened(const TempDir& dir, const std::string& html, const std::string& name = "page.htm",
         std::u16string root = std::u16string()) {
    WriteFile(dir.path() / name, html);
    Application app;
    app.webPageRoot = root.empty() ? dir.internal() : root;
    String internal = FromUtf8(name);
    for (auto& c : internal)
      if (c == u'/') c = u'\\';
    Document& d = app.Documents().Open(dir.internal() + internal, wdOpenFormatWebPages, false, true);
    file_ = dir.path() / (name + ".docx");
    // The plain form states every property where the import put it, so the runs and paragraphs
    // read back show the model itself.
    WriteDocx(d.Data(), file_, DocxOptions{false});
    EXPECT_EQ(qm::test::ValidateDocx(file_), "");
    // The package and the parsed document.xml are kept as members because body points into xml_,
    // and Part reads other entries from the package.
    pkg_ = std::make_unique<DocxPackage>(file_);
    xml_ = pkg_->Xml("word/document.xml");
    body = xml_->child("w:document").child("w:body");
  }
  // The run whose text is `text`, or else the first that holds it.
  pugi::xml_node Run(const std::string& text) const {
    for (auto r : body.select_nodes(".//w:r"))
      if (TextOf(r.node()) == text) return r.node();
    for (auto r : body.select_nodes(".//w:r"))
      if (TextOf(r.node()).find(text) != std::string::npos) return r.node();
    ADD_FAILURE() << "no run " << text;
    return {};
  }
  // The innermost paragraph whose text contains `text`.
  pugi::xml_node Para(const std::string& text) const {
    pugi::xml_node found;
    // Each later match overwrites the earlier one, so of several matching paragraphs the last in
    // document order is returned.
    for (auto p : body.select_nodes(".//w:p"))
      if (TextOf(p.node()).find(text) != std::string::npos) found = p.node();
    if (!found) ADD_FAILURE() << "no paragraph " << text;
    return found;
  }
  // Joins all text with no separators, so paragraphs run together, as in "keptend".
  std::string Text() const { return TextOf(body); }
  std::string Part(const std::string& name) const { return pkg_->Read(name); }
  const std::filesystem::path& file() const { return file_; }

  pugi::xml_node body;

 private:
  std::filesystem::path file_;
  std::unique_ptr<DocxPackage> pkg_;
  std::unique_ptr<pugi::xml_document> xml_;
};

std::string Attr(const pugi::xml_node& n, const char* path, const char* attr = "w:val") {
  auto x = n.select_node(path);
  return x ? x.node().attribute(attr).value() : "<none>";
}
// A property counts as on when it is present and its w:val is neither "0" nor "none". A missing
// w:val reads as empty, so it also counts as on.
bool On(const pugi::xml_node& run, const char* prop) {
  auto x = run.child("w:rPr").child(prop);
  return x && std::string(x.attribute("w:val").value()) != "0" && std::string(x.attribute("w:val").value()) != "none";
}

// Sizes are in half points. 15px is 11.25pt, which is 22.5 half points, rounded to 23. font size=5
// and the 18pt class rule both give 36. text-transform gives the caps property, while the run text
// stays lowercase.
TEST(HtmlImportTest, InlineFormattingReachesTheRuns) {
  TempDir dir;
  Opened doc(dir,
             "<html><head><style>.hl { background: #ffff00 } em.big { font-size: 18pt }</style></head><body>"
             "<p style='font-family: Georgia; font-size: 15px; color: #123456'>plain "
             "<b>bold</b> <i>italic</i> <u>under</u> <s>struck</s> H<sub>sub</sub> x<sup>sup</sup> "
             "<code>mono</code> <font face='Arial' size=5 color=red>fonted</font> "
             "<span class=hl>marked</span> <em class=big>big</em> <span style='text-transform:uppercase'>caps</span></p>"
             "</body></html>");
  auto plain = doc.Run("plain ");
  EXPECT_EQ(Attr(plain, "w:rPr/w:rFonts", "w:ascii"), "Georgia");
  EXPECT_EQ(Attr(plain, "w:rPr/w:sz"), "23");  // 11.25pt to the nearest half point
  EXPECT_EQ(Attr(plain, "w:rPr/w:color"), "123456");
  EXPECT_FALSE(On(plain, "w:b"));
  EXPECT_TRUE(On(doc.Run("bold"), "w:b"));
  EXPECT_TRUE(On(doc.Run("italic"), "w:i"));
  EXPECT_TRUE(On(doc.Run("under"), "w:u"));
  EXPECT_TRUE(On(doc.Run("struck"), "w:strike"));
  EXPECT_EQ(Attr(doc.Run("sub"), "w:rPr/w:vertAlign"), "subscript");
  EXPECT_EQ(Attr(doc.Run("sup"), "w:rPr/w:vertAlign"), "superscript");
  EXPECT_EQ(Attr(doc.Run("mono"), "w:rPr/w:rFonts", "w:ascii"), "Courier New");
  auto fonted = doc.Run("fonted");
  EXPECT_EQ(Attr(fonted, "w:rPr/w:rFonts", "w:ascii"), "Arial");
  EXPECT_EQ(Attr(fonted, "w:rPr/w:sz"), "36");
  EXPECT_EQ(Attr(fonted, "w:rPr/w:color"), "FF0000");
  EXPECT_EQ(Attr(doc.Run("marked"), "w:rPr/w:shd", "w:fill"), "FFFF00");
  EXPECT_EQ(Attr(doc.Run("big"), "w:rPr/w:sz"), "36");
  EXPECT_TRUE(On(doc.Run("caps"), "w:caps"));
  // Whitespace between words collapses to single spaces and nothing is lost.
  EXPECT_EQ(TextOf(doc.Para("plain")), "plain bold italic under struck Hsub xsup mono fonted marked big caps");
}

TEST(HtmlImportTest, HeadingsBlocksAndSpacingLookAsInABrowser) {
  TempDir dir;
  Opened doc(dir,
             "<html><body><h1>One</h1><h2>Two</h2><h3>Three</h3><h4>Four</h4><h5>Five</h5><h6>Six</h6>"
             "<p>first</p><p>second</p><p></p><p>   </p><center>centred</center><p align=right>righted</p>"
             "<blockquote>quoted</blockquote><dl><dt>term</dt><dd>described</dd></dl>"
             "<pre>a  b\n\tc\n</pre><p>line<br>break<br></p><hr><div style='margin-left: 20pt; text-indent: 10pt'>indented</div>"
             "<div style='background: #eeeeee; border: 1px solid black; padding: 3pt'>boxed</div></body></html>");
  const char* headings[] = {"One", "Two", "Three", "Four", "Five", "Six"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Attr(doc.Para(headings[i]), "w:pPr/w:pStyle"), "Heading" + std::to_string(i + 1));
  EXPECT_EQ(Attr(doc.Para("first"), "w:pPr/w:pStyle"), "<none>");
  // Margins between paragraphs collapse: one em, not two.
  EXPECT_EQ(Attr(doc.Para("second"), "w:pPr/w:spacing", "w:before"), "240");
  // Empty paragraphs draw nothing.
  int paragraphs = 0;
  for (auto p : doc.body.select_nodes("w:p"))
    if (TextOf(p.node()).empty() && !p.node().select_node(".//w:pBdr")) ++paragraphs;
  EXPECT_EQ(paragraphs, 0);
  EXPECT_EQ(Attr(doc.Para("centred"), "w:pPr/w:jc"), "center");
  EXPECT_EQ(Attr(doc.Para("righted"), "w:pPr/w:jc"), "right");
  // A 40px inset is 30pt, which is 600 twips. It applies on both sides for blockquote and on the
  // left only for dd.
  EXPECT_EQ(Attr(doc.Para("quoted"), "w:pPr/w:ind", "w:left"), "600");
  EXPECT_EQ(Attr(doc.Para("quoted"), "w:pPr/w:ind", "w:right"), "600");
  EXPECT_EQ(Attr(doc.Para("described"), "w:pPr/w:ind", "w:left"), "600");
  EXPECT_EQ(Attr(doc.Para("term"), "w:pPr/w:ind", "w:left"), "0");
  auto pre = doc.Para("a  b");
  // The newline between "b" and the tab gives one break. The tab is kept as a tab.
  EXPECT_EQ(pre.select_nodes(".//w:br").size(), 1u);  // the newline before </pre> draws nothing
  EXPECT_EQ(pre.select_nodes(".//w:tab").size(), 1u);
  EXPECT_EQ(Attr(pre, ".//w:rFonts", "w:ascii"), "Courier New");
  // The br before </p> draws nothing, so only the one between "line" and "break" remains.
  EXPECT_EQ(doc.Para("line").select_nodes(".//w:br").size(), 1u);
  EXPECT_TRUE(doc.body.select_node("w:p[not(.//w:t)]/w:pPr/w:pBdr/w:bottom"));
  // 20pt is 400 twips and 10pt is 200.
  EXPECT_EQ(Attr(doc.Para("indented"), "w:pPr/w:ind", "w:left"), "400");
  EXPECT_EQ(Attr(doc.Para("indented"), "w:pPr/w:ind", "w:firstLine"), "200");
  auto boxed = doc.Para("boxed");
  EXPECT_EQ(Attr(boxed, "w:pPr/w:shd", "w:fill"), "EEEEEE");
  EXPECT_EQ(Attr(boxed, "w:pPr/w:pBdr/w:left", "w:color"), "000000");
  // The border space is in points, so 3pt of padding is written as 3.
  EXPECT_EQ(Attr(boxed, "w:pPr/w:pBdr/w:left", "w:space"), "3");
}

TEST(HtmlImportTest, ListsKeepTheirNestingNumberTypesAndStarts) {
  TempDir dir;
  Opened doc(dir,
             "<html><body><ul><li>disc<ul><li>circle<ul><li>square</ul></ul></ul>"
             "<ol type=a start=3><li>third<li value=10>tenth<li>eleventh</ol>"
             "<ol style='list-style-type: upper-roman'><li><p>roman</p><p>more</p></ol>"
             "<ul style='list-style: none'><li>bare</ul></body></html>");
  auto num = [&](const char* text) { return Attr(doc.Para(text), "w:pPr/w:numPr/w:numId"); };
  auto lvl = [&](const char* text) { return Attr(doc.Para(text), "w:pPr/w:numPr/w:ilvl"); };
  EXPECT_EQ(lvl("disc"), "0");
  EXPECT_EQ(lvl("circle"), "1");
  EXPECT_EQ(lvl("square"), "2");
  EXPECT_NE(num("disc"), num("third"));
  EXPECT_EQ(num("more"), "<none>");  // a second paragraph of an item has no marker...
  EXPECT_EQ(Attr(doc.Para("more"), "w:pPr/w:ind", "w:left"), Attr(doc.Para("roman"), "w:pPr/w:ind", "w:left"));
  EXPECT_EQ(num("bare"), "<none>");
  // Each list level adds 600 twips, so three levels give 1800.
  EXPECT_EQ(Attr(doc.Para("square"), "w:pPr/w:ind", "w:left"), "1800");  // three lists deep

  pugi::xml_document numbering;
  ASSERT_TRUE(numbering.load_string(doc.Part("word/numbering.xml").c_str()));
  // Follows a numId to its abstract definition, then picks the level by index. A missing num
  // records a failure and looks up an empty id.
  auto level = [&](const std::string& numId, const std::string& ilvl) {
    auto n = numbering.select_node(("//w:num[@w:numId='" + numId + "']/w:abstractNumId").c_str());
    EXPECT_TRUE(n) << numId;
    std::string abs = n ? n.node().attribute("w:val").value() : "";
    return numbering.select_node(("//w:abstractNum[@w:abstractNumId='" + abs + "']/w:lvl[@w:ilvl='" + ilvl + "']").c_str()).node();
  };
  EXPECT_EQ(Attr(level(num("disc"), "0"), "w:numFmt"), "bullet");
  EXPECT_EQ(Attr(level(num("circle"), "1"), "w:lvlText"), "o");
  EXPECT_EQ(Attr(level(num("third"), "0"), "w:numFmt"), "lowerLetter");
  EXPECT_EQ(Attr(level(num("third"), "0"), "w:start"), "3");
  // value=10 starts a new numbering at 10, which "eleventh" continues. So "third" is in a
  // different num than "tenth".
  EXPECT_EQ(num("tenth"), num("eleventh"));
  EXPECT_EQ(Attr(level(num("tenth"), "0"), "w:start"), "10");
  EXPECT_EQ(Attr(level(num("roman"), "0"), "w:numFmt"), "upperRoman");
}

TEST(HtmlImportTest, TablesKeepSpansHeadersShadingBordersAndNesting) {
  TempDir dir;
  Opened doc(dir,
             "<html><body><table border=1 cellpadding=4 width='100%'>"
             "<thead><tr><th>Head A</th><th>Head B</th><th>Head C</th></tr></thead>"
             "<tr bgcolor='#cccccc'><td colspan=2>wide</td><td rowspan=2 valign=bottom>tall</td></tr>"
             "<tr><td width='25%'>left</td><td align=right>right<table><tr><td>inner</td></tr></table></td></tr>"
             "<tr><td>short row</td></tr></table>"
             "<table><tr><td>plain table</td></tr></table></body></html>");
  auto tbl = doc.body.child("w:tbl");
  ASSERT_TRUE(tbl);
  EXPECT_EQ(Attr(tbl, "w:tblPr/w:tblW", "w:type"), "pct");
  EXPECT_EQ(tbl.select_nodes("w:tblGrid/w:gridCol").size(), 3u);
  auto rows = tbl.select_nodes("w:tr");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0].node().select_node("w:trPr/w:tblHeader"));
  EXPECT_FALSE(rows[1].node().select_node("w:trPr/w:tblHeader"));
  EXPECT_TRUE(On(doc.Run("Head A"), "w:b"));
  EXPECT_EQ(Attr(doc.Para("Head A"), "w:pPr/w:jc"), "center");
  // The paragraph's parent is its w:tc, which holds the cell properties.
  auto wide = doc.Para("wide").parent();
  EXPECT_EQ(Attr(wide, "w:tcPr/w:gridSpan"), "2");
  EXPECT_EQ(Attr(wide, "w:tcPr/w:shd", "w:fill"), "CCCCCC");  // the row's colour fills its cells
  // cellpadding 4px is 3pt, which is 60 twips.
  EXPECT_EQ(Attr(wide, "w:tcPr/w:tcMar/w:left", "w:w"), "60");
  EXPECT_NE(Attr(wide, "w:tcPr/w:tcBorders/w:top"), "<none>");
  auto tall = doc.Para("tall").parent();
  EXPECT_EQ(Attr(tall, "w:tcPr/w:vMerge"), "restart");
  EXPECT_EQ(Attr(tall, "w:tcPr/w:vAlign"), "bottom");
  // The cell under the tall one continues it, in the third column.
  auto cells = rows[2].node().select_nodes("w:tc");
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_TRUE(cells[2].node().select_node("w:tcPr/w:vMerge"));
  EXPECT_EQ(Attr(cells[2].node(), "w:tcPr/w:vMerge"), "");
  EXPECT_EQ(Attr(doc.Para("right"), "w:pPr/w:jc"), "right");
  // The chain paragraph, cell, row, table shows that the inner text sits in a table nested inside
  // the outer cell.
  EXPECT_TRUE(doc.Para("inner").parent().parent().parent().name() == std::string("w:tbl"));
  EXPECT_EQ(doc.body.select_nodes(".//w:tbl").size(), 3u);
  // A short row is filled to the table's width.
  auto last = rows[3].node();
  // Cells without gridSpan count as one column. The short row must add up to the table's three
  // columns.
  int span = 0;
  for (auto c : last.select_nodes("w:tc")) {
    std::string g = Attr(c.node(), "w:tcPr/w:gridSpan");
    span += g == "<none>" ? 1 : std::stoi(g);
  }
  EXPECT_EQ(span, 3);
  // The 25% column is a quarter of the table.
  double grid[3], sum = 0;
  int k = 0;
  // The 25% cell sets its column's share of the summed grid widths, within 2%.
  for (auto g : tbl.select_nodes("w:tblGrid/w:gridCol")) sum += grid[k++] = g.node().attribute("w:w").as_double();
  EXPECT_NEAR(grid[0] / sum, 0.25, 0.02);
  // Two tables in a row stay two tables.
  EXPECT_EQ(doc.body.select_nodes("w:tbl").size(), 2u);
}

// The second anchor named 'top' must not create a second bookmark. The id 'sec-2.1' goes through
// HtmlBookmarkName, and the link pointing to it must use the same converted name.
TEST(HtmlImportTest, AnchorsBecomeBookmarksAndLinksLandOnThem) {
  TempDir dir;
  WriteFile(dir.path() / "other.htm", "<p>other</p>");
  Opened doc(dir,
             "<html><body><p><a name='top'>Top</a> <span id='sec-2.1'>odd</span> <a name='top'>again</a></p>"
             "<p><a href='#top'>up</a> <a href='#sec-2.1'>to odd</a> <a href='http://example.com/x?y=1'>web</a> "
             "<a href='mailto:someone@example.com'>mail</a> <a href='other.htm'>local</a> "
             "<a href='javascript:go()'>script</a></p></body></html>");
  const String odd = HtmlBookmarkName(u"sec-2.1");
  EXPECT_EQ(doc.body.select_nodes(".//w:bookmarkStart[@w:name='top']").size(), 1u);
  EXPECT_TRUE(doc.body.select_node((".//w:bookmarkStart[@w:name='" + ToUtf8(odd) + "']").c_str()));
  EXPECT_EQ(Attr(doc.Run("up").parent(), ".", "w:anchor"), "top");
  EXPECT_EQ(Attr(doc.Run("to odd").parent(), ".", "w:anchor"), ToUtf8(odd));
  std::string rels = doc.Part("word/_rels/document.xml.rels");
  for (const char* target : {"http://example.com/x?y=1", "mailto:someone@example.com"}) {
    // The first character of each target picks which link text to look up.
    const char* text = target[0] == 'h' ? "web" : "mail";
    // The hyperlink's relationship id must appear in the rels part together with its target.
    std::string id = Attr(doc.Run(text).parent(), ".", "r:id");
    EXPECT_NE(rels.find("Id=\"" + id + "\""), std::string::npos) << text;
    EXPECT_NE(rels.find(std::string("Target=\"") + target), std::string::npos) << target;
  }
  // Other local files and scripts keep their text only, without a link's look.
  for (const char* text : {"local", "script"}) {
    auto r = doc.Run(text);
    EXPECT_STREQ(r.parent().name(), "w:p") << text;
    EXPECT_FALSE(On(r, "w:u")) << text;
    // The colour is written out as 000000 rather than left out, because the plain save form states
    // every property.
    EXPECT_EQ(Attr(r, "w:rPr/w:color"), "000000") << text;
  }
}

// An empty anchor comes first in a cell, and its long name has to be converted. The bookmark must
// still end up inside the w:tc, and the link later in the page must carry the same converted name.
TEST(HtmlImportTest, AnchorsAtTheStartOfTableCellsAreKept) {
  // Generated reference pages put an empty anchor first in a cell, with a long name.
  TempDir dir;
  const std::string longName = "Bookmark139_gga82f1761ab6727600d2b10a109dae7d7ea65834953a8b095c808c33405eb4a7263";
  Opened doc(dir, "<html><body><table class='fieldtable'><tr><th colspan='2'>Enumerator</th></tr>"
                  "<tr><td class='fieldname'><a id='" + longName + "' name='" + longName +
                  "'></a>XMPP_CERT_VERSION&#160;</td><td><p>X.509 Version.</p></td></tr></table>"
                  "<p><a href='#" + longName + "'>link</a></p></body></html>");
  const std::string name = ToUtf8(HtmlBookmarkName(FromUtf8(longName)));
  EXPECT_TRUE(doc.body.select_node((".//w:tc//w:bookmarkStart[@w:name='" + name + "']").c_str())) << name;
  EXPECT_EQ(Attr(doc.Run("link").parent(), ".", "w:anchor"), name);
}

// "display: table !important" on divs must not produce Word tables. Their text and the bookmark
// from the empty anchor stay in the body.
TEST(HtmlImportTest, BlocksDisplayedAsTablesKeepTheirContent) {
  // Generated reference pages lay out each member's block with "display: table".
  TempDir dir;
  Opened doc(dir, "<html><head><style>.memitem { display: table !important; width: 100%; }</style></head><body>"
                  "<div class='memitem'><div class='memproto'><table><tr><td>enum kind</td></tr></table></div>"
                  "<div class='memdoc'><p>Certificate elements.</p><a id='v1'></a>Version one</div></div>"
                  "</body></html>");
  for (const char* s : {"enum kind", "Certificate elements.", "Version one"})
    EXPECT_NE(doc.Text().find(s), std::string::npos) << s;
  EXPECT_TRUE(doc.body.select_node(".//w:bookmarkStart[@w:name='v1']"));
  EXPECT_EQ(doc.body.select_nodes(".//w:tbl").size(), 1u);  // only the real table
}

// Every name produced must be valid, no longer than 40 characters, and start with an ASCII letter.
// A name is kept unchanged only when it already meets these rules. The refused cases cover
// punctuation, a leading digit, a leading underscore, non-ASCII text, a 42-character name and an
// empty anchor.
TEST(HtmlImportTest, BookmarkNamesFromPagesAreNamesWordAccepts) {
  struct Case {
    const char16_t* anchor;
    bool kept;
  } cases[] = {{u"Bookmark12_intro", true}, {u"a1", true}, {u"x", true},
               {u"sec-2.1", false}, {u"1st", false}, {u"_hidden", false}, {u"名前", false},
               {u"Bookmark12_averyveryveryverylonganchorname", false}, {u"", false}};
  std::set<String> seen;
  for (auto& c : cases) {
    String name = HtmlBookmarkName(c.anchor);
    EXPECT_TRUE(IsValidBookmarkName(name)) << ToUtf8(name);
    EXPECT_LE(name.size(), 40u);
    // The check below 128 comes first, so only ASCII values reach isalpha.
    EXPECT_TRUE(name[0] < 128 && std::isalpha(int(name[0]))) << ToUtf8(name);
    EXPECT_EQ(name == c.anchor, c.kept) << ToUtf8(c.anchor);
    EXPECT_EQ(HtmlBookmarkName(c.anchor), name);  // the same for the anchor and its links
    // Every case must give a different name, so no two anchors in the set end up sharing a
    // bookmark.
    EXPECT_TRUE(seen.insert(name).second) << ToUtf8(name);
  }
  // Names that clean up alike stay apart.
  EXPECT_NE(HtmlBookmarkName(u"a-b"), HtmlBookmarkName(u"a.b"));
}

// Eight images go in and five come out. The missing file, the web address and the path that climbs
// out of the root give nothing. The case-insensitive path and the root-relative '/Images' path
// both resolve. The right-aligned image becomes the one floating anchor, and its extent, the
// fourth, is not checked.
TEST(HtmlImportTest, PicturesAreLinkedSizedAndFloated) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Images");
  WriteFile(dir.path() / "Images" / "Wide.bmp", qm::word::test::MakeBmp(200, 100));
  Opened doc(dir,
             "<html><body><p><img src='images/wide.BMP'> <img src='Images/Wide.bmp' width=50>"
             "<img src='Images/Wide.bmp' style='height: 25px'> <img src='Images/Wide.bmp' align=right>"
             "<img src='Images/missing.png'><img src='http://example.com/x.png'>"
             "<img src='../../../etc/hostname'><img src='/Images/Wide.bmp' width=20 height=30></p></body></html>");
  std::vector<std::pair<long, long>> extents;
  for (auto e : doc.body.select_nodes(".//wp:extent"))
    extents.emplace_back(e.node().attribute("cx").as_llong(), e.node().attribute("cy").as_llong());
  // 914400 EMU per inch divided by 96 gives 9525 per pixel.
  const long px = 9525;  // one pixel at 96 to the inch
  ASSERT_EQ(extents.size(), 5u);
  EXPECT_EQ(extents[0], std::make_pair(200 * px, 100 * px));  // the file's own size
  // Only width=50 is given, so the height follows the 2:1 file: 25. The next case gives only
  // height 25px and gets width 50.
  EXPECT_EQ(extents[1], std::make_pair(50 * px, 25 * px));    // one side given: in proportion
  EXPECT_EQ(extents[2], std::make_pair(50 * px, 25 * px));
  EXPECT_EQ(extents[4], std::make_pair(20 * px, 30 * px));
  EXPECT_EQ(doc.body.select_nodes(".//wp:inline").size(), 4u);
  auto anchor = doc.body.select_node(".//wp:anchor").node();
  ASSERT_TRUE(anchor);
  EXPECT_EQ(std::string(anchor.select_node("wp:positionH/wp:align").node().text().get()), "right");
}

// The charset in the meta tag, or the BOM for the third page, decides how the bytes are read. The
// page's script or lang attribute sets the east Asian or the regular language on the run. The last
// page checks that a character outside the basic plane survives.
TEST(HtmlImportTest, TextOfAnyLanguageKeepsEveryCharacter) {
  TempDir dir;
  // GB2312 bytes for the two characters of "Chinese" plus Cyrillic in its own page.
  Opened zh(dir,
            "<html><head><meta http-equiv='Content-Type' content='text/html; charset=gb2312'></head>"
            "<body><p>\xD6\xD0\xCE\xC4 text</p></body></html>",
            "zh.htm");
  auto run = zh.Run("中文 text");
  EXPECT_NE(Attr(run, "w:rPr/w:rFonts", "w:eastAsia"), "<none>");
  EXPECT_EQ(Attr(run, "w:rPr/w:lang", "w:eastAsia"), "zh-CN");
  Opened ru(dir,
            "<html><head><meta http-equiv='Content-Type' content='text/html; charset=windows-1251'></head>"
            "<body><p>\xCF\xF0\xE8\xE2\xE5\xF2</p></body></html>",
            "ru.htm");
  EXPECT_EQ(ru.Text(), "Привет");
  EXPECT_EQ(Attr(ru.Run("Привет"), "w:rPr/w:lang"), "ru-RU");
  Opened utf(dir, "\xEF\xBB\xBF<html lang=ja><body><p>\xE6\x97\xA5\xE6\x9C\xAC and \xF0\x9F\x98\x80</p></body></html>", "ja.htm");
  EXPECT_EQ(utf.Text(), "日本 and 😀");
  EXPECT_EQ(Attr(utf.Run("日本 and 😀"), "w:rPr/w:lang", "w:eastAsia"), "ja-JP");
}

// Only "kept" and "end" may remain. The title, display:none from inline style or a class,
// visibility:hidden, scripts, noscript, form controls, object contents, the iframe fallback and
// the comment all drop out.
TEST(HtmlImportTest, HiddenContentScriptsFormsObjectsAndFramesLeaveNothing) {
  TempDir dir;
  Opened doc(dir,
             "<html><head><title>T</title><style>.gone { display: none }</style></head><body>"
             "<p>kept</p><div style='display:none'>hidden1</div><p class=gone>hidden2</p>"
             "<span style='visibility:hidden'>hidden3</span><script>var hidden4;</script>"
             "<noscript>hidden5</noscript><form>hidden6<input value=hidden7><select><option>hidden8</select>"
             "<textarea>hidden9</textarea></form><object><param name=a value=b>hidden10</object>"
             "<iframe src='x.htm'>hidden11</iframe><!-- hidden12 --><p>end</p></body></html>");
  EXPECT_EQ(doc.Text(), "keptend");
}

TEST(HtmlImportTest, StyleSheetsComeFromTheWorkFolderOnly) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "css");
  std::filesystem::create_directories(dir.path() / "topics");
  // The @import inside Main.css resolves against the sheet's own folder, not the page's.
  WriteFile(dir.path() / "css" / "Main.css", "@import 'more.css'; .a { color: #00aa00 }");
  WriteFile(dir.path() / "css" / "more.css", ".b { color: #0000aa }");
  WriteFile(dir.path() / "outside.css", ".c { color: #aa0000 }");
  WriteFile(dir.path() / "pic.bmp", qm::word::test::MakeBmp(10, 10));
  // The href differs in case from css/Main.css and still resolves. The alternate stylesheet link
  // is not a regular stylesheet.
  const std::string page =
      "<html><head><link rel=stylesheet href='../CSS/main.css'><link rel=stylesheet href='../outside.css'>"
      "<link rel='alternate stylesheet' href='../outside.css'></head><body>"
      "<p class=a>green</p><p class=b>blue</p><p class=c>red</p><img src='../pic.bmp'></body></html>";
  // With the work folder as the root everything is reached...
  Opened all(dir, page, "topics/page.htm");
  EXPECT_EQ(Attr(all.Run("green"), "w:rPr/w:color"), "00AA00");
  EXPECT_EQ(Attr(all.Run("blue"), "w:rPr/w:color"), "0000AA");
  EXPECT_EQ(Attr(all.Run("red"), "w:rPr/w:color"), "AA0000");
  EXPECT_EQ(all.body.select_nodes(".//w:drawing").size(), 1u);
  // ...with a narrower root, nothing above it is read.
  Opened confined(dir, page, "topics/page2.htm", dir.internal() + u"topics\\");
  EXPECT_EQ(Attr(confined.Run("green"), "w:rPr/w:color"), "000000");
  EXPECT_EQ(Attr(confined.Run("red"), "w:rPr/w:color"), "000000");
  EXPECT_EQ(confined.body.select_nodes(".//w:drawing").size(), 0u);
}

// Each failed open throws and leaves no document behind: a missing file, the wrong format number
// for a page, and a folder whose name ends in .htm.
TEST(HtmlImportTest, OpeningFailsOnlyWhenThePageCannotBeRead) {
  TempDir dir;
  Application app;
  EXPECT_THROW(app.Documents().Open(dir.internal() + u"missing.htm", wdOpenFormatWebPages), WordError);
  WriteFile(dir.path() / "a.htm", "<p>x");
  EXPECT_THROW(app.Documents().Open(dir.internal() + u"a.htm", 1), WordError);
  std::filesystem::create_directories(dir.path() / "folder.htm");
  EXPECT_THROW(app.Documents().Open(dir.internal() + u"folder.htm", wdOpenFormatWebPages), WordError);
  EXPECT_EQ(app.Documents().Count(), 0);
  // Broken markup is read as a browser reads it.
  Opened broken(dir, "<p>one<p>two <b>bold <i>both</b> after</i><table><tr><td>cell<p>three</div></span>&amp;&nbsp;&#x263A;&bogus;");
  // Misnested tags are repaired as a browser does, known entities decode (&nbsp; to U+00A0), and
  // the unknown &bogus; stays as literal text.
  EXPECT_EQ(broken.Text(), "onetwo bold both aftercellthree&\u00A0\u263A&bogus;");
  Opened empty(dir, "", "empty.htm");
  EXPECT_EQ(empty.Text(), "");
}

// 20000 nested divs plus one extra close for the outer one. The outer div's colour must still
// reach the text at the bottom.
TEST(HtmlImportTest, DeeplyNestedMarkupKeepsItsText) {
  TempDir dir;
  std::string page = "<div style='color: #00ff00'>";
  for (int i = 0; i < 20000; ++i) page += "<div>";
  page += "deep text";
  for (int i = 0; i <= 20000; ++i) page += "</div>";
  Opened doc(dir, page);
  EXPECT_EQ(doc.Text(), "deep text");
  EXPECT_EQ(Attr(doc.Run("deep text"), "w:rPr/w:color"), "00FF00");
}

TEST(HtmlImportTest, ARichPageOpensCleanlyInLibreOffice) {
  TempDir dir;
  WriteFile(dir.path() / "p.bmp", qm::word::test::MakeBmp(30, 30));
  Opened doc(dir,
             "<html><body><h1 style='border-bottom: 1px solid navy'>Title</h1><p>Text <a href='#x'>link</a>"
             "<img src=p.bmp align=left></p><ul><li>a<ol><li>b</ol></ul><table border=1><tr><td rowspan=2>r"
             "</td><td>c</td></tr><tr><td><table><tr><td>n</td></tr></table></td></tr></table>"
             "<pre>code\nmore</pre><hr><p><a name=x>end</a></p></body></html>");
  // The helper checks the saved file as a whole, on top of the schema check already done in
  // Opened.
  qm::test::ExpectSoundDocx(doc.file());
}

}  // namespace
}  // namespace qm::word
