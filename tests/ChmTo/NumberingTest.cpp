// Chapter numbers and bookmark names of the contents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChmTo/ChmTo.h"

namespace qm {
namespace {

void AddEntry(Tchm2word& conv, int level, int status = 2, const String& url = String()) {
  auto e = std::make_unique<TTitleList>();
  e->Level = level;
  e->Status = status;
  e->Url = url;
  conv.List.Add(std::move(e));
}

struct LevelCase {
  std::vector<int> levels;
  std::vector<std::string> numbers;
};

class ChapterNumbers : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ChapterNumbers, FollowTheLevelsOfConsecutiveEntries) {
  Tchm2word conv;
  for (int level : GetParam().levels) AddEntry(conv, level);
  conv.GetChapterNumber();
  ASSERT_EQ(conv.List.Count(), int(GetParam().numbers.size()));
  for (int i = 0; i < conv.List.Count(); ++i)
    EXPECT_EQ(ToUtf8(conv.List.Items(i)->ChapterNumber), GetParam().numbers[size_t(i)]) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ChapterNumbers,
    ::testing::Values(
        LevelCase{{0, 1, 1, 2, 0, 1}, {"1.", "1.1", "1.2", "1.2.1", "2.", "2.1"}},
        // A skipped second level leaves an empty place; the next level-1 entry resets level 2.
        LevelCase{{0, 2, 1}, {"1.", "1..1", "1.1"}},
        // A deeper gap leaves no mark.
        LevelCase{{0, 1, 3}, {"1.", "1.1", "1.1.1"}},
        LevelCase{{1, 1}, {".1", ".2"}},
        // The addenda caption after chapter 7 and its pages.
        LevelCase{{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, {"1.", "2.", "3.", "4.", "5.", "6.", "7.", "8.", "8.1", "8.2"}},
        LevelCase{{0, 1, 2, 3, 4, 5, 6, 7, 8, 8},
                  {"1.", "1.1", "1.1.1", "1.1.1.1", "1.1.1.1.1", "1.1.1.1.1.1", "1.1.1.1.1.1.1",
                   "1.1.1.1.1.1.1.1", "1.1.1.1.1.1.1.1.1", "1.1.1.1.1.1.1.1.2"}},
        // Levels outside 0..8 change no counter and repeat the current number.
        LevelCase{{0, 1, 9, -1, 1}, {"1.", "1.1", "1.1", "1.1", "1.2"}},
        LevelCase{{}, {}}));

TEST(Bookmarks, NameEveryEntryByItsPositionWhateverItsKind) {
  Tchm2word conv;
  AddEntry(conv, 0, 2);
  AddEntry(conv, 1, 0, u"a.htm");
  AddEntry(conv, 1, 3, u"http://example.com/");
  AddEntry(conv, 0, 0, u"b.htm");
  conv.GetChapterNumber();
  conv.GetBookmark();
  const std::vector<std::string> numbers = {"1.", "1.1", "1.2", "2."};
  for (int i = 0; i < conv.List.Count(); ++i) {
    const TTitleList* e = conv.List.Items(i);
    EXPECT_EQ(ToUtf8(e->Bookmark), "Bookmark" + std::to_string(i));
    EXPECT_EQ(ToUtf8(e->ChapterNumber), numbers[size_t(i)]);
  }
}

}  // namespace
}  // namespace qm
