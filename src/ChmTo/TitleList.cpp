// The table of contents' look-up index from a page URL to its entry.
#include "ChmTo/ChmTo.h"

namespace qm {

void TTitleLists::initializeUrls() {
  Urls.Clear();
  Urls.Sorted = true;
  Urls.CaseSensitive = false;
  Urls.IgnoreDuplicates = true;
  // Duplicates are ignored, so a URL shared by several entries finds the first of them.
  for (const auto& e : items_) Urls.Add(LowerAscii(e->Url), e.get());
}

TTitleList* TTitleLists::GetItemByUrl(const String& url) const {
  const int i = Urls.IndexOf(LowerAscii(url));
  return i < 0 ? nullptr : Urls.Objects(i);
}

}  // namespace qm
