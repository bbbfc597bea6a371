#pragma once
// Small text helpers shared by the page distillers (content extraction, block scanners and
// section cutting). Internal to the converter library.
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

// Folds a closed (or abandoned) child element into its parent.
inline void FoldInto(THtmlTag& parent, const THtmlTag& child, bool fullMarkup) {
  parent.InnerText += child.InnerText;
  if (fullMarkup) {
    parent.Inner += child.Start;
    parent.Inner += child.Inner;
    parent.Inner += child.Tail;
  } else {
    parent.Inner += child.Inner;
  }
  parent.Blocks += child.Blocks;
  parent.CharCount += child.CharCount;
}

// Folds the element that holds the page's title role into its parent. What precedes the
// title is dropped from the parent; the title block itself (the first `mark` characters of the
// element's markup) is not carried up. What followed the title inside the element is topic
// text and is carried up like any child, so that wrapping the title and the text in one
// element does not lose the text.
inline void FoldTitleInto(THtmlTag& parent, const THtmlTag& child, size_t mark, bool fullMarkup) {
  parent.Inner.clear();
  const String rest = mark < child.Inner.size() ? child.Inner.substr(mark) : String();
  if (TrimWhitespace(rest).empty()) return;
  THtmlTag carried = child;
  carried.Inner = rest;
  FoldInto(parent, carried, fullMarkup);
}

inline std::unique_ptr<THtmlTag> RootTag() {
  auto root = std::make_unique<THtmlTag>();
  root->Name = u"Root";
  return root;
}

}  // namespace qm::distill
