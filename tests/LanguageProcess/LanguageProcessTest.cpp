/*
 * Checks the built-in language table and the charset-to-code-page map against fixed expectations.
 * The table tests cover the row format, unique identifiers, bounds checks on GetItem, lookups by
 * identifier with their not-found results, and the order in which NameToStringLists appends names.
 * The map tests cover the "name|digits" entry format, duplicate names regardless of case, which
 * code pages have converters, and lookups that match the whole name exactly.
 */
#include "LanguageProcess/LanguageProcess.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "platform/CodePage.h"

namespace qm {
namespace {

// Accepts only digits and capital A to F, so stored identifiers must be written in upper case,
// even though lookups take either case ("0x0c04" and "0X0C04" both find row 26).
bool IsUpperHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// Code pages some charset names stand for that have no converter at all.
const std::set<int> kNoConverter = {50000, 50001, 50932, 50949};

TEST(LanguageTableTest, RowsAreWellFormedAndUnique) {
  const TLanguages& t = LanguageTable();
  ASSERT_EQ(t.GetCount(), 122);
  std::set<String> ids;
  for (int i = 0; i < t.GetCount(); ++i) {
    const TLanguage& row = t.GetItem(i);
    SCOPED_TRACE(ToUtf8(row.Id));
    ASSERT_EQ(row.Id.size(), 6u);
    EXPECT_EQ(row.Id.substr(0, 2), u"0x");
    for (size_t k = 2; k < 6; ++k) EXPECT_TRUE(IsUpperHex(row.Id[k]));
    // std::set::insert returns false in second when the identifier was already seen, which flags a
    // duplicate row.
    EXPECT_TRUE(ids.insert(row.Id).second) << "duplicate identifier";
    EXPECT_FALSE(row.Name.empty());
    // Compares the name with itself cut after its last non-space, so a trailing blank fails: "Thai
    // " would be cut to "Thai".
    EXPECT_EQ(row.Name, row.Name.substr(0, row.Name.find_last_not_of(u' ') + 1));
    // Every language's code page can be converted.
    EXPECT_TRUE(IsCodePageSupported(row.CodePage)) << row.CodePage;
    // First match wins, and identifiers are unique, so each row finds itself.
    EXPECT_EQ(t.GetIndexById(row.Id), i);
  }
  EXPECT_EQ(t.GetItem(0).Name, u"Afrikaans");
  EXPECT_EQ(t.GetItem(121).Name, u"Zulu");
  // GetItem checks its index: -1 and GetCount() lie just outside 0..121 and must both throw
  // std::out_of_range.
  EXPECT_THROW(t.GetItem(-1), std::out_of_range);
  EXPECT_THROW(t.GetItem(t.GetCount()), std::out_of_range);
}

TEST(LanguageTableTest, LookupsById) {
  struct Case {
    const char16_t* id;
    int index;  // -1: not in the table
    const char16_t* name;
    int codePage;
  } cases[] = {
      {u"0x0804", 25, u"Chinese (China)", 936},
      {u"0x0404", 24, u"Chinese (Taiwan)", 950},
      {u"0x0c04", 26, u"Chinese (Hong Kong SAR)", 950},
      {u"0X0C04", 26, u"Chinese (Hong Kong SAR)", 950},
      {u"0x0001", 2, u"Arabic", 1256},
      {u"0x0004", 23, u"Chinese", 936},
      {u"0x0009", 33, u"English", 1252},
      {u"0x0409", 34, u"English (United States)", 1252},
      {u"0x0411", 66, u"Japanese", 932},
      {u"0x0412", 67, u"Korean", 949},
      {u"0x041E", 112, u"Thai", 874},
      {u"0x081A", 85, u"Serbian (Latin)", 1252},
      {u"0x043A", 72, u"Maltese", 1254},
      {u"0x043D", 120, u"Yiddish", 1252},
      {u"0x042A", 118, u"Vietnamese", 1258},
      // Not in the table: no fall-back to the primary language, no trimming, no prefix match.
      {u"0x0000", -1, u"", 0},
      {u"0x0", -1, u"", 0},
      {u"0x0C09 ", -1, u"", 0},
      {u"0x3009", -1, u"", 0},
      {u"0x08", -1, u"", 0},
      {u"", -1, u"", 0},
  };
  const TLanguages& t = LanguageTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.id));
    // A missing identifier gives index -1, an empty name and code page 0, as the last six cases
    // show.
    EXPECT_EQ(t.GetIndexById(c.id), c.index);
    EXPECT_EQ(t.GetNameById(c.id), c.name);
    EXPECT_EQ(t.GetCodepageById(c.id), c.codePage);
  }
}

TEST(LanguageTableTest, NamesAppendInTableOrder) {
  TStringList<> list;
  list.Add(u"(automatic)");
  // The call appends after the existing "(automatic)" entry, so table row i lands at list index i
  // + 1.
  LanguageTable().NameToStringLists(list);
  ASSERT_EQ(list.Count(), LanguageTable().GetCount() + 1);
  EXPECT_EQ(list[0], u"(automatic)");
  for (int i = 0; i < LanguageTable().GetCount(); ++i) EXPECT_EQ(list[i + 1], LanguageTable().GetItem(i).Name);
}

TEST(CharsetMapTest, EntriesAreWellFormedAndUnique) {
  const TStringList<>& map = CharsetMap();
  ASSERT_EQ(map.Count(), 150);
  std::set<String> names;
  for (int i = 0; i < map.Count(); ++i) {
    const String& entry = map[i];
    SCOPED_TRACE(ToUtf8(entry));
    const size_t bar = entry.find(u'|');
    ASSERT_NE(bar, String::npos);
    const String name = entry.substr(0, bar);
    const String value = entry.substr(bar + 1);
    // Names are lowercased before the set check, so "GBK" and "gbk" count as one name, matching
    // the case-insensitive lookup.
    EXPECT_TRUE(names.insert(LowerAscii(name)).second) << "duplicate name";
    ASSERT_FALSE(value.empty());
    for (char16_t c : value) ASSERT_TRUE(c >= u'0' && c <= u'9');
    EXPECT_EQ(CharsetMapLookup(name), value);
    // The value has already been checked to be digits only, so std::stoi converts all of it.
    const int cp = std::stoi(ToUtf8(value));
    // A code page must have a converter exactly when it is not listed in kNoConverter.
    EXPECT_EQ(IsCodePageSupported(cp), kNoConverter.count(cp) == 0) << cp;
  }
}

TEST(CharsetMapTest, Lookups) {
  struct Case {
    const char16_t* name;
    const char16_t* codePage;
  } cases[] = {
      {u"GBK", u"936"},
      {u"gbk", u"936"},
      {u"gBk", u"936"},
      {u"gb2312", u"936"},
      {u"iso-8859-8 visual", u"28598"},
      {u"shift_jis", u"932"},
      {u"shift-jis", u"932"},
      {u"x-sjis", u"932"},
      {u"latin1", u"1252"},
      {u"us-ascii", u"1252"},
      {u"iso-8859-1", u"28591"},
      {u"iso-8859-9", u"1254"},
      {u"iso-8859-11", u"874"},
      {u"iso-8859-8-i", u"38598"},
      {u"koi8-ru", u"21866"},
      {u"iso_646.irv:1991", u"1252"},
      {u"_iso-2022-jp$esc", u"50221"},
      {u"utf-8", u"65001"},
      {u"x-user-defined", u"50000"},
      {u"gb-2312", u""},
      {u"utf8", u""},
      {u"unicode", u""},
      {u"utf-16", u""},
      {u" gbk", u""},
      {u"gbk ", u""},
      {u"gb", u""},
      {u"", u""},
  };
  // Lookup ignores case but not spacing or spelling: " gbk", "gbk " and "gb" find nothing, and
  // neither do names absent from the map such as "utf8".
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    EXPECT_EQ(CharsetMapLookup(c.name), c.codePage);
  }
}

}  // namespace
}  // namespace qm
