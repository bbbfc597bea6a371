#pragma once
// Small text helpers shared by the page distillers (content extraction, block scanners and
// section cutting). Internal to the converter library.
#include <algorithm>
#include <string_view>

#include "ChmTo/ChmTo.h"
#include "HTMLProcess/HTMLProcess.h"
#include "HTMLProcess/functions.h"

namespace qm::distill {

// Trims every character up to U+0020 at both ends (the general trim; TrimWhitespace keeps
// control characters other than TAB, LF and CR).
inline String GeneralTrim(const String& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= u' ') ++a;
  while (b > a && s[b - 1] <= u' ') --b;
  return s.substr(a, b - a);
}

// Whether needle occurs in hay, ASCII letter case ignored.
inline bool ContainsNoCase(const String& hay, const String& needle) {
  return LowerAscii(hay).find(LowerAscii(needle)) != String::npos;
}

// The block text a scanner compares: whitespace collapsed, references decoded, trimmed.
inline String BlockText(const String& raw) { return GeneralTrim(DecodeEntities(CollapseWhitespace(raw))); }

// File name of an image tag's source ("../img/Logo.gif" -> "Logo.gif").
inline String ImageFileName(const String& tagText) {
  const String path = UrlToPath(GetAttributeValue(tagText, u"src"));
  const size_t p = path.find_last_of(u"\\:");
  return p == String::npos ? path : path.substr(p + 1);
}

// Buttons to the neighbouring topics say nothing about the topic itself.
inline bool IsNavigationImage(const String& fileName) {
  return ContainsNoCase(fileName, u"prev") || ContainsNoCase(fileName, u"next");
}

// How one element of a chain folds into its parent.
struct FoldStep {
  bool full = false;   // the element's Start and Tail go up with its markup
  bool title = false;  // the element holds the page's title role
  size_t mark = 0;     // with the title role: how much of the element's own markup is the title
};

inline size_t NonSpaceCount(std::u16string_view s) {
  size_t n = 0;
  for (char16_t c : s)
    if (!IsSpaceChar(c)) ++n;
  return n;
}

// Folds the open elements top, top-1, ..., bottom (top >= bottom >= 1) of a distiller's stack
// each into its parent, innermost first.
//
// An ordinary fold appends the element's markup (with or without its Start and Tail) to its
// parent's Inner and adds its CharCount. A fold with the title role empties the parent's Inner
// (what came before the title goes) and carries up only what followed the title inside the
// element (the part after `mark`), if that holds more than whitespace: wrapping the title and
// the text in one element must not lose the text.
//
// Elements on the stack are open, so only the bottom one can have a Tail and every other fold
// grows the markup at its front. The markup is therefore gathered reversed, and a page with
// thousands of paragraphs left open costs time in proportion to its text, not to its text
// times its depth. The parent of the bottom element is not part of the chain: the gathered
// markup is appended to it, so that closing the thousandth row of a table costs that row, not
// the table so far. step(k, innerBlank) says how element k folds (innerBlank: k's markup, its
// children folded in, is whitespace only); after(k, inner) runs once k has folded, with
// k.CharCount counting its children and inner() giving k's markup. InnerText is not carried:
// nothing reads it.
template <class Step, class After>
void FoldChain(THtmlTags& stack, int top, int bottom, Step step, After after) {
  const String& topInner = stack.Items(top)->Inner;
  String acc(topInner.rbegin(), topInner.rend());
  size_t nonSpace = NonSpaceCount(topInner);
  int count = stack.Items(top)->CharCount;
  for (int k = top; k >= bottom; --k) {
    THtmlTag& el = *stack.Items(k);
    THtmlTag& parent = *stack.Items(k - 1);
    el.CharCount = count;
    const FoldStep s = step(k, nonSpace == 0);
    after(k, [&acc] { return String(acc.rbegin(), acc.rend()); });

    bool carry = true;
    if (s.title) {
      // el.Inner still holds only the element's own markup, which the children follow.
      const size_t m = std::min(s.mark, el.Inner.size());
      nonSpace -= NonSpaceCount(std::u16string_view(el.Inner).substr(0, m));
      acc.resize(acc.size() - m);
      carry = nonSpace != 0;
      if (!carry) acc.clear();
    }
    if (carry && s.full) {
      if (!el.Tail.empty()) {
        acc.insert(0, String(el.Tail.rbegin(), el.Tail.rend()));
        nonSpace += NonSpaceCount(el.Tail);
      }
      acc.append(el.Start.rbegin(), el.Start.rend());
      nonSpace += NonSpaceCount(el.Start);
    }
    count = parent.CharCount + (carry ? count : 0);
    if (k == bottom) {
      // A title fold empties the parent (what came before the title goes); any other fold
      // appends to it.
      if (s.title) parent.Inner.clear();
      parent.Inner.append(acc.rbegin(), acc.rend());
    } else if (!s.title) {
      acc.append(parent.Inner.rbegin(), parent.Inner.rend());
      nonSpace += NonSpaceCount(parent.Inner);
    }
  }
  stack.Items(bottom - 1)->CharCount = count;
}

inline std::unique_ptr<THtmlTag> RootTag() {
  auto root = std::make_unique<THtmlTag>();
  root->Name = u"Root";
  return root;
}

}  // namespace qm::distill
