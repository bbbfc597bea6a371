// Chapter numbers and bookmark names of the table of contents.
#include <array>
#include <string>

#include "ChmTo/ChmTo.h"

namespace qm {

namespace {

String Decimal(long long n) { return U(std::to_string(n)); }

}  // namespace

// Every entry is numbered, captions and web links included, so that the numbers in the
// document follow the contents exactly as the reader sees them.
void Tchm2word::GetChapterNumber() {
  constexpr int kLevels = 9;
  std::array<long long, kLevels> c{};
  for (int e = 0; e < List.Count(); ++e) {
    TTitleList* item = List.Items(e);
    const int level = item->Level;
    if (level >= 0 && level < kLevels) {
      ++c[size_t(level)];
      for (int d = level + 1; d < kLevels; ++d) c[size_t(d)] = 0;
    }
    // The top number always ends with a full stop, and an empty place is kept only for the
    // second level: "1." for a chapter, ".1" for a second-level entry before any chapter.
    String number = c[0] > 0 ? Decimal(c[0]) : String();
    number += u'.';
    if (c[1] > 0) number += Decimal(c[1]);
    for (int d = 2; d < kLevels; ++d) {
      if (c[size_t(d)] > 0) {
        number += u'.';
        number += Decimal(c[size_t(d)]);
      }
    }
    item->ChapterNumber = number;
  }
}

// Names made of the entry's position only: unique, plain ASCII, starting with a letter, which
// is all a document bookmark name may be.
void Tchm2word::GetBookmark() {
  for (int e = 0; e < List.Count(); ++e) List.Items(e)->Bookmark = u"Bookmark" + Decimal(e);
}

}  // namespace qm
