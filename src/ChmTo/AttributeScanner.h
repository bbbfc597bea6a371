#pragma once
// The attribute scanner that link rewriting and page collection share. It walks a page's text
// one character at a time, never builds a tree and never fails on malformed markup: every
// character of the text is handed on once, in order, except that the value of an attribute is
// held back until it ends and then handed to the value handler, which decides what stands
// there.
#include <string_view>

#include "HTMLProcess/HTMLProcess.h"
#include "platform/Text.h"

namespace qm::link {

// emit(std::u16string_view): text that passes through unchanged.
// valueEnd(const String& name, const String& value): an attribute value has ended (name is the
// attribute name read directly before "=", possibly empty); the handler emits what replaces it.
//
// Browsers accept whitespace (line breaks too) on either side of "=": "href =\n'a.htm'" is
// read as the value a.htm of href.
template <class Emit, class ValueEnd>
void ScanAttributes(const String& s, Emit&& emit, ValueEnd&& valueEnd) {
  bool inTag = false, readingName = false, readingValue = false, quoted = false;
  char16_t quote = 0;
  String name, value;
  const size_t n = s.size();
  auto spaceEnd = [&](size_t from) {
    while (from < n && IsSpaceChar(s[from])) ++from;
    return from;
  };
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (c == u'<') {
      // A tag begins even inside another one; a value cut short passes through untouched.
      if (readingValue) emit(std::u16string_view(value));
      name.clear();
      value.clear();
      inTag = true;
      readingName = readingValue = quoted = false;
    }
    if (inTag) {
      if (readingName && !name.empty() && IsSpaceChar(c)) {
        const size_t j = spaceEnd(i);
        if (j < n && s[j] == u'=') {  // the name's "=" follows the whitespace
          emit(std::u16string_view(&s[i], j - i));
          i = j - 1;
          continue;
        }
      }
      if (!quoted && (IsSpaceChar(c) || c == u'>')) {
        valueEnd(name, value);
        emit(std::u16string_view(&c, 1));
        name.clear();
        value.clear();
        readingName = true;
        readingValue = quoted = false;
        if (c == u'>') inTag = false;
        continue;
      }
      if (readingName) {
        if (c == u'=') {
          value.clear();
          readingName = false;
          readingValue = true;
          emit(std::u16string_view(&c, 1));
          const size_t j = spaceEnd(i + 1);
          if (j < n && s[j] != u'>') {  // whitespace before the value passes through
            emit(std::u16string_view(&s[i + 1], j - i - 1));
            i = j - 1;
          }
          if (i + 1 < n && (s[i + 1] == u'\'' || s[i + 1] == u'"')) {
            quoted = true;
            quote = s[i + 1];
            emit(std::u16string_view(&s[i + 1], 1));
            ++i;
          }
          continue;
        }
        name += c;
      }
      if (!readingValue) {
        emit(std::u16string_view(&c, 1));
      } else if (quoted) {
        if (c == quote || c == u'>') {
          valueEnd(name, value);
          emit(std::u16string_view(&c, 1));
          name.clear();
          value.clear();
          readingName = true;
          readingValue = quoted = false;
        } else {
          value += c;
        }
      } else {
        value += c;
      }
    } else {
      emit(std::u16string_view(&c, 1));
    }
    if (c == u'>') inTag = false;
  }
  if (readingValue) emit(std::u16string_view(value));
}

}  // namespace qm::link
