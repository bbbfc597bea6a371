/*
 * Tests how TTitleLists finds entries by url: entries are added, initializeUrls builds the Urls
 * index, and GetItemByUrl matches a url against that index with ASCII letter case folded but no
 * other change. The index only reflects entries and urls as they were at the last build.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ChmTo/ChmTo.h"

namespace qm {
namespace {

TTitleList* AddEntry(TTitleLists& list, const String& topic, const String& url) {
  auto e = std::make_unique<TTitleList>();
  e->Topic = topic;
  e->Url = url;
  // An entry without a url gets Status 2, as a heading would; every other entry gets 0.
  e->Status = url.empty() ? 2 : 0;
  return list.Add(std::move(e));
}

TEST(TTitleLists, EmptyListFindsNothing) {
  TTitleLists list;
  list.initializeUrls();
  EXPECT_EQ(list.Urls.Count(), 0);
  EXPECT_EQ(list.GetItemByUrl(u""), nullptr);
  EXPECT_EQ(list.GetItemByUrl(u"page.htm"), nullptr);
}

TEST(TTitleLists, LooksUpWithoutLetterCaseOrNormalising) {
  TTitleLists list;
  TTitleList* heading = AddEntry(list, u"Part", u"");
  TTitleList* page = AddEntry(list, u"Page", u"Sub\\Page.htm");
  TTitleList* anchored = AddEntry(list, u"Top", u"sub\\page.htm#top");
  AddEntry(list, u"Again", u"SUB\\PAGE.HTM");
  AddEntry(list, u"Second heading", u"");
  TTitleList* accented = AddEntry(list, u"Accent", u"\u00C4.htm");
  EXPECT_EQ(list.GetItemByUrl(u"sub\\page.htm"), nullptr);  // before the index is built

  list.initializeUrls();
  // Six entries give four keys: both empty urls share one, and all three spellings of the page
  // share another; the first entry of each key is the one returned.
  EXPECT_EQ(list.Urls.Count(), 4);
  for (const char16_t* u : {u"sub\\page.htm", u"Sub\\Page.htm", u"SUB\\PAGE.HTM"}) EXPECT_EQ(list.GetItemByUrl(u), page);
  EXPECT_EQ(list.GetItemByUrl(u"sub\\page.htm#TOP"), anchored);
  EXPECT_EQ(list.GetItemByUrl(u""), heading);
  EXPECT_EQ(list.GetItemByUrl(u"\u00C4.htm"), accented);
  EXPECT_EQ(list.GetItemByUrl(u"\u00E4.htm"), nullptr);  // only A-Z are folded
  // Dot prefixes, forward slashes, an empty fragment or a bare file name are not matched to the
  // stored path.
  for (const char16_t* u : {u".\\sub\\page.htm", u"sub/page.htm", u"sub\\page.htm#", u"page.htm"})
    EXPECT_EQ(list.GetItemByUrl(u), nullptr) << ToUtf8(String(u));
  for (int i = 0; i < list.Urls.Count(); ++i) EXPECT_EQ(list.Urls[i], LowerAscii(list.Urls[i]));
}

TEST(TTitleLists, IndexIsASnapshotUntilRebuilt) {
  TTitleLists list;
  TTitleList* first = AddEntry(list, u"One", u"one.htm");
  list.initializeUrls();
  TTitleList* later = AddEntry(list, u"Two", u"two.htm");
  // Renaming after the build leaves the index on the old url until it is rebuilt.
  first->Url = u"renamed.htm";
  EXPECT_EQ(list.GetItemByUrl(u"two.htm"), nullptr);
  EXPECT_EQ(list.GetItemByUrl(u"one.htm"), first);
  EXPECT_EQ(list.GetItemByUrl(u"renamed.htm"), nullptr);

  list.initializeUrls();
  EXPECT_EQ(list.GetItemByUrl(u"two.htm"), later);
  EXPECT_EQ(list.GetItemByUrl(u"renamed.htm"), first);
  EXPECT_EQ(list.GetItemByUrl(u"one.htm"), nullptr);
  EXPECT_EQ(list.Urls.Count(), 2);
}

}  // namespace
}  // namespace qm
