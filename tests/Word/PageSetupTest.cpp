// Paper sizes, custom sizes and margins, and the values Word refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "Word/Docx.h"
#include "Word/Word.h"
#include "platform/Files.h"
#include "support/Docx.h"
#include "support/TestSupport.h"

namespace qm::word {
namespace {

// Word keeps page sizes in twentieths of a point.
double FromMm(double mm) { return std::round(mm / 25.4 * 1440) / 20; }
// There are 72 points to an inch.
double FromInches(double in) { return in * 72; }

// Each paper gets a fresh application, so no earlier set-up carries over. The paper number is
// streamed into any failure message.
TEST(PageSetupTest, EveryPaperOfTheOptionsHasItsSize) {
  struct Case {
    int number;
    double width, height;
  } cases[] = {
      {wdPaperLetter, FromInches(8.5), FromInches(11)}, {wdPaperTabloid, FromInches(11), FromInches(17)},
      {wdPaperLegal, FromInches(8.5), FromInches(14)},  {wdPaperA3, FromMm(297), FromMm(420)},
      {wdPaperA4, FromMm(210), FromMm(297)},            {wdPaperB5, FromMm(182), FromMm(257)},
  };
  for (const Case& c : cases) {
    Application app;
    Document& doc = app.Documents().Add();
    doc.PageSetup().SetPaperSize(c.number);
    EXPECT_EQ(doc.PageSetup().PaperSize(), c.number);
    EXPECT_DOUBLE_EQ(doc.PageSetup().PageWidth(), c.width) << c.number;
    EXPECT_DOUBLE_EQ(doc.PageSetup().PageHeight(), c.height) << c.number;
  }
}

// All values are in points; the text width is 627 - 86 - 57 = 484.
TEST(PageSetupTest, CustomSizeAndMarginsReachTheDocument) {
  qm::test::TempDir t;
  Application app;
  Document& doc = app.Documents().Add();
  PageSetup ps = doc.PageSetup();
  ps.SetPaperSize(wdPaperCustom);
  ps.SetPageHeight(798);
  ps.SetPageWidth(627);
  ps.SetTopMargin(71);
  ps.SetBottomMargin(28);
  ps.SetLeftMargin(86);
  ps.SetRightMargin(57);
  EXPECT_EQ(ps.PaperSize(), wdPaperCustom);
  EXPECT_EQ(ps.PageWidth() - ps.LeftMargin() - ps.RightMargin(), 627 - 86 - 57);
  // A size that is a known paper reads back as that paper.
  ps.SetPageWidth(FromMm(210));
  ps.SetPageHeight(FromMm(297));
  EXPECT_EQ(ps.PaperSize(), wdPaperA4);
  // The custom size is restored before saving, so the file has no paper code.
  ps.SetPageWidth(627);
  ps.SetPageHeight(798);

  auto out = t.path() / "custom.docx";
  doc.SaveAs(FromNativePath(out));
  qm::test::ExpectSoundDocx(out);
  qm::test::DocxPackage pkg(out);
  auto xml = pkg.Xml("word/document.xml");
  pugi::xml_node sect = xml->select_node("//w:body/w:sectPr").node();
  // The package stores twentieths of a point, so 627 becomes 12540.
  EXPECT_EQ(sect.child("w:pgSz").attribute("w:w").as_int(), 627 * 20);
  EXPECT_EQ(sect.child("w:pgSz").attribute("w:h").as_int(), 798 * 20);
  EXPECT_FALSE(sect.child("w:pgSz").attribute("w:code"));
  pugi::xml_node mar = sect.child("w:pgMar");
  EXPECT_EQ(mar.attribute("w:top").as_int(), 71 * 20);
  EXPECT_EQ(mar.attribute("w:bottom").as_int(), 28 * 20);
  EXPECT_EQ(mar.attribute("w:left").as_int(), 86 * 20);
  EXPECT_EQ(mar.attribute("w:right").as_int(), 57 * 20);
}

TEST(PageSetupTest, RefusedValuesRaiseAndChangeNothing) {
  Application app;
  Document& doc = app.Documents().Add();
  PageSetup ps = doc.PageSetup();
  ps.SetPaperSize(wdPaperA4);
  // These are kept so that the tests can show that refused setters leave the values alone.
  const double width = ps.PageWidth(), left = ps.LeftMargin();
  // A custom paper of 0 by 0 millimetres.
  ps.SetPaperSize(wdPaperCustom);
  EXPECT_THROW(ps.SetPageHeight(0), WordError);
  EXPECT_THROW(ps.SetPageWidth(0), WordError);
  // 5000 points is refused as too large, like zero.
  EXPECT_THROW(ps.SetPageWidth(5000), WordError);
  EXPECT_EQ(ps.PageWidth(), width);
  // Margins wider than the page.
  EXPECT_THROW(ps.SetLeftMargin(width), WordError);
  // A left margin of 300 alone fits, but adding a right margin of 300 makes 600, which is more
  // than A4's width of about 595.
  ps.SetLeftMargin(300);
  try {
    ps.SetRightMargin(300);
    ADD_FAILURE() << "margins wider than the page were accepted";
  } catch (const WordError& e) {
    EXPECT_NE(std::string(e.what()).find("margins"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ps.LeftMargin(), 300);
  // The refused right margin did not take the value 300.
  EXPECT_NE(ps.RightMargin(), 300);
  ps.SetLeftMargin(left);
  EXPECT_THROW(ps.SetTopMargin(-1), WordError);
  EXPECT_THROW(ps.SetPaperSize(99), WordError);
  // A smaller paper that the margins no longer fit is refused too.
  ps.SetPaperSize(wdPaperA3);
  ps.SetLeftMargin(260);
  ps.SetRightMargin(260);
  EXPECT_THROW(ps.SetPaperSize(wdPaperB5), WordError);
  EXPECT_EQ(ps.PaperSize(), wdPaperA3);
}

}  // namespace
}  // namespace qm::word
