// The language table (identifier, name, ANSI code page) and the charset-name map.
#include "LanguageProcess/LanguageProcess.h"

#include <stdexcept>
#include <unordered_map>

namespace qm {
namespace {

// One row per language: identifier, name and code page, separated by ';'.
constexpr const char16_t* kLanguageRows[] = {
    u"0x0436;Afrikaans;1252",
    u"0x041C;Albanian;1250",
    u"0x0001;Arabic;1256",
    u"0x0401;Arabic (Saudi Arabia);1256",
    u"0x0801;Arabic (Iraq);1256",
    u"0x0C01;Arabic (Egypt);1256",
    u"0x1001;Arabic (Libya);1256",
    u"0x1401;Arabic (Algeria);1256",
    u"0x1801;Arabic (Morocco);1256",
    u"0x1C01;Arabic (Tunisia);1256",
    u"0x2001;Arabic (Oman);1256",
    u"0x2401;Arabic (Yemen);1256",
    u"0x2801;Arabic (Syria);1256",
    u"0x2C01;Arabic (Jordan);1256",
    u"0x3001;Arabic (Lebanon);1256",
    u"0x3401;Arabic (Kuwait);1256",
    u"0x3801;Arabic (U.A.E.);1256",
    u"0x3C01;Arabic (Bahrain);1256",
    u"0x4001;Arabic (Qatar);1256",
    u"0x042D;Basque;1252",
    u"0x0402;Bulgarian;1251",
    u"0x0423;Belarusian;1251",
    u"0x0403;Catalan;1252",
    u"0x0004;Chinese;936",
    u"0x0404;Chinese (Taiwan);950",
    u"0x0804;Chinese (China);936",
    u"0x0C04;Chinese (Hong Kong SAR);950",
    u"0x1004;Chinese (Singapore);936",
    u"0x041A;Croatian;1250",
    u"0x0405;Czech;1250",
    u"0x0406;Danish;1252",
    u"0x0413;Dutch (Netherlands);1252",
    u"0x0813;Dutch (Belgium);1252",
    u"0x0009;English;1252",
    u"0x0409;English (United States);1252",
    u"0x0809;English (United Kingdom);1252",
    u"0x0C09;English (Australia);1252",
    u"0x1009;English (Canada);1252",
    u"0x1409;English (New Zealand);1252",
    u"0x1809;English (Ireland);1252",
    u"0x1C09;English (South Africa);1252",
    u"0x2009;English (Jamaica);1252",
    u"0x2809;English (Belize);1252",
    u"0x2C09;English (Trinidad);1252",
    u"0x0425;Estonian;1257",
    u"0x0438;Faeroese;1252",
    u"0x0429;Farsi;1256",
    u"0x040B;Finnish;1252",
    u"0x040C;French (France);1252",
    u"0x080C;French (Belgium);1252",
    u"0x0C0C;French (Canada);1252",
    u"0x100C;French (Switzerland);1252",
    u"0x140C;French (Luxembourg);1252",
    u"0x043C;Gaelic;1252",
    u"0x0407;German (Germany);1252",
    u"0x0807;German (Switzerland);1252",
    u"0x0C07;German (Austria);1252",
    u"0x1007;German (Luxembourg);1252",
    u"0x1407;German (Liechtenstein);1252",
    u"0x0408;Greek;1253",
    u"0x040D;Hebrew;1255",
    u"0x040E;Hungarian;1250",
    u"0x040F;Icelandic;1252",
    u"0x0421;Indonesian;1252",
    u"0x0410;Italian (Italy);1252",
    u"0x0810;Italian (Switzerland);1252",
    u"0x0411;Japanese;932",
    u"0x0412;Korean;949",
    u"0x0426;Latvian;1257",
    u"0x0427;Lithuanian;1257",
    u"0x042F;FYRO Macedonian;1251",
    u"0x043E;Malay (Malaysia);1252",
    u"0x043A;Maltese;1254",
    u"0x0450;Mongolian (Cyrillic);1251",
    u"0x0414;Norwegian (Bokmal);1252",
    u"0x0814;Norwegian (Nynorsk);1252",
    u"0x0415;Polish;1250",
    u"0x0416;Portuguese (Brazil);1252",
    u"0x0816;Portuguese (Portugal);1252",
    u"0x0417;Rhaeto-Romanic;1252",
    u"0x0418;Romanian;1250",
    u"0x0818;Romanian (Moldova);1250",
    u"0x0419;Russian;1251",
    u"0x0819;Russian (Moldova);1251",
    u"0x0C1A;Serbian (Cyrillic);1251",
    u"0x081A;Serbian (Latin);1252",
    u"0x041B;Slovak;1250",
    u"0x0424;Slovenian;1250",
    u"0x042E;Sorbian;1252",
    u"0x040A;Spanish (Traditional Sort);1252",
    u"0x080A;Spanish (Mexico);1252",
    u"0x0C0A;Spanish (International Sort);1252",
    u"0x100A;Spanish (Guatemala);1252",
    u"0x140A;Spanish (Costa Rica);1252",
    u"0x180A;Spanish (Panama);1252",
    u"0x1C0A;Spanish (Dominican Republic);1252",
    u"0x200A;Spanish (Venezuela);1252",
    u"0x240A;Spanish (Colombia);1252",
    u"0x280A;Spanish (Peru);1252",
    u"0x2C0A;Spanish (Argentina);1252",
    u"0x300A;Spanish (Ecuador);1252",
    u"0x340A;Spanish (Chile);1252",
    u"0x380A;Spanish (Uruguay);1252",
    u"0x3C0A;Spanish (Paraguay);1252",
    u"0x400A;Spanish (Bolivia);1252",
    u"0x440A;Spanish (El Salvador);1252",
    u"0x480A;Spanish (Honduras);1252",
    u"0x4C0A;Spanish (Nicaragua);1252",
    u"0x500A;Spanish (Puerto Rico);1252",
    u"0x0430;Sutu;1252",
    u"0x041D;Swedish;1252",
    u"0x081D;Swedish (Finland);1252",
    u"0x041E;Thai;874",
    u"0x0431;Tsonga;1252",
    u"0x0432;Tswana;1252",
    u"0x041F;Turkish;1254",
    u"0x0422;Ukrainian;1251",
    u"0x0420;Urdu;1256",
    u"0x042A;Vietnamese;1258",
    u"0x0434;Xhosa;1252",
    u"0x043D;Yiddish;1252",
    u"0x0435;Zulu;1252",
};

// Charset name and the Windows code page it stands for, separated by '|'.
constexpr const char16_t* kCharsetEntries[] = {
    u"ASMO-708|708",
    u"DOS-720|720",
    u"cp852|852",
    u"ibm852|852",
    u"DOS-862|862",
    u"cp866|866",
    u"ibm866|866",
    u"DOS-874|874",
    u"iso-8859-11|874",
    u"windows-874|874",
    u"csShiftJIS|932",
    u"csWindows31J|932",
    u"ms_Kanji|932",
    u"shift-jis|932",
    u"shift_jis|932",
    u"x-ms-cp932|932",
    u"x-sjis|932",
    u"chinese|936",
    u"CN-GB|936",
    u"csGB2312|936",
    u"csISO58GB231280|936",
    u"GB2312|936",
    u"GBK|936",
    u"GB_2312-80|936",
    u"iso-ir-58|936",
    u"csEUCKR|949",
    u"csKSC56011987|949",
    u"euc-kr|949",
    u"iso-ir-149|949",
    u"korean|949",
    u"KSC5601|949",
    u"KSC_5601|949",
    u"ks_c_5601|949",
    u"ks_c_5601-1987|949",
    u"ks_c_5601-1989|949",
    u"Big5|950",
    u"csbig5|950",
    u"x-x-big5|950",
    u"windows-1250|1250",
    u"x-cp1250|1250",
    u"windows-1251|1251",
    u"x-cp1251|1251",
    u"ANSI_X3.4-1968|1252",
    u"ANSI_X3.4-1986|1252",
    u"ascii|1252",
    u"cp367|1252",
    u"cp819|1252",
    u"csASCII|1252",
    u"csISOLatin1|1252",
    u"IBM367|1252",
    u"ibm819|1252",
    u"iso-ir-6|1252",
    u"ISO646-US|1252",
    u"ISO_646.irv:1991|1252",
    u"l1|1252",
    u"latin1|1252",
    u"us|1252",
    u"us-ascii|1252",
    u"windows-1252|1252",
    u"x-ansi|1252",
    u"windows-1253|1253",
    u"csISOLatin5|1254",
    u"iso-8859-9|1254",
    u"iso-ir-148|1254",
    u"ISO_8859-9|1254",
    u"ISO_8859-9:1989|1254",
    u"l5|1254",
    u"latin5|1254",
    u"Windows-1254|1254",
    u"logical|1255",
    u"windows-1255|1255",
    u"cp1256|1256",
    u"windows-1256|1256",
    u"windows-1257|1257",
    u"windows-1258|1258",
    u"csKOI8R|20866",
    u"koi|20866",
    u"koi8-r|20866",
    u"euc-jp|20932",
    u"koi8-ru|21866",
    u"iso-8859-1|28591",
    u"iso-ir-100|28591",
    u"iso8859-1|28591",
    u"iso_8859-1|28591",
    u"iso_8859-1:1987|28591",
    u"csISOLatin2|28592",
    u"iso-8859-2|28592",
    u"iso-ir-101|28592",
    u"iso8859-2|28592",
    u"iso_8859-2|28592",
    u"iso_8859-2:1987|28592",
    u"l2|28592",
    u"latin2|28592",
    u"iso-8859-3|28593",
    u"csISOLatin4|28594",
    u"iso-8859-4|28594",
    u"iso-ir-110|28594",
    u"iso-ir-111|28594",
    u"ISO_8859-4|28594",
    u"ISO_8859-4:1988|28594",
    u"l4|28594",
    u"latin4|28594",
    u"csISOLatinCyrillic|28595",
    u"cyrillic|28595",
    u"iso-8859-5|28595",
    u"iso-ir-144|28595",
    u"ISO_8859-5|28595",
    u"ISO_8859-5:1988|28595",
    u"arabic|28596",
    u"csISOLatinArabic|28596",
    u"ECMA-114|28596",
    u"iso-8859-6|28596",
    u"iso-ir-127|28596",
    u"ISO_8859-6|28596",
    u"ISO_8859-6:1987|28596",
    u"csISOLatinGreek|28597",
    u"ECMA-118|28597",
    u"ELOT_928|28597",
    u"greek|28597",
    u"greek8|28597",
    u"iso-8859-7|28597",
    u"iso-ir-126|28597",
    u"ISO_8859-7|28597",
    u"ISO_8859-7:1987|28597",
    u"csISOLatinHebrew|28598",
    u"hebrew|28598",
    u"iso-8859-8|28598",
    u"ISO-8859-8 Visual|28598",
    u"iso-ir-138|28598",
    u"ISO_8859-8|28598",
    u"ISO_8859-8:1988|28598",
    u"visual|28598",
    u"iso-8859-8-i|38598",
    u"x-user-defined|50000",
    u"_autodetect_all|50001",
    u"iso-2022-jp|50220",
    u"csISO2022JP|50221",
    u"_iso-2022-jp$ESC|50221",
    u"_iso-2022-jp$SIO|50222",
    u"csISO2022KR|50225",
    u"iso-2022-kr|50225",
    u"_autodetect|50932",
    u"_autodetect_kr|50949",
    u"csEUCPkdFmtJapanese|51932",
    u"Extended_UNIX_Code_Packed_Format_for_Japanese|51932",
    u"x-euc|51932",
    u"x-euc-jp|51932",
    u"hz-gb-2312|52936",
    u"csUnicode11UTF7|65000",
    u"utf-8|65001",
};

// Blanks and control characters at either end are not part of a field.
String TrimField(const String& s) {
  // Every character at or below the space code counts as blank, so tabs, line breaks and other
  // control characters are trimmed too; an all-blank field leaves b equal to e and yields an empty
  // string.
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

// Splits a kLanguageRows entry at ';' and trims each piece. For example, "0x0436;Afrikaans;1252"
// gives Id "0x0436", Name "Afrikaans" and CodePage 1252. Fields the row lacks leave the TLanguage
// members as default-constructed.
TLanguage ParseLanguageRow(const String& row) {
  std::vector<String> fields;
  size_t start = 0;
  // Splitting stops once three pieces are taken, so anything after a third ';' stays together in a
  // fourth field, which is ignored below. When no ';' is found, the loop body never runs.
  for (size_t p = row.find(u';'); p != String::npos && fields.size() < 3; p = row.find(u';', start)) {
    fields.push_back(row.substr(start, p - start));
    start = p + 1;
  }
  // The text after the last split point is always pushed, so even a row with no ';' yields one
  // field, taken as the Id.
  fields.push_back(row.substr(start));
  for (auto& f : fields) f = TrimField(f);
  TLanguage lang;
  if (fields.size() > 0) lang.Id = fields[0];
  if (fields.size() > 1) lang.Name = fields[1];
  // std::stoi reads the leading decimal digits of the trimmed field. It throws
  // std::invalid_argument when there are none and std::out_of_range when the number does not fit
  // an int; either would escape the TLanguages constructor.
  if (fields.size() > 2) lang.CodePage = std::stoi(ToUtf8(fields[2]));
  return lang;
}

// Holds the charset entries both as the raw "name|codepage" list and as a hash index for lookups
// by name. The two are filled together in the constructor, so they always describe the same
// entries.
struct CharsetMapData {
  TStringList<> list;
  std::unordered_map<String, String> byLowerName;  // lower-cased name -> code page text

  CharsetMapData() {
    // The list is filled through the same public function callers use, so CharsetMap() hands out
    // exactly what the index was built from.
    FillCharsetMap(list);
    for (const auto& line : list.Lines()) {
      // Every entry in kCharsetEntries holds one '|'. The name is the text before it and the code
      // page is the text after it.
      const size_t bar = line.Text.find(u'|');
      // Names are keyed lower-cased so a lookup in any ASCII letter case matches. If two names
      // ever became equal after lower-casing, emplace would keep the first and ignore the later
      // one.
      byLowerName.emplace(LowerAscii(line.Text.substr(0, bar)), line.Text.substr(bar + 1));
    }
  }
};

// The function-local static is built on first use, and C++ guarantees that initialisation runs
// once even with concurrent callers. Later calls share that same object.
const CharsetMapData& CharsetData() {
  static const CharsetMapData data;
  return data;
}

}  // namespace

// Rows are parsed in table order, so item indexes follow kLanguageRows and several ids can share
// one code page.
TLanguages::TLanguages() {
  for (const char16_t* row : kLanguageRows) rows_.push_back(ParseLanguageRow(row));
}

// The row count as an int, the range GetItem accepts and GetIndexById walks.
int TLanguages::GetCount() const { return int(rows_.size()); }

// An index outside 0 to GetCount()-1 throws std::out_of_range instead of reading past the rows.
const TLanguage& TLanguages::GetItem(int i) const {
  if (i < 0 || i >= GetCount())
    throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
  return rows_[size_t(i)];
}

// A linear scan that returns the index of the first row whose Id SameText matches; the result is
// -1 when no row matches.
int TLanguages::GetIndexById(const String& id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (SameText(rows_[size_t(i)].Id, id)) return i;
  return -1;
}

// An unknown id gives code page 0 rather than an error, so callers must treat 0 as "no language
// found".
int TLanguages::GetCodepageById(const String& id) const {
  const int i = GetIndexById(id);
  return i < 0 ? 0 : rows_[size_t(i)].CodePage;
}

// An unknown id gives an empty name.
String TLanguages::GetNameById(const String& id) const {
  const int i = GetIndexById(id);
  return i < 0 ? String() : rows_[size_t(i)].Name;
}

// Appends every language name in table order without clearing the list first, so names already in
// the list stay ahead of them.
void TLanguages::NameToStringLists(TStringList<>& list) const {
  for (const auto& row : rows_) list.Add(row.Name);
}

// One shared table, parsed on first use and reused by every later call.
const TLanguages& LanguageTable() {
  static const TLanguages table;
  return table;
}

// Adds the raw "name|codepage" entries in table order. The list is not cleared first, so calling
// this on a filled list repeats the entries.
void FillCharsetMap(TStringList<>& list) {
  for (const char16_t* entry : kCharsetEntries) list.Add(entry);
}

// The list built once inside CharsetData, not a fresh copy per call.
const TStringList<>& CharsetMap() { return CharsetData().list; }

// Returns the code page as decimal text, or an empty string for a name the map lacks. For example,
// "Shift_JIS" lower-cases to "shift_jis" and yields "932", and "UTF-8" yields "65001".
String CharsetMapLookup(const String& name) {
  const auto& index = CharsetData().byLowerName;
  // Lower-casing the query the same way as the keys makes the match ignore ASCII letter case.
  auto it = index.find(LowerAscii(name));
  return it == index.end() ? String() : it->second;
}

}  // namespace qm
