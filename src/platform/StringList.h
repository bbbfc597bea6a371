#pragma once
// A list of strings with an optional object per line, optionally kept sorted, compared with
// or without regard to letter case, optionally ignoring lines already present. It is the
// list type the converter's page lists, anchor lists and look-up indexes are built on.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qm {

// Case-insensitive comparison that folds A-Z only (what every list of the program needs:
// paths, anchors and URLs are compared without regard to ASCII letter case).
inline char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

inline int CompareText(const std::u16string& a, const std::u16string& b, bool caseSensitive = false) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = caseSensitive ? a[i] : FoldAscii(a[i]);
    char16_t y = caseSensitive ? b[i] : FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

inline bool SameText(const std::u16string& a, const std::u16string& b) { return CompareText(a, b) == 0; }

inline std::u16string LowerAscii(std::u16string s) {
  for (auto& c : s) c = FoldAscii(c);
  return s;
}

template <typename Obj = void>
class TStringList {
 public:
  struct Line {
    std::u16string Text;
    Obj* Object = nullptr;
  };

  bool Sorted = false;         // keep lines in order (binary search)
  bool CaseSensitive = false;  // compare with regard to letter case
  bool IgnoreDuplicates = false;  // Add of a present line returns its index and changes nothing

  TStringList() = default;
  TStringList(bool sorted, bool caseSensitive, bool ignoreDuplicates)
      : Sorted(sorted), CaseSensitive(caseSensitive), IgnoreDuplicates(ignoreDuplicates) {}

  int Count() const { return int(lines_.size()); }
  const std::u16string& operator[](int i) const { return lines_.at(size_t(i)).Text; }
  const std::u16string& Strings(int i) const { return lines_.at(size_t(i)).Text; }
  Obj* Objects(int i) const { return lines_.at(size_t(i)).Object; }
  void SetObject(int i, Obj* o) { lines_.at(size_t(i)).Object = o; }
  void SetString(int i, std::u16string s) { lines_.at(size_t(i)).Text = std::move(s); }
  void Clear() { lines_.clear(); }
  void Delete(int i) { lines_.erase(lines_.begin() + i); }
  const std::vector<Line>& Lines() const { return lines_; }

  // Binary search on a sorted list: true when found; index is the line or the insert point.
  bool Find(const std::u16string& s, int& index) const {
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      int c = CompareText(lines_[size_t(mid)].Text, s, CaseSensitive);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
        if (c == 0) found = true;  // keep going left: the first of equal lines
      }
    }
    index = lo;
    return found;
  }

  int IndexOf(const std::u16string& s) const {
    if (Sorted) {
      int i;
      return Find(s, i) ? i : -1;
    }
    for (int i = 0; i < Count(); ++i)
      if (CompareText(lines_[size_t(i)].Text, s, CaseSensitive) == 0) return i;
    return -1;
  }

  // Adds a line; returns its index. A sorted list inserts in order; with IgnoreDuplicates a
  // line already present is not added again and its index is returned.
  int Add(const std::u16string& s, Obj* o = nullptr) {
    if (Sorted) {
      int i;
      if (Find(s, i)) {
        if (IgnoreDuplicates) return i;
        while (i < Count() && CompareText(lines_[size_t(i)].Text, s, CaseSensitive) == 0) ++i;
      }
      lines_.insert(lines_.begin() + i, Line{s, o});
      return i;
    }
    if (IgnoreDuplicates) {
      int i = IndexOf(s);
      if (i >= 0) return i;
    }
    lines_.push_back(Line{s, o});
    return Count() - 1;
  }

 private:
  std::vector<Line> lines_;
};

}  // namespace qm
