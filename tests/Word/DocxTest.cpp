// Documents built through the automation surface, saved as .docx and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "JobLikeBuild.h"
#include "TestPictures.h"
#include "Word/Docx.h"
#include "Word/HtmlImport.h"
#include "support/Docx.h"
#include "support/TestSupport.h"

namespace qm::word {
namespace {

using qm::test::DocxPackage;
using qm::test::TempDir;
using qm::test::TextOf;
using namespace qm::word::test;

// Builds five topics over levels 0 to 2: a first-level topic with a wide 1200 x 300 inline
// picture, a second-level one with a small floating 120 x 80 picture, a third-level one, a web
// topic carrying only a URL, and a second first-level topic. The BMP files are written through
// work.path(), while the topics name them in work.internal() form.
JobOptions DemoOptions(const TempDir& work) {
  JobOptions o;
  qm::test::WriteFile(work.path() / "wide.bmp", MakeBmp(1200, 300));
  qm::test::WriteFile(work.path() / "small.bmp", MakeBmp(120, 80, 0xCC3333));
  auto topic = [](int level, const char16_t* chapter, const char16_t* title, int index) {
    Topic t;
    t.level = level;
    t.chapter = chapter;
    t.title = title;
    // Bookmark names come from the index, so each index must be unique; the heading and
    // table-of-contents checks look bookmarks up by name.
    t.bookmark = u"Bookmark" + U(std::to_string(index));
    // The \r splits each topic's text into two paragraphs.
    t.text = u"Text of " + std::u16string(title) + u".\rA second paragraph.";
    return t;
  };
  o.topics.push_back(topic(0, u"1.", u"Getting started", 0));
  o.topics.back().picture = work.internal() + u"wide.bmp";
  // The pixel sizes match the BMP's own 1200 x 300, and the inline extent checked below is scaled
  // by their ratio.
  o.topics.back().pictureWidthPx = 1200;
  o.topics.back().pictureHeightPx = 300;
  o.topics.push_back(topic(1, u"1.1", u"Installing", 1));
  o.topics.back().picture = work.internal() + u"small.bmp";
  o.topics.back().pictureWidthPx = 120;
  o.topics.back().pictureHeightPx = 80;
  // This becomes the anchored picture. Its 120 x 80 pixels at 0.75 points per pixel give the 90 x
  // 60 points checked later.
  o.topics.back().floatPicture = true;
  o.topics.push_back(topic(2, u"1.1.1", u"On Linux", 2));
  Topic web;
  web.level = 1;
  web.chapter = u"1.2";
  web.title = u"Home page";
  // Bookmark3 keeps the index sequence, so this topic is o.topics[3], whose URL is compared with
  // the link text.
  web.bookmark = u"Bookmark3";
  web.status = 3;
  // The space must appear as %20 in the relationship target but stay a plain space in the visible
  // link text.
  web.url = u"http://example.com/quillmere home";
  o.topics.push_back(web);
  // A second level-0 topic gives a second topic section, so four sections in all.
  o.topics.push_back(topic(0, u"2.", u"Reference", 4));
  return o;
}

TEST(DocxTest, JobLikeDocumentHasSectionsHeadersFootersTocBookmarksLinksAndPictures) {
  TempDir work;
  JobOptions o = DemoOptions(work);
  Application app;
  auto out = work.path() / "demo.docx";
  Geometry g = BuildLikeTheJob(app, o, out);
  qm::test::ExpectSoundDocx(out);

  DocxPackage pkg(out);
  auto doc = pkg.Xml("word/document.xml");
  pugi::xml_node body = doc->child("w:document").child("w:body");
  // The .// query gathers both paragraph-level and body-final section properties, in document
  // order.
  auto sects = body.select_nodes(".//w:sectPr");
  // Cover, table of contents, then one section per first-level topic.
  ASSERT_EQ(sects.size(), 4u);
  for (auto& s : sects) {
    pugi::xml_node pg = s.node().child("w:pgSz");
    // 11906 x 16838 twips is A4. The left margin is 71 points at 20 twips per point, which is
    // 1420.
    EXPECT_EQ(pg.attribute("w:w").as_int(), 11906);
    EXPECT_EQ(pg.attribute("w:h").as_int(), 16838);
    EXPECT_EQ(s.node().child("w:pgMar").attribute("w:left").as_int(), 71 * 20);
  }
  // Section 1 (cover) has neither header nor footer; section 2 has both and restarts at 1; the
  // later sections show section 2's.
  EXPECT_FALSE(sects[0].node().child("w:headerReference"));
  EXPECT_FALSE(sects[0].node().child("w:footerReference"));
  ASSERT_TRUE(sects[1].node().child("w:headerReference"));
  ASSERT_TRUE(sects[1].node().child("w:footerReference"));
  EXPECT_EQ(sects[1].node().child("w:pgNumType").attribute("w:start").as_int(), 1);
  // From the third section on, a missing headerReference makes Word reuse the previous section's
  // header, and a missing pgNumType lets page numbering run on.
  for (size_t i = 2; i < sects.size(); ++i) {
    EXPECT_FALSE(sects[i].node().child("w:headerReference"));
    EXPECT_FALSE(sects[i].node().child("w:pgNumType"));
  }

  // The header holds the title, centred, and the rule across the text width at 53 points.
  auto rels = pkg.Xml("word/_rels/document.xml.rels");
  // Maps a relationship id to its part's path. Targets in document.xml.rels are relative to word/,
  // so that prefix is added.
  auto target = [&](const char* id) {
    return std::string("word/") + rels->select_node(("//*[@Id='" + std::string(id) + "']").c_str()).node().attribute("Target").value();
  };
  auto hdr = pkg.Xml(target(sects[1].node().child("w:headerReference").attribute("r:id").value()));
  EXPECT_EQ(TextOf(hdr->child("w:hdr")), ToUtf8(o.title));
  EXPECT_STREQ(hdr->select_node("//w:jc").node().attribute("w:val").value(), "center");
  pugi::xml_node line = hdr->select_node("//v:line").node();
  ASSERT_TRUE(line);
  // The rule runs in points from the left margin to pageWidth - rightMargin, at a height of 53pt
  // on both ends.
  EXPECT_EQ(std::string(line.attribute("from").value()), std::to_string(g.leftMargin) + "pt,53pt");
  EXPECT_EQ(std::string(line.attribute("to").value()), std::to_string(g.pageWidth - g.rightMargin) + "pt,53pt");
  auto ftr = pkg.Xml(target(sects[1].node().child("w:footerReference").attribute("r:id").value()));
  // The footer holds a field whose instruction contains PAGE, centred.
  EXPECT_NE(std::string(ftr->select_node("//w:instrText").node().text().get()).find("PAGE"), std::string::npos);
  EXPECT_STREQ(ftr->select_node("//w:jc").node().attribute("w:val").value(), "center");

  // Headings carry their styles and bookmarks named as asked.
  for (size_t i = 0; i < o.topics.size(); ++i) {
    const Topic& t = o.topics[i];
    std::string name = ToUtf8(t.bookmark);
    pugi::xml_node bm = body.select_node(("//w:bookmarkStart[@w:name='" + name + "']").c_str()).node();
    ASSERT_TRUE(bm) << name;
    pugi::xml_node p = bm.parent();
    EXPECT_EQ(std::string(p.child("w:pPr").child("w:pStyle").attribute("w:val").value()), "Heading" + std::to_string(t.level + 1));
    EXPECT_EQ(TextOf(p), ToUtf8(t.chapter + u" " + t.title));
  }

  // The table of contents lists levels 1..3 as links to hidden bookmarks on those headings.
  auto entries = body.select_nodes("//w:p[w:pPr/w:pStyle[starts-with(@w:val,'TOC')]]");
  // There is one table-of-contents entry per topic, five here, so levels 0 to 2 are all listed.
  ASSERT_EQ(entries.size(), o.topics.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    pugi::xml_node link = entries[i].node().child("w:hyperlink");
    ASSERT_TRUE(link);
    std::string anchor = link.attribute("w:anchor").value();
    pugi::xml_node heading = body.select_node(("//w:bookmarkStart[@w:name='" + anchor + "']").c_str()).node().parent();
    // The entry's text must begin with the heading's text; what follows is the page number.
    EXPECT_EQ(TextOf(heading), TextOf(link).substr(0, TextOf(heading).size()));
    // The PAGEREF field inside the link must point at the same bookmark as the link's anchor.
    EXPECT_NE(std::string(link.select_node(".//w:instrText").node().text().get()).find("PAGEREF " + anchor), std::string::npos);
  }
  auto settings = pkg.Xml("word/settings.xml");
  // updateFields asks Word to refresh the table of contents and page fields when the file is
  // opened.
  EXPECT_TRUE(settings->select_node("//w:updateFields[@w:val='true']"));

  // The web address is a link showing itself.
  pugi::xml_node web = body.select_node("//w:hyperlink[@r:id]").node();
  ASSERT_TRUE(web);
  EXPECT_EQ(TextOf(web), ToUtf8(o.topics[3].url));
  pugi::xml_node webRel = rels->select_node(("//*[@Id='" + std::string(web.attribute("r:id").value()) + "']").c_str()).node();
  EXPECT_STREQ(webRel.attribute("TargetMode").value(), "External");
  EXPECT_STREQ(webRel.attribute("Target").value(), "http://example.com/quillmere%20home");

  // Pictures are stored: the wide one fitted to the text width, the small one as it was.
  auto inl = body.select_node("//wp:inline/wp:extent").node();
  ASSERT_TRUE(inl);
  EXPECT_EQ(inl.attribute("cx").as_llong(), g.textWidth * 12700);
  EXPECT_EQ(inl.attribute("cy").as_llong(), std::llround(g.textWidth * 12700.0 * 300 / 1200));
  auto anc = body.select_node("//wp:anchor/wp:extent").node();
  ASSERT_TRUE(anc);
  EXPECT_EQ(anc.attribute("cx").as_llong(), 90 * 12700);
  EXPECT_EQ(anc.attribute("cy").as_llong(), 60 * 12700);
  std::string wide = qm::test::ReadFile(work.path() / "wide.bmp");
  bool found = false;
  // The wide BMP's bytes must be stored unchanged somewhere under word/media/, matched by content
  // rather than by part name.
  for (const std::string& n : pkg.Names())
    if (n.rfind("word/media/", 0) == 0 && pkg.Read(n) == wide) found = true;
  EXPECT_TRUE(found);

  // The document title must also appear in the core properties as dc:title.
  auto core = pkg.Xml("docProps/core.xml");
  EXPECT_EQ(std::string(core->select_node("//dc:title").node().text().get()), ToUtf8(o.title));
}

// Two builds from the same options must give byte-identical packages, so no time stamp or
// generated id may vary between saves.
TEST(DocxTest, SameDocumentGivesSameBytes) {
  TempDir work;
  JobOptions o = DemoOptions(work);
  Application app;
  BuildLikeTheJob(app, o, work.path() / "a.docx");
  BuildLikeTheJob(app, o, work.path() / "b.docx");
  EXPECT_EQ(qm::test::ReadFile(work.path() / "a.docx"), qm::test::ReadFile(work.path() / "b.docx"));
  qm::test::ExpectSoundDocx(work.path() / "a.docx");
}

TEST(DocxTest, WithoutCoverOrContentsTheTopicsStartSectionOneNumberedFromOne) {
  TempDir work;
  JobOptions o;
  // With no cover and no table of contents, the topics must open section one, which is the only
  // section.
  o.cover = o.toc = false;
  o.startNewPage = 0;
  o.paperSize = wdPaperCustom;
  o.widthMm = 220;
  o.heightMm = 280;
  for (int i = 0; i < 3; ++i) {
    Topic t;
    // Levels alternate 0, 1, 0.
    t.level = i % 2;
    t.chapter = U(std::to_string(i + 1)) + u".";
    t.title = u"Topic " + U(std::to_string(i));
    t.bookmark = u"Bookmark" + U(std::to_string(i));
    t.text = u"Some text.";
    o.topics.push_back(t);
  }
  Application app;
  auto out = work.path() / "plain.docx";
  Geometry g = BuildLikeTheJob(app, o, out);
  qm::test::ExpectSoundDocx(out);
  DocxPackage pkg(out);
  auto doc = pkg.Xml("word/document.xml");
  auto sects = doc->select_nodes("//w:sectPr");
  ASSERT_EQ(sects.size(), 1u);
  pugi::xml_node s = sects[0].node();
  // The single section carries the header, the footer and the page numbering that starts at 1.
  EXPECT_TRUE(s.child("w:headerReference"));
  EXPECT_TRUE(s.child("w:footerReference"));
  EXPECT_EQ(s.child("w:pgNumType").attribute("w:start").as_int(), 1);
  // 220 * 2.85 is 627 points, passed through RoundEven to absorb floating error, and 627 * 20
  // gives 12540 twips.
  EXPECT_EQ(s.child("w:pgSz").attribute("w:w").as_int(), RoundEven(220 * 2.85) * 20);
  EXPECT_EQ(g.pageWidth, RoundEven(220 * 2.85));
  // The first heading is the document's first paragraph.
  pugi::xml_node first = doc->select_node("//w:body/w:p").node();
  EXPECT_EQ(TextOf(first), "1. Topic 0");
  EXPECT_FALSE(doc->select_node("//w:instrText[contains(., 'TOC')]"));
  // With no table of contents there are no TOC fields, and settings.xml has no updateFields entry.
  EXPECT_FALSE(pkg.Xml("word/settings.xml")->select_node("//w:updateFields"));
}

TEST(DocxTest, FormattingTablesAndListsAreWrittenAsGiven) {
  TempDir work;
  Application app;
  // The document model is edited directly through Data() rather than through ranges.
  Document& d = app.Documents().Add();
  DocumentData& m = d.Data();
  Story& body = m.body;
  // Clearing the body makes the paragraph built here the body's first, which the //w:body/w:p
  // lookups rely on.
  body.blocks.clear();

  Paragraph p;
  p.props.Edit([](ParaProps& pp) {
    pp.alignment = Alignment::Justify;
    pp.indentLeft = 18;
    // A first-line indent of -9 points must be written as a hanging indent of 180 twips (9 * 20).
    pp.indentFirstLine = -9;
    pp.spaceBefore = 4;
    // The 1.5 point border width becomes w:sz 12, counted in eighths of a point.
    pp.borders.bottom = Border{BorderStyle::Double, 1.5, 0x808080u, 2};
    pp.shading = 0xEEEEEEu;
  });
  RunProps sup;
  sup.verticalAlign = VerticalAlign::Superscript;
  RunProps cjk;
  cjk.fontEastAsia = u"Noto Sans CJK SC";
  cjk.langEastAsia = u"zh-CN";
  cjk.highlight = u"yellow";
  RunProps styled;
  styled.bold = styled.italic = styled.strike = true;
  styled.underline = Underline::Dotted;
  styled.color = 0x336699u;
  // 13.5 points is written as w:sz 27, counted in half-points.
  styled.size = 13.5;
  styled.font = u"Liberation Mono";
  styled.shading = 0xFFEEDDu;
  p.items.push_back(qm::word::Run{u"E = mc", {}, nullptr});
  p.items.push_back(qm::word::Run{u"2", sup, nullptr});
  p.items.push_back(qm::word::Run{u" \u4E2D\u6587 ", cjk, nullptr});
  // The tab and \v must come out as w:tab and w:br inside one run.
  p.items.push_back(qm::word::Run{u"styled\tafter tab\vnext line", styled, nullptr});
  body.blocks.emplace_back(p);
  // Every other property the writer knows, so that the schemas judge their order too.
  Paragraph q;
  q.props.Edit([](ParaProps& pp) {
    pp.styleId = u"Heading2";
    pp.keepNext = pp.keepLines = pp.pageBreakBefore = pp.bidi = true;
    pp.outlineLevel = 9;
    pp.lineSpacingExact = 14;
    pp.spaceAfter = 0;
    pp.indentRight = 12;
    pp.indentFirstLine = 10;
    pp.tabs = {{TabStop::Center, 200, false}, {TabStop::Decimal, 300, true}};
    // This border has no colour at all (nullopt), unlike the bottom border above.
    pp.borders.top = pp.borders.left = pp.borders.right = Border{BorderStyle::Dotted, 0.25, std::nullopt, 40};
  });
  // markProps formats the paragraph mark rather than any run.
  q.markProps.Edit([](RunProps& mp) { mp.size = 8; });
  RunProps every;
  every.caps = every.smallCaps = every.hidden = every.doubleStrike = true;
  // false here must be written as an explicit w:b with value 0, not left out.
  every.bold = false;
  every.spacing = 1.5;
  every.lang = u"fr-FR";
  every.underline = Underline::Wavy;
  every.verticalAlign = VerticalAlign::Subscript;
  every.highlight = u"not a colour";  // left out rather than written wrong
  q.items.push_back(qm::word::Run{u"every property", every, nullptr});
  body.blocks.emplace_back(q);

  // AddList returns the id that appears as w:numId. This list uses lower roman and must start at
  // 3, as checked in numbering.xml.
  int numbered = m.AddList(ListDefinition::Numbered(NumberFormat::LowerRoman, 3));
  int bullets = m.AddList(ListDefinition::Bulleted());
  for (int i = 0; i < 3; ++i) {
    Paragraph li;
    // The middle item uses the bullets list with 1 as the second field; the other two use the
    // numbered list with 0.
    li.props.Edit([&](auto& q) { q.list = ListRef{i == 1 ? bullets : numbered, i == 1 ? 1 : 0}; });
    li.items.push_back(qm::word::Run{u"item " + U(std::to_string(i)), {}, nullptr});
    body.blocks.emplace_back(li);
  }

  auto cell = [](const char16_t* text) {
    Cell c;
    Paragraph cp;
    cp.items.push_back(qm::word::Run{text, {}, nullptr});
    c.blocks.emplace_back(cp);
    return c;
  };
  Table t;
  // Column widths are in points, so 150 becomes 3000 twips in tblGrid.
  t.columnWidths = {100, 150, 80};
  t.borders.top = t.borders.bottom = t.borders.left = t.borders.right = t.borders.insideH = t.borders.insideV = Border{};
  t.cellPadding.left = t.cellPadding.right = 4;
  Row r1;
  Cell wide = cell(u"spans two columns");
  // The first cell covers grid columns 1 and 2. The next cell, tall, takes column 3 and starts a
  // vertical merge that cont continues in row 2.
  wide.gridSpan = 2;
  wide.shading = 0xDDEEFFu;
  Cell tall = cell(u"spans two rows");
  tall.vMerge = VMerge::Restart;
  r1.cells = {wide, tall};
  r1.header = true;
  Row r2;
  Cell nested = cell(u"outer");
  Table inner;
  Row ir;
  ir.cells = {cell(u"inner a"), cell(u"inner b")};
  inner.rows = {ir};
  nested.blocks.emplace_back(inner);  // a cell that ends with a table still gets its paragraph
  Cell cont;
  cont.vMerge = VMerge::Continue;
  r2.cells = {cell(u"plain"), nested, cont};
  Row r3;
  // A single cell in a three-column grid must be closed with gridAfter 2.
  r3.cells = {cell(u"short row")};  // fewer cells than the grid
  r3.height = 30;
  r3.cantSplit = true;
  r3.cells[0].vAlign = CellVAlign::Bottom;
  r3.cells[0].noWrap = true;
  r3.cells[0].borders.Edit([](Borders& b) { b.bottom = Border{BorderStyle::Thick, 3, 0xFF0000u, 0}; });
  // These per-cell overrides come on top of the table's own borders and left and right padding.
  r3.cells[0].padding.Edit([](Padding& pd) { pd.top = 2; });
  t.rows = {r1, r2, r3};
  body.blocks.emplace_back(t);
  Table other;  // a percent width, centred, spaced, indented and shaded
  // 50 percent is written as w:w 2500, counted in fiftieths of a percent.
  other.widthPercent = 50;
  other.alignment = Alignment::Center;
  other.cellSpacing = 2;
  other.indent = 10;
  other.shading = 0xF0F0F0u;
  Row orow;
  orow.cells = {cell(u"x"), cell(u"y")};
  other.rows = {orow, Row{}};  // an empty row still gets a cell
  // The empty paragraphs keep the second table from touching the first and from ending the body.
  body.blocks.emplace_back(Paragraph{});
  body.blocks.emplace_back(other);
  body.blocks.emplace_back(Paragraph{});

  auto out = work.path() / "formatting.docx";
  d.SaveAs(FromNativePath(out));
  qm::test::ExpectSoundDocx(out);
  DocxPackage pkg(out);
  auto x = pkg.Xml("word/document.xml");
  // Formatting may sit in a style rather than on the paragraph or run: read it as a reader does.
  qm::test::ResolvedStyles styles(pkg);
  pugi::xml_node first = x->select_node("//w:body/w:p").node();
  EXPECT_STREQ(styles.ParaProperty(first, "w:jc").attribute("w:val").value(), "both");
  EXPECT_EQ(styles.ParaProperty(first, "w:ind").attribute("w:hanging").as_int(), 180);
  EXPECT_STREQ(x->select_node("//w:pBdr/w:bottom").node().attribute("w:val").value(), "double");
  EXPECT_EQ(x->select_node("//w:pBdr/w:bottom").node().attribute("w:sz").as_int(), 12);
  EXPECT_EQ(TextOf(x->select_node("//w:r[w:rPr/w:vertAlign/@w:val='superscript']").node()), "2");
  // The escaped bytes are the UTF-8 form of the run text added earlier with the CJK font.
  pugi::xml_node c = x->select_node("//w:r[w:t=' \xE4\xB8\xAD\xE6\x96\x87 ']").node();
  ASSERT_TRUE(c);
  EXPECT_STREQ(styles.RunProperty(c, "w:rFonts", "w:eastAsia").attribute("w:eastAsia").value(), "Noto Sans CJK SC");
  EXPECT_STREQ(styles.RunProperty(c, "w:lang", "w:eastAsia").attribute("w:eastAsia").value(), "zh-CN");
  EXPECT_STREQ(styles.RunProperty(c, "w:highlight").attribute("w:val").value(), "yellow");
  pugi::xml_node ev = x->select_node("//w:r[w:rPr/w:lang/@w:val='fr-FR']").node();
  EXPECT_TRUE(ev.select_node("w:rPr/w:vanish"));
  EXPECT_STREQ(ev.select_node("w:rPr/w:b").node().attribute("w:val").value(), "0");
  // The highlight value that is not a colour must be left out entirely.
  EXPECT_FALSE(ev.select_node("w:rPr/w:highlight"));
  pugi::xml_node st = x->select_node("//w:r[w:t='styled']").node();
  EXPECT_STREQ(styles.RunProperty(st, "w:u").attribute("w:val").value(), "dotted");
  EXPECT_EQ(styles.RunProperty(st, "w:sz").attribute("w:val").as_int(), 27);
  EXPECT_STREQ(styles.RunProperty(st, "w:color").attribute("w:val").value(), "336699");
  EXPECT_STREQ(styles.RunProperty(st, "w:rFonts").attribute("w:ascii").value(), "Liberation Mono");
  EXPECT_TRUE(st.child("w:tab"));
  EXPECT_TRUE(st.child("w:br"));

  // The three list paragraphs appear in order, so the first numId is the numbered list and the
  // second the bullets.
  auto nums = x->select_nodes("//w:numPr/w:numId");
  ASSERT_EQ(nums.size(), 3u);
  EXPECT_EQ(nums[0].node().attribute("w:val").as_int(), numbered);
  EXPECT_EQ(nums[1].node().attribute("w:val").as_int(), bullets);
  auto n = pkg.Xml("word/numbering.xml");
  // Follows the num entry to its abstractNum and reads level 0 there.
  std::string abs = n->select_node(("//w:num[@w:numId='" + std::to_string(numbered) + "']/w:abstractNumId").c_str()).node().attribute("w:val").value();
  pugi::xml_node lvl0 = n->select_node(("//w:abstractNum[@w:abstractNumId='" + abs + "']/w:lvl[@w:ilvl='0']").c_str()).node();
  EXPECT_EQ(lvl0.child("w:start").attribute("w:val").as_int(), 3);
  EXPECT_STREQ(lvl0.child("w:numFmt").attribute("w:val").value(), "lowerRoman");

  // The percent-width table is found by its tblW type.
  EXPECT_EQ(x->select_node("//w:tbl[w:tblPr/w:tblW/@w:type='pct']/w:tblPr/w:tblW").node().attribute("w:w").as_int(), 2500);
  pugi::xml_node tbl = x->select_node("//w:body/w:tbl").node();
  EXPECT_EQ(tbl.select_nodes("w:tblGrid/w:gridCol").size(), 3u);
  EXPECT_EQ(tbl.select_node("w:tblGrid/w:gridCol[2]").node().attribute("w:w").as_int(), 3000);
  EXPECT_EQ(tbl.select_node("w:tr[1]/w:tc[1]/w:tcPr/w:gridSpan").node().attribute("w:val").as_int(), 2);
  EXPECT_STREQ(tbl.select_node("w:tr[1]/w:tc[2]/w:tcPr/w:vMerge").node().attribute("w:val").value(), "restart");
  // The continuing cell sits in column 3 of row 2 because the second row has three cells.
  EXPECT_TRUE(tbl.select_node("w:tr[2]/w:tc[3]/w:tcPr/w:vMerge"));
  EXPECT_TRUE(tbl.select_node("w:tr[1]/w:trPr/w:tblHeader"));
  EXPECT_EQ(tbl.select_node("w:tr[3]/w:trPr/w:gridAfter").node().attribute("w:val").as_int(), 2);
  pugi::xml_node inner2 = tbl.select_node("w:tr[2]/w:tc[2]/w:tbl").node();
  ASSERT_TRUE(inner2);
  // The nested table must be followed by a paragraph inside the same cell.
  EXPECT_STREQ(inner2.next_sibling().name(), "w:p");
  EXPECT_EQ(TextOf(inner2), "inner ainner b");
  // A nested table without widths shares out its cell's width, not the page's.
  long innerWidth = 0;
  for (auto g : inner2.select_nodes("w:tblGrid/w:gridCol")) innerWidth += g.node().attribute("w:w").as_int();
  EXPECT_GT(innerWidth, 0);
  // Its columns must add up to something above zero and no wider than the 150 point (3000 twip)
  // cell that holds it.
  EXPECT_LE(innerWidth, 150 * 20);
}

// The lean form moves formatting into the document defaults and styles; a reader must see exactly
// what the plain form (everything stated where the model holds it) shows. The formatting checker
// compares the two on a job-like document and on every page of the fixtures.
TEST(DocxTest, LeanFormattingShowsWhatThePlainFormShows) {
  std::filesystem::path python = qm::test::FindProgram("python3");
  // python3 is looked up on the path, and the test is skipped rather than failed when it is
  // missing.
  if (python.empty()) GTEST_SKIP() << "python3 is needed for the formatting checker";
  const std::string checker = std::string(QM_SOURCE_DIR) + "/tests/tools/compare-docx-formatting.py";
  TempDir work;
  int compared = 0;
  auto compare = [&](const DocumentData& doc, const std::string& what) {
    auto plain = work.path() / ("plain-" + std::to_string(compared) + ".docx");
    auto lean = work.path() / ("lean-" + std::to_string(compared) + ".docx");
    ++compared;
    // DocxOptions{false} writes the plain form, and the default call below writes the lean form,
    // which is the one validated.
    WriteDocx(doc, plain, DocxOptions{false});
    WriteDocx(doc, lean);
    // An empty string means the lean file passed validation.
    EXPECT_EQ(qm::test::ValidateDocx(lean), "") << what;
    qm::test::RunResult r = qm::test::RunProgram(python, {checker, plain.string(), lean.string()});
    // The checker's output is attached so a failure shows which formatting differs.
    EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.out << r.err;
  };

  Application app;
  BuildLikeTheJob(app, DemoOptions(work), work.path() / "job.docx", true);
  // Item(1) is the document BuildLikeTheJob created in this Application.
  compare(app.Documents().Item(1).Data(), "job-like document");

  // Every fixture page, pasted one after another as the job does.
  std::vector<std::filesystem::path> pages;
  for (const auto& e : std::filesystem::recursive_directory_iterator(QM_FIXTURE_SRC))
    if (e.path().extension() == ".htm" || e.path().extension() == ".html") pages.push_back(e.path());
  // Directory iteration order is unspecified, so the pages are sorted to keep the pasted document
  // the same on every run.
  std::sort(pages.begin(), pages.end());
  Document& all = app.Documents().Add();
  for (const auto& page : pages) {
    // Each page is opened as a web page, copied, closed and pasted at the end of all, as the job
    // assembles its output.
    Document& one = app.Documents().Open(FromNativePath(page), wdOpenFormatWebPages);
    one.Content().Copy();
    one.Close();
    Range end = all.Content();
    end.Collapse(wdCollapseEnd);
    end.Paste();
  }
  compare(all.Data(), std::to_string(pages.size()) + " fixture pages");
  // This guards against an empty or missing fixture folder passing the comparison trivially.
  EXPECT_GT(pages.size(), 10u);
}

TEST(DocxTest, SavingRefusesWhatItCannotWriteAndDropsCharactersXmlCannotHold) {
  TempDir work;
  Application app;
  Document& d = app.Documents().Add();
  Range r = d.Content();
  // The text mixes control characters, a lone surrogate and U+FFFF, none of which XML 1.0 can
  // hold.
  r.InsertAfter(std::u16string(u"ok\x01\x1F") + char16_t(0xD800) + u"end" + char16_t(0xFFFF));
  // Saving as .doc must be refused with a WordError whose message names .doc.
  EXPECT_THROW(d.SaveAs(work.internal() + u"x.doc", wdFormatDocument97), WordError);
  try {
    d.SaveAs(work.internal() + u"x.doc", wdFormatDocument97);
  } catch (const WordError& e) {
    EXPECT_NE(std::string(e.what()).find(".doc"), std::string::npos) << e.what();
  }
  // Format 6 and a folder that does not exist must both throw, and no x.doc may be left behind.
  EXPECT_THROW(d.SaveAs(work.internal() + u"x.rtf", 6), WordError);
  EXPECT_THROW(d.SaveAs(work.internal() + u"no\\such\\folder\\x.docx"), WordError);
  EXPECT_FALSE(std::filesystem::exists(work.path() / "x.doc"));
  auto out = work.path() / "odd.docx";
  d.SaveAs(FromNativePath(out), wdFormatXMLDocument);
  qm::test::ExpectSoundDocx(out);
  // Only the characters XML can hold survive, leaving "okend".
  EXPECT_EQ(TextOf(DocxPackage(out).Xml("word/document.xml")->document_element()), "okend");
}

}  // namespace
}  // namespace qm::word
