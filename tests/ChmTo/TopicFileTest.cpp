// The page model: loading and dividing a page, the page list and the bookmarks of a page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChmTo/ChmTo.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The title in the file has outer spaces, an entity and a CRLF; Title2 comes out trimmed, decoded
// and without the line break. Title1 is the caption passed in, and BeforeBody keeps the raw head
// with its start tag.
TEST(TChmTopicFile, LoadsAndDividesAPage) {
  test::TempDir dir;
  const std::string before = "<html><head><TITLE> Fish &amp; Chips\r\n</TITLE></head><BODY bgcolor=\"white\">";
  const std::string body = "\n<p>x</p>\n";
  const std::string after = "</BODY></html>";
  const fs::path file = dir.path() / "Sub" / "Page.htm";
  test::WriteFile(file, before + body + after);

  Tchm2word owner;
  TChmTopicFile p(FromNativePath(file), u"Caption", &owner);
  EXPECT_EQ(p.Owner, &owner);
  EXPECT_EQ(p.Filename, FromNativePath(file));
  EXPECT_EQ(p.Title1, u"Caption");
  EXPECT_EQ(p.Title2, u"Fish & Chips");
  EXPECT_EQ(ToUtf8(p.BeforeBody), before);
  EXPECT_EQ(ToUtf8(p.Body), body);
  EXPECT_EQ(ToUtf8(p.AfterBody), after);
  // h is the body length, 10 here. The window starts at SamePointL 0 and SamePointH h + 1, so it
  // spans 0..11.
  EXPECT_EQ(p.h, int(body.size()));
  EXPECT_EQ(p.L, 0);
  EXPECT_EQ(p.SamePointL, 0);
  EXPECT_EQ(p.SamePointH, int(body.size()) + 1);
  EXPECT_EQ(p.QuoteCount, 0);
  EXPECT_FALSE(p.FindText || p.InTag || p.IsTagName || p.TitleFound);
}

TEST(TChmTopicFile, MissingFileIsAnEmptyPage) {
  test::TempDir dir;
  // A missing file raises nothing here: every part stays empty, h is 0, SamePointH is still h + 1,
  // that is 1, and Distiller returns empty.
  TChmTopicFile p(dir.internal() + u"none.htm", u"Caption", nullptr);
  EXPECT_TRUE(p.BeforeBody.empty() && p.Body.empty() && p.AfterBody.empty() && p.Title2.empty());
  EXPECT_EQ(p.h, 0);
  EXPECT_EQ(p.SamePointH, 1);
  EXPECT_TRUE(p.Distiller().empty());
}

// A one-letter body gives h 1 and a window of 0..2, and Distiller returns the letter.
TEST(TChmTopicFile, SingleLetterBodyLiesInTheWindow) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "x.htm", "<body>x</body>");
  TChmTopicFile p(dir.internal() + u"x.htm", u"", nullptr);
  EXPECT_EQ(p.h, 1);
  EXPECT_EQ(p.SamePointL, 0);
  EXPECT_EQ(p.SamePointH, 2);
  EXPECT_EQ(p.Distiller(), u"x");
}

// The first call sets up the root; the second must discard the added tag and reset CurrentIndex
// and T, leaving only "Root".
TEST(TChmTopicFile, IniticalizeTagsLeavesOnlyTheRoot) {
  TChmTopicFile p;
  p.IniticalizeTags();
  p.Tags.Add(std::make_unique<THtmlTag>());
  p.CurrentIndex = 1;
  p.IniticalizeTags();
  ASSERT_EQ(p.Tags.Count(), 1);
  EXPECT_EQ(p.Tags.Items(0)->Name, u"Root");
  EXPECT_TRUE(p.Tags.Items(0)->Start.empty());
  EXPECT_EQ(p.CurrentIndex, 0);
  EXPECT_EQ(p.T, p.Tags.Items(0));
}

// The whole file name is compared ignoring case, and the first match wins. So of "\w\B.htm" and
// "\w\b.htm", index 1 is returned even for the exact spelling of index 2.
TEST(TChmTopicFileList, FindsByFileNameIgnoringCase) {
  TChmTopicFileList list;
  for (const char16_t* name : {u"\\w\\a.htm", u"\\w\\B.htm", u"\\w\\b.htm"}) {
    auto p = std::make_unique<TChmTopicFile>();
    p->Filename = name;
    list.Add(std::move(p));
  }
  EXPECT_EQ(list.GetItemByFilename(u"\\W\\A.HTM"), list.Items(0));
  EXPECT_EQ(list.GetItemByFilename(u"\\w\\b.htm"), list.Items(1));  // the first of two
  EXPECT_EQ(list.GetItemByFilename(u"\\w\\c.htm"), nullptr);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// Only name and position are set, which is all the lookups and Sort read in these tests.
std::unique_ptr<TBookmark> Mark(const char16_t* name, int position) {
  auto b = std::make_unique<TBookmark>();
  b->Name = String(name);
  b->Position = position;
  return b;
}

// Names match ignoring case and at most one leading '#'. "##usage" keeps a '#', so it finds
// nothing and gives -1.
TEST(TBookmarks, LooksUpByNameWithOrWithoutHash) {
  TBookmarks marks;
  marks.Add(Mark(u"Intro", 0));
  marks.Add(Mark(u"usage", 0));
  EXPECT_EQ(marks.GetItemByName(u"#USAGE"), marks.Items(1));
  EXPECT_EQ(marks.GetItemByName(u"intro"), marks.Items(0));
  EXPECT_EQ(marks.GetItemIdByName(u"#Usage"), 1);
  EXPECT_EQ(marks.GetItemIdByName(u"##usage"), -1);  // one '#' only
  EXPECT_EQ(marks.GetItemByName(u""), nullptr);
}

// Exact result orders are checked, not just ascending positions, because equal positions may
// change places, as the first case shows.
TEST(TBookmarks, SortExchangesInItsOwnOrder) {
  struct Case {
    std::vector<int> positions;
    std::vector<int> order;  // original indexes, in sorted order
  } cases[] = {
      {{5, 5, 1}, {2, 1, 0}},  // equal positions change places
      {{40, 10}, {1, 0}},
      {{3, 1, 2, 1}, {1, 3, 2, 0}},
      {{7}, {0}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    TBookmarks marks;
    std::vector<TBookmark*> original;
    // Add returns the stored pointer, kept so items can be identified after Sort moves them.
    for (int p : c.positions) original.push_back(marks.Add(Mark(u"m", p)));
    marks.Sort();
    ASSERT_EQ(marks.Count(), int(c.order.size()));
    for (int k = 0; k < marks.Count(); ++k) EXPECT_EQ(marks.Items(k), original[size_t(c.order[size_t(k)])]) << k;
  }
}

}  // namespace
}  // namespace qm
