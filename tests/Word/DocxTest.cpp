// Documents built through the automation surface, saved as .docx and read back.
#include <gtest/gtest.h>

#include <iostream>

#include "JobLikeBuild.h"
#include "TestPictures.h"
#include "Word/Docx.h"
#include "support/Docx.h"
#include "support/TestSupport.h"

namespace qm::word {
namespace {

using qm::test::DocxPackage;
using qm::test::TempDir;
using qm::test::TextOf;
using namespace qm::word::test;

// Every document a test writes must satisfy the schemas and open in LibreOffice.
void ExpectSound(const std::filesystem::path& file) {
  EXPECT_EQ(qm::test::ValidateDocx(file), "");
  auto office = qm::test::OpenWithLibreOffice(file, file.parent_path() / "pdf");
  if (!office.available) {
    std::cout << "[ SKIPPED ] " << office.message << "\n";
    return;
  }
  EXPECT_TRUE(office.opened) << office.message;
}

JobOptions DemoOptions(const TempDir& work) {
  JobOptions o;
  qm::test::WriteFile(work.path() / "wide.bmp", MakeBmp(1200, 300));
  qm::test::WriteFile(work.path() / "small.bmp", MakeBmp(120, 80, 0xCC3333));
  auto topic = [](int level, const char16_t* chapter, const char16_t* title, int index) {
    Topic t;
    t.level = level;
    t.chapter = chapter;
    t.title = title;
    t.bookmark = u"Bookmark" + U(std::to_string(index));
    t.text = u"Text of " + std::u16string(title) + u".\rA second paragraph.";
    return t;
  };
  o.topics.push_back(topic(0, u"1.", u"Getting started", 0));
  o.topics.back().picture = work.internal() + u"wide.bmp";
  o.topics.back().pictureWidthPx = 1200;
  o.topics.back().pictureHeightPx = 300;
  o.topics.push_back(topic(1, u"1.1", u"Installing", 1));
  o.topics.back().picture = work.internal() + u"small.bmp";
  o.topics.back().pictureWidthPx = 120;
  o.topics.back().pictureHeightPx = 80;
  o.topics.back().floatPicture = true;
  o.topics.push_back(topic(2, u"1.1.1", u"On Linux", 2));
  Topic web;
  web.level = 1;
  web.chapter = u"1.2";
  web.title = u"Home page";
  web.bookmark = u"Bookmark3";
  web.status = 3;
  web.url = u"http://example.com/quillmere home";
  o.topics.push_back(web);
  o.topics.push_back(topic(0, u"2.", u"Reference", 4));
  return o;
}

TEST(DocxTest, JobLikeDocumentHasSectionsHeadersFootersTocBookmarksLinksAndPictures) {
  TempDir work;
  JobOptions o = DemoOptions(work);
  Application app;
  auto out = work.path() / "demo.docx";
  Geometry g = BuildLikeTheJob(app, o, out);
  ExpectSound(out);

  DocxPackage pkg(out);
  auto doc = pkg.Xml("word/document.xml");
  pugi::xml_node body = doc->child("w:document").child("w:body");
  auto sects = body.select_nodes(".//w:sectPr");
  // Cover, table of contents, then one section per first-level topic.
  ASSERT_EQ(sects.size(), 4u);
  for (auto& s : sects) {
    pugi::xml_node pg = s.node().child("w:pgSz");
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
  for (size_t i = 2; i < sects.size(); ++i) {
    EXPECT_FALSE(sects[i].node().child("w:headerReference"));
    EXPECT_FALSE(sects[i].node().child("w:pgNumType"));
  }

  // The header holds the title, centred, and the rule across the text width at 53 points.
  auto rels = pkg.Xml("word/_rels/document.xml.rels");
  auto target = [&](const char* id) {
    return std::string("word/") + rels->select_node(("//*[@Id='" + std::string(id) + "']").c_str()).node().attribute("Target").value();
  };
  auto hdr = pkg.Xml(target(sects[1].node().child("w:headerReference").attribute("r:id").value()));
  EXPECT_EQ(TextOf(hdr->child("w:hdr")), ToUtf8(o.title));
  EXPECT_STREQ(hdr->select_node("//w:jc").node().attribute("w:val").value(), "center");
  pugi::xml_node line = hdr->select_node("//v:line").node();
  ASSERT_TRUE(line);
  EXPECT_EQ(std::string(line.attribute("from").value()), std::to_string(g.leftMargin) + "pt,53pt");
  EXPECT_EQ(std::string(line.attribute("to").value()), std::to_string(g.pageWidth - g.rightMargin) + "pt,53pt");
  auto ftr = pkg.Xml(target(sects[1].node().child("w:footerReference").attribute("r:id").value()));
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
  ASSERT_EQ(entries.size(), o.topics.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    pugi::xml_node link = entries[i].node().child("w:hyperlink");
    ASSERT_TRUE(link);
    std::string anchor = link.attribute("w:anchor").value();
    pugi::xml_node heading = body.select_node(("//w:bookmarkStart[@w:name='" + anchor + "']").c_str()).node().parent();
    EXPECT_EQ(TextOf(heading), TextOf(link).substr(0, TextOf(heading).size()));
    EXPECT_NE(std::string(link.select_node(".//w:instrText").node().text().get()).find("PAGEREF " + anchor), std::string::npos);
  }
  auto settings = pkg.Xml("word/settings.xml");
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
  for (const std::string& n : pkg.Names())
    if (n.rfind("word/media/", 0) == 0 && pkg.Read(n) == wide) found = true;
  EXPECT_TRUE(found);

  auto core = pkg.Xml("docProps/core.xml");
  EXPECT_EQ(std::string(core->select_node("//dc:title").node().text().get()), ToUtf8(o.title));
}

TEST(DocxTest, SameDocumentGivesSameBytes) {
  TempDir work;
  JobOptions o = DemoOptions(work);
  Application app;
  BuildLikeTheJob(app, o, work.path() / "a.docx");
  BuildLikeTheJob(app, o, work.path() / "b.docx");
  EXPECT_EQ(qm::test::ReadFile(work.path() / "a.docx"), qm::test::ReadFile(work.path() / "b.docx"));
}

}  // namespace
}  // namespace qm::word
