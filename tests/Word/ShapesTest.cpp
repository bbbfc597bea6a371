// Pictures: their kind and size read from the file, Word's scaling rules, storing a linked
// picture in the document, and files the engine must not read.
#include <gtest/gtest.h>

#include "TestPictures.h"
#include "Word/Docx.h"
#include "Word/ImageInfo.h"
#include "Word/Word.h"
#include "platform/Files.h"
#include "support/Docx.h"
#include "support/TestSupport.h"

namespace qm::word {
namespace {

using qm::test::TempDir;
using qm::word::test::MakeBmp;

// Packs v most significant byte first, so Be32(640) yields the bytes 0, 0, 2, 128.
std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A signature and a header chunk holding width and height big-endian, with no pixel data after
// them.
std::string PngHead(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(w) + Be32(h) + std::string("\x08\x02\0\0\0", 5);
}
// Width and height go low byte first here, unlike the PNG head: 300 becomes 44 then 1.
std::string GifHead(unsigned w, unsigned h) {
  return std::string("GIF89a") + char(w & 0xFF) + char(w >> 8) + char(h & 0xFF) + char(h >> 8) + std::string("\0\0\0", 3);
}
std::string JpegHead(unsigned w, unsigned h) {
  // Start of image, an APP0 segment, then a baseline frame header.
  std::string app0 = std::string("\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
  // The frame header puts height before width, each high byte first.
  std::string sof = std::string("\xFF\xC0\x00\x11\x08", 5) + char(h >> 8) + char(h & 0xFF) + char(w >> 8) + char(w & 0xFF) +
                    std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10);
  return std::string("\xFF\xD8", 2) + app0 + sof;
}

TEST(ImageInfoTest, KindAndPixelSizeComeFromTheHeader) {
  struct Case {
    std::string bytes;
    const char16_t* type;
    int w, h;
  } cases[] = {
      {PngHead(640, 480), u"png", 640, 480},
      {GifHead(300, 17), u"gif", 300, 17},
      {JpegHead(1024, 768), u"jpeg", 1024, 768},
      {MakeBmp(33, 21), u"bmp", 33, 21},
  };
  for (const Case& c : cases) {
    ImageInfo i = ReadImageInfo(c.bytes);
    EXPECT_EQ(i.type, c.type);
    EXPECT_EQ(i.width, c.w);
    EXPECT_EQ(i.height, c.h);
  }
  // Each must be refused: nothing, text that is not a picture, a PNG claiming zero width, and a
  // JPEG start with no frame header.
  for (std::string junk : {std::string(), std::string("<html>"), PngHead(0, 10), std::string("\xFF\xD8\xFF", 3)})
    EXPECT_FALSE(ReadImageInfo(junk).Valid());
}

// Members are built in order, so doc can refer into app's document list, and work is destroyed
// last, after the application.
struct ShapesTest : ::testing::Test {
  TempDir work;
  Application app;
  Document& doc = app.Documents().Add();

  // A linked picture of the given pixel size, at its own size, inline or floating.
  void AddLinked(const std::string& file, int w, int h, bool floating = false) {
    qm::test::WriteFile(work.path() / file, MakeBmp(w, h));
    Drawing d;
    d.linked = true;
    d.linkPath = work.internal() + FromUtf8(file);
    d.pixelWidth = w;
    d.pixelHeight = h;
    // Starting at the picture's own size keeps both scales at 100 until a test changes them.
    d.width = d.OwnWidth();
    d.height = d.OwnHeight();
    d.floating = floating;
    d.wrap = floating ? Wrap::Left : Wrap::None;
    Range r = doc.Content();
    // Inserting at the collapsed end appends, so pictures keep the order in which they were added.
    r.Collapse(wdCollapseEnd);
    InsertInline(doc.Data(), doc.Data().body, r.Start(), d);
  }
};

TEST_F(ShapesTest, WidthAndScaleFollowWordsRules) {
  AddLinked("p.bmp", 400, 200);  // its own size: 300 x 150 points
  Shape s = doc.InlineShapes().Item(1);
  EXPECT_EQ(s.Type(), wdInlineShapeLinkedPicture);
  EXPECT_DOUBLE_EQ(s.ScaleWidth(), 100);

  // With the lock on, one side's change scales the other by the same factor: 300 to 150 wide
  // halves 150 to 75 high.
  s.SetLockAspectRatio(true);
  s.SetWidth(150);  // the height follows
  EXPECT_DOUBLE_EQ(s.Height(), 75);
  EXPECT_DOUBLE_EQ(s.ScaleWidth(), 50);
  EXPECT_DOUBLE_EQ(s.ScaleHeight(), 50);

  s.SetScaleWidth(200);  // percent of the picture's own size
  EXPECT_DOUBLE_EQ(s.Width(), 600);
  EXPECT_DOUBLE_EQ(s.Height(), 300);

  // With the lock off each side moves alone: 50 percent of the own 150-point height is 75 while
  // the width stays 600, and resizing the width leaves the height.
  s.SetLockAspectRatio(false);
  s.SetScaleHeight(50);  // only the height
  EXPECT_DOUBLE_EQ(s.Height(), 75);
  EXPECT_DOUBLE_EQ(s.Width(), 600);
  s.SetWidth(90);
  EXPECT_DOUBLE_EQ(s.Height(), 75);

  // Zero width, a negative scale and an index past the single picture are all rejected with
  // WordError.
  EXPECT_THROW(s.SetWidth(0), WordError);
  EXPECT_THROW(s.SetScaleWidth(-5), WordError);
  EXPECT_THROW(doc.InlineShapes().Item(2), WordError);
}

TEST_F(ShapesTest, BreakLinkStoresTheFileInTheDocument) {
  AddLinked("inline.bmp", 80, 40);
  AddLinked("float.bmp", 60, 30, true);
  // The inline and the floating picture land in separate collections, one in each.
  ASSERT_EQ(doc.InlineShapes().Count(), 1);
  ASSERT_EQ(doc.Shapes().Count(), 1);
  Shape in = doc.InlineShapes().Item(1), fl = doc.Shapes().Item(1);
  EXPECT_EQ(fl.Type(), msoLinkedPicture);
  for (Shape* s : {&in, &fl}) {
    s->LinkFormat().SetSavePictureWithDocument(true);
    EXPECT_TRUE(s->LinkFormat().SavePictureWithDocument());
    s->LinkFormat().BreakLink();
    EXPECT_THROW(s->LinkFormat().BreakLink(), WordError);  // no longer linked
  }
  EXPECT_EQ(in.Type(), wdInlineShapePicture);
  EXPECT_EQ(fl.Type(), msoPicture);
  EXPECT_EQ(in.Data().data, qm::test::ReadFile(work.path() / "inline.bmp"));
  EXPECT_EQ(fl.Data().data, qm::test::ReadFile(work.path() / "float.bmp"));
  // The work folder may go now: the document keeps the pictures.
  std::filesystem::remove(work.path() / "inline.bmp");
  std::filesystem::remove(work.path() / "float.bmp");
  // Saving after the files are gone shows the package is written from the stored bytes.
  TempDir out;
  auto file = out.path() / "pictures.docx";
  doc.SaveAs(FromNativePath(file));
  qm::test::ExpectSoundDocx(file);
  qm::test::DocxPackage pkg(file);
  int media = 0;
  // Counts parts whose name starts with word/media/, one per stored picture.
  for (const auto& n : pkg.Names()) media += n.rfind("word/media/", 0) == 0;
  EXPECT_EQ(media, 2);
  auto xml = pkg.Xml("word/document.xml");
  // The inline picture, 80 pixels at its own size, is expected 60 points wide, written at 12700
  // EMU per point.
  EXPECT_EQ(xml->select_node("//wp:inline/wp:extent").node().attribute("cx").as_llong(), 60 * 12700);
  // The floating picture was given Wrap::Left and is expected with wrapText right.
  EXPECT_STREQ(xml->select_node("//wp:anchor/wp:wrapSquare").node().attribute("wrapText").value(), "right");
}

TEST_F(ShapesTest, PicturesThatCannotBeReadAreLeftOutAndFilesOutsideTheWorkFolderAreNeverRead) {
  TempDir outside;
  qm::test::WriteFile(outside.path() / "secret.bmp", MakeBmp(10, 10));
  // With the file root at the work folder, only the link inside it should be read.
  doc.Data().fileRoot = work.internal();
  AddLinked("fine.bmp", 20, 20);
  // Starts inside the work folder, then climbs out with .. to the same outside file.
  std::u16string climbs = work.internal() + u"..\\" + outside.path().filename().u16string() + u"\\secret.bmp";
  for (const std::u16string& path : {outside.internal() + u"secret.bmp", climbs, work.internal() + u"missing.bmp"}) {
    Drawing d;
    d.linked = true;
    d.linkPath = path;
    d.pixelWidth = d.pixelHeight = 10;
    d.width = d.height = 7.5;
    // Each goes in at position 0, ahead of fine.bmp, which therefore ends up as item 4.
    InsertInline(doc.Data(), doc.Data().body, 0, d);
  }
  ASSERT_EQ(doc.InlineShapes().Count(), 4);
  // BreakLink must not throw for pictures it cannot read.
  for (int i = 1; i <= 4; ++i) doc.InlineShapes().Item(i).LinkFormat().BreakLink();
  int stored = 0;
  for (int i = 1; i <= 4; ++i) stored += !doc.InlineShapes().Item(i).Data().data.empty();
  // Only fine.bmp is stored; the outside, climbing and missing paths give no data.
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(doc.InlineShapes().Item(4).Data().data, qm::test::ReadFile(work.path() / "fine.bmp"));
  auto file = work.path() / "left-out.docx";
  doc.SaveAs(FromNativePath(file));
  qm::test::ExpectSoundDocx(file);
  qm::test::DocxPackage pkg(file);
  // Pictures without data are left out of the saved document, so one drawing remains.
  EXPECT_EQ(pkg.Xml("word/document.xml")->select_nodes("//w:drawing").size(), 1u);
}

}  // namespace
}  // namespace qm::word
