#pragma once
// The HTML and text toolkit: text files in their declared encodings, the element record and
// tag tables the page scanners share, character references.
#include <memory>
#include <string>
#include <vector>

#include "platform/StringList.h"
#include "platform/Text.h"

namespace qm {

// ---- Text files and encodings --------------------------------------------------------------

// Bytes in a Windows code page (0 = the system's default ANSI code page) to text. With a code
// page other than 0 the bytes read as a zero-terminated string: conversion stops at the first
// zero byte. A code page the converter lacks gives empty text.
String AnsiToWide(const Bytes& bytes, int codePage);
// Text to bytes in a code page (0 = system default); with a code page other than 0 the text
// ends at its first zero character. The output grows as needed, so nothing is cut off.
Bytes WideToAnsi(const String& text, int codePage);

// The declared charset of a text ("charset=" ...), lower-cased, or empty.
String GetCharset(const String& text);
// Decodes one file: byte-order mark, then the declared charset, then codePage (empty text =
// detect; otherwise a decimal code page, "0" = system default). Empty when the file is missing.
// Throws std::runtime_error on open/read errors.
String ReadTextFile(const String& fileName, const String& codePage);
// ReadTextFile for a file of the help file's own that may say how it is encoded (the contents
// and index): mark, then the declared charset, then codePage. Throws like ReadTextFile.
String ReadDeclaredTextFile(const String& fileName, int codePage);
// ReadTextFile for pages and style sheets: copes with a locked file, reports read errors to
// the user host and gives empty text instead of throwing.
String LoadTextFile(const String& fileName, const String& codePage);
// Encoding code for writing a text back (1 UTF-8 with mark, 2 UTF-16LE with mark, <=0 ANSI,
// >=3 that code page).
int GetTextEncoding(const String& text);
// Encodes text with an encoding code (mark included).
Bytes EncodeText(const String& text, int encodingCode);
// Writes over fileName; an empty text writes nothing. Throws on failure.
void WriteTextFile(const String& text, const String& fileName, int encodingCode);
// Writes a rewritten page or style sheet in the encoding its text declares; on failure asks the
// user host for another name. True when written, false when the user gave up.
bool SaveTextFile(const String& text, const String& fileName);

// The file exists and another process holds it exclusively (an exclusive lock on it), so it
// is to be read from a copy.
bool IsFileLocked(const String& fileName);
// A new, empty file with a unique name beginning "~wi" in the temporary folder; its full path
// (backslash form), or empty text when none could be made.
String GetTempFile();

// ---- Tag scanner support ----------------------------------------------------------------

// TAB, LF, CR and space: the only whitespace of every scanner.
inline bool IsSpaceChar(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

struct THtmlTag {
  String Name;
  String Start;
  String Inner;
  String Tail;
  String InnerText;
  bool HasHeading = false;
  bool NonDoc = false;
  int Blocks = 0;
  int CharCount = 0;
  bool Block = false;
  bool NotCut = true;
  bool InTop = true;
};

// Owning stack of elements.
class THtmlTags {
 public:
  int Count() const { return int(items_.size()); }
  // Removes the tags at n and above; never grows.
  void SetCount(int n) {
    while (int(items_.size()) > n && n >= 0) items_.pop_back();
  }
  THtmlTag* Items(int i) const { return items_.at(size_t(i)).get(); }
  int Add(std::unique_ptr<THtmlTag> t) {
    items_.push_back(std::move(t));
    return Count() - 1;
  }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<THtmlTag>> items_;
};

bool IsBlockOrBrTag(const String& name);
bool IsBlockTag(const String& name);
bool IsNonDocTag(const String& name);
bool IsEmptyTag(const String& name);
bool IsUrlAttribute(const String& name);
bool IsHtmlExt(const String& ext);  // with the dot, e.g. ".htm"

String CollapseWhitespace(const String& s);
String TrimWhitespace(const String& s);
struct HtmlBodyParts {
  String BeforeBody;
  String Body;
  String AfterBody;
};
HtmlBodyParts SplitHtmlBody(const String& page);
String GetHtmlTitle(const String& html);
String GetAttributeValue(const String& tagText, const String& attrName);

// ---- Character references ------------------------------------------------------------------

String DecodeEntities(const String& s);

}  // namespace qm
