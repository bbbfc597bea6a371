#pragma once
// The language table (identifier, name, code page) and the charset-name map.
#include <memory>
#include <string>
#include <vector>

#include "platform/StringList.h"
#include "platform/Text.h"

namespace qm {

struct TLanguage {
  String Id;    // "0x" and four hexadecimal digits, e.g. "0x0804"
  String Name;  // display name
  int CodePage = 0;
};

class TLanguages {
 public:
  TLanguages();  // builds every row, in table order
  int GetCount() const;
  const TLanguage& GetItem(int i) const;  // throws std::out_of_range outside 0..count-1
  int GetCodepageById(const String& id) const;  // 0 when none
  int GetIndexById(const String& id) const;     // -1 when none
  String GetNameById(const String& id) const;   // empty when none
  void NameToStringLists(TStringList<>& list) const;

 private:
  std::vector<TLanguage> rows_;
};

// The single table, built on first use and read-only afterwards (safe from any thread).
const TLanguages& LanguageTable();

// Charset name -> code page as decimal text; empty when the name is not in the map.
// Whole-name match, letter case ignored, no trimming.
String CharsetMapLookup(const String& name);
// The map's entries, "name|codepage" one a line, in table order (built on first use).
const TStringList<>& CharsetMap();
// Appends every entry of the map to list.
void FillCharsetMap(TStringList<>& list);

}  // namespace qm
