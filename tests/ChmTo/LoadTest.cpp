// The project loader: system information, contents and index readers, extraction and the
// search for the contents and index files.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChmTo/ChmTo.h"
#include "LanguageProcess/LanguageProcess.h"
#include "platform/Files.h"
#include "platform/Host.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qm::String;
using qm::Tchm;
using qm::test::ReadFile;
using qm::test::TempDir;
using qm::test::WriteFile;

namespace {

// Two bytes of v, low byte first. For example, 0x0409 gives 0x09 then 0x04. Bits above 0xFFFF are
// dropped.
std::string Le16(int v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }

// One system record: code, length, data. length < 0 means the data's own length.
std::string Rec(int code, const std::string& data, int length = -1) {
  // The header is a two-byte code and then a two-byte length, followed by the data. An explicit
  // length can disagree with the data: Rec(2, "", 0) is just the four bytes 02 00 00 00, the
  // record the length-0 case uses.
  return Le16(code) + Le16(length < 0 ? int(data.size()) : length) + data;
}

// The explicit length 22 keeps the literal's zero byte inside the data. The record's data starts
// with "HHA", and the decoy case shows that an "HHA" not carried by a code 9 record is passed
// over.
std::string VersionRecord() { return Rec(9, std::string("HHA Version 4.74.8702\0", 22)); }
// The data is 36 bytes: the two-byte language id and then 34 zero bytes. The loader reports the id
// as text such as "0x0409".
std::string LanguageRecord(int lcid) { return Rec(4, Le16(lcid) + std::string(34, '\0')); }
// Each text record ends in a zero byte, so an empty text still has length 1.
std::string TextRecord(int code, const std::string& text) { return Rec(code, text + '\0'); }

std::string Records(int lcid, const std::string& topic, const std::string& title) {
  // The records after the version record come in this order: language, then code 2, whose text the
  // tests expect in DefaultPage, then code 3, expected in Title, then code 5. The language record
  // comes first, so its code page is known when the title bytes are decoded.
  return VersionRecord() + LanguageRecord(lcid) + TextRecord(2, topic) + TextRecord(3, title) + TextRecord(5, "main");
}

// LoadFromCHM takes paths in this form, and chmFile is compared against the same form.
String Internal(const fs::path& p) { return qm::FromNativePath(p); }

// The values ExpectEntries compares for one contents entry, field by field.
struct Entry {
  const char16_t* topic;
  int level;
  const char16_t* url;
  int status;
};

// The count is an ASSERT so that a short list stops the test before want is indexed out of range.
void ExpectEntries(const Tchm& chm, const std::vector<Entry>& want) {
  ASSERT_EQ(chm.List.Count(), int(want.size()));
  for (int i = 0; i < chm.List.Count(); ++i) {
    const qm::TTitleList* e = chm.List.Items(i);
    SCOPED_TRACE(qm::ToUtf8(want[size_t(i)].topic));
    EXPECT_EQ(e->Topic, want[size_t(i)].topic);
    EXPECT_EQ(e->Level, want[size_t(i)].level);
    EXPECT_EQ(e->Url, want[size_t(i)].url);
    EXPECT_EQ(e->Status, want[size_t(i)].status);
    // Index must equal the position, and ContextNumber must be 1000 plus the position; entry 2,
    // for example, carries "1002".
    EXPECT_EQ(e->Index, i);
    EXPECT_EQ(e->ContextNumber, qm::FromUtf8(std::to_string(1000 + i)));
  }
}

// Keeps each error the code under test reports through the host, and answers every save dialog
// with no name.
class RecordingHost : public qm::IUserHost {
 public:
  std::vector<String> errors;
  void ShowError(const String& m) override { errors.push_back(m); }
  std::optional<String> AskSaveFileName(const String&) override { return std::nullopt; }
};

}  // namespace

// ---- System information --------------------------------------------------------------------

TEST(LoadFromCHM, ReadsTheRecordsAfterTheVersionRecord) {
  // The unknown-language case relies on 0x7777 having no entry in the table, which gives code page
  // 0.
  ASSERT_EQ(qm::LanguageTable().GetCodepageById(u"0x7777"), 0);
  // 1 << 20 is 1048576. The records begin 5 bytes before that offset, so the version header fills
  // offsets 1048571 to 1048574 and the first 'H' of "HHA" is the piece's last byte.
  const std::string edge(size_t(1) << 20, 'x');  // the scan reads the file in pieces this size
  const struct Case {
    const char* what;
    std::string bytes;
    String langId;
    int codePage;
    String topic, title;
  } cases[] = {
      {"plain", "junk" + Records(0x0409, "start.htm", "My Help") + "tail", u"0x0409", 1252, u"start.htm", u"My Help"},
      {"an HHA without code 9 before it is passed over",
       Rec(8, "HHA decoy") + "HHA" + Records(0x0407, "real.htm", "Real"), u"0x0407", 1252, u"real.htm", u"Real"},
      {"unknown language: the default code page", Records(0x7777, "t.htm", "\xE9t\xE9"), u"0x7777", 0, u"t.htm",
       u"\u00E9t\u00E9"},
      {"Chinese", Records(0x0804, "a.htm", "\xD6\xD0\xCE\xC4"), u"0x0804", 936, u"a.htm", u"\u4E2D\u6587"},
      {"a title of its zero byte only", Records(0x0409, "t.htm", ""), u"0x0409", 1252, u"t.htm", u""},
      {"length 0 is empty text and nothing to step over",
       VersionRecord() + LanguageRecord(0x0409) + Rec(2, "", 0) + TextRecord(3, "After"), u"0x0409", 1252, u"",
       u"After"},
      {"a record across the scan's piece boundary", edge.substr(0, edge.size() - 5) + Records(0x0409, "e.htm", "Edge"),
       u"0x0409", 1252, u"e.htm", u"Edge"},
  };
  // Every case rewrites the same file and loads it into a fresh Tchm, so no state carries over
  // from one case to the next.
  TempDir t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path p = t.path() / "sys.chm";
    WriteFile(p, c.bytes);
    Tchm chm;
    chm.LoadFromCHM(Internal(p));
    EXPECT_EQ(chm.LangID, c.langId);
    EXPECT_EQ(chm.CodePage, c.codePage);
    // In every case the loader sets CodePage and rCodePage to the same value.
    EXPECT_EQ(chm.rCodePage, c.codePage);
    EXPECT_EQ(chm.DefaultPage, c.topic);
    EXPECT_EQ(chm.Title, c.title);
    EXPECT_EQ(chm.chmFile, Internal(p));
  }
}

TEST(LoadFromCHM, KeepsTheRawTitleBytesOfAChineseHelpFile) {
  Tchm chm;
  // The fixture's title is decoded into Unicode through code page 936, while rTitle keeps the
  // undecoded bytes.
  chm.LoadFromCHM(Internal(qm::test::FixtureChm("load-chinese")));
  EXPECT_EQ(chm.LangID, u"0x0804");
  EXPECT_EQ(chm.CodePage, 936);
  EXPECT_EQ(chm.Title, u"\u4E2D\u6587\u5E2E\u52A9");
  // The stored bytes are the project's own (GB2312) title line.
  const std::string hhp = ReadFile(qm::test::FixtureSource("load-chinese") / "load-chinese.hhp");
  // The 6 skips "Title=". The expected raw title is everything from there up to the next newline.
  const size_t at = hhp.find("Title=") + 6;
  EXPECT_EQ(chm.rTitle, hhp.substr(at, hhp.find('\n', at) - at));
  EXPECT_EQ(chm.rDefaultPage, "index.htm");
}

TEST(LoadFromCHM, TruncatedRecordsGiveAClearErrorAndChangeNothing) {
  TempDir t;
  const std::string lead = "abc";
  const std::string whole = lead + Records(0x0409, "start.htm", "Title");
  // Only the title's zero byte and the code 5 record lie past titleEnd. A cut at exactly titleEnd,
  // with no zero byte left, must still load "Title".
  const size_t titleEnd = whole.find("Title") + 5;  // the last byte that is read
  // The cuts start right after the "HHA" marker and go up to one byte short of the whole file.
  for (size_t cut = whole.find("HHA") + 3; cut < whole.size(); ++cut) {
    const fs::path p = t.path() / "cut.chm";
    WriteFile(p, whole.substr(0, cut));
    Tchm chm;
    chm.Title = u"before";
    if (cut < titleEnd) {
      try {
        chm.LoadFromCHM(Internal(p));
        ADD_FAILURE() << "no error when cut at " << cut;
      } catch (const std::runtime_error& e) {
        // The error message must contain the file's path.
        EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
      }
      // A failed load changes neither Title nor chmFile, so no field may be assigned before the
      // whole read has succeeded.
      EXPECT_EQ(chm.Title, u"before");
      EXPECT_TRUE(chm.chmFile.empty());
    } else {
      chm.LoadFromCHM(Internal(p));
      EXPECT_EQ(chm.Title, u"Title") << cut;
    }
  }
}

TEST(LoadFromCHM, WithoutRecordsOnlyTheFileIsSetAndAMissingFileFails) {
  TempDir t;
  // The text contains "HHA" but no version record follows it, so it counts as having no records.
  WriteFile(t.path() / "none.chm", "no system records here, HHA or not");
  Tchm chm;
  chm.Title = u"kept";
  chm.CodePage = 1250;
  chm.LoadFromCHM(Internal(t.path() / "none.chm"));
  // With no records, the fields already set stay as they were and LangID stays empty; only chmFile
  // is assigned.
  EXPECT_EQ(chm.Title, u"kept");
  EXPECT_EQ(chm.CodePage, 1250);
  EXPECT_TRUE(chm.LangID.empty());
  EXPECT_EQ(chm.chmFile, Internal(t.path() / "none.chm"));

  Tchm missing;
  // A missing file throws and leaves chmFile empty.
  EXPECT_THROW(missing.LoadFromCHM(Internal(t.path() / "missing.chm")), std::runtime_error);
  EXPECT_TRUE(missing.chmFile.empty());
}

// ---- Contents and index -------------------------------------------------------------------

TEST(LoadContents, FollowsTheTokensAndParamRules) {
  TempDir t;
  // What the expected list shows about this file. The site-properties object makes no entry.
  // "Before" precedes any UL and gets level -1. UL and ul open the same way, but "<UL >" does not
  // raise the level. Entries named "---" or with no Name are dropped, as is the LI with an
  // attribute. Names that appear in capitals are read. Of two Name/Local pairs, only the first is
  // kept. Single-quoted values are ignored. Neither "No close" nor "Never finished" appears.
  WriteFile(t.path() / "c.hhc", R"(<HTML><BODY>
<OBJECT type="text/site properties"><param name="Window Styles" value="0x800025"></OBJECT>
<LI><OBJECT type="text/sitemap"><param name="Name" value="Before"><param name="Local" value="before.htm"></OBJECT>
<UL>
<LI><OBJECT type="text/sitemap"><param name="Name" value="First &amp; best"><param name="Local" value="a%20b.htm"><param name="ImageNumber" value="5"><param name="ImageNumber" value="7"></OBJECT>
<ul>
<li><OBJECT><param name="Name" value="---"><param name="Local" value="sep.htm"></OBJECT>
<li><OBJECT><param name="Local" value="noname.htm"></OBJECT>
<li><OBJECT><PARAM NAME="NAME" VALUE="Caps%20Name"><PARAM NAME="LOCAL" VALUE="Dir/Caps%20Page.HTM#Top"></OBJECT>
<LI><OBJECT><param name="Name" value="Pair one"><param name="Local" value="one.htm"><param name="Name" value="Pair two"><param name="Local" value="two.htm"></OBJECT>
<LI class="x"><OBJECT><param name="Name" value="Swallowed"><param name="Local" value="swallowed.htm"></OBJECT>
<LI><OBJECT><param name="Name" value="Book"></OBJECT>
<LI><OBJECT><param name='Name' value='Quoted'><param name="Name" value="Single"><param name="Local" value='single.htm'></OBJECT>
<UL ><LI><OBJECT><param name="Name" value="Under a spaced UL"><param name="Local" value="spaced.htm"><param name="ImageNumber" value="x2"></OBJECT>
</ul>
<LI><OBJECT><param name="Name" value="Empty local"><param name="Local" value=""><param name="Local" value="second.htm"></OBJECT>
<LI><OBJECT><param name="Name" value="Back at one"><param name="Local" value="back.htm"></OBJECT>
<LI><OBJECT><param name="Name" value="No close"
</UL>
<LI><OBJECT><param name="Name" value="Never finished"><param name="Local" value="end.htm"></OBJECT>)");
  Tchm chm;
  // This is the code page LoadFromCHM sets for language 0x0409.
  chm.CodePage = 1252;
  chm.LoadContents(Internal(t.path() / "c.hhc"));
  // &amp; and %20 are decoded in Url, but %20 stays as written in a Topic that came from a
  // capitalised NAME param. An entry with no usable Local, including a first Local that is empty,
  // gets status 2 and an empty Url.
  ExpectEntries(chm, {{u"Before", -1, u"before.htm", 0},
                      {u"First & best", 0, u"a b.htm", 0},
                      {u"Caps%20Name", 1, u"Dir/Caps Page.HTM#Top", 0},
                      {u"Pair one", 1, u"one.htm", 0},
                      {u"Book", 1, u"", 2},
                      {u"Single", 1, u"", 2},
                      {u"Under a spaced UL", 1, u"spaced.htm", 0},
                      {u"Empty local", 0, u"", 2},
                      {u"Back at one", 0, u"back.htm", 0}});
  // Of several ImageNumber params, the last one counts: 5 and then 7 gives 7.
  EXPECT_EQ(chm.List.Items(1)->Icon, 7);  // the last ImageNumber
  EXPECT_EQ(chm.List.Items(6)->Icon, 0);  // not a number: 0, and reading goes on
}

TEST(LoadIndex, AttachesKeywordPathsToEveryEntryOfThePage) {
  TempDir t;
  Tchm chm;
  // The pages that index keywords are matched against. Their Url values differ in case, in a
  // leading "./" and in spaces.
  for (const char16_t* url : {u"HTML/intro.htm", u"./html/intro.htm", u"a b.htm", u"dup.htm", u"DUP.htm", u"",
                              u"c.htm", u"d.htm"}) {
    auto e = std::make_unique<qm::TTitleList>();
    e->Url = url;
    chm.List.Add(std::move(e));
  }
  WriteFile(t.path() / "k.hhk", R"(<UL>
<LI><OBJECT><param name="Name" value="intro"><param name="Local" value="html/Intro.htm"></OBJECT>
<LI><OBJECT><param name="Name" value="x/y"></OBJECT>
<UL>
<LI><OBJECT><param name="Name" value="a"></OBJECT>
<UL>
<LI><OBJECT><param name="Name" value="b"><param name="Local" value="dup.htm"><param name="Local" value="a%20b.htm"></OBJECT>
</UL>
</UL>
<LI><OBJECT><param name="Local" value="first.htm"><param name="Name" value="dup.htm"><param name="Local" value="missing.htm"></OBJECT>
<LI><OBJECT><param name="Name" value="p"></OBJECT>
<UL>
<UL>
<LI><OBJECT><param name="Name" value="c"><param name="Local" value="c.htm"></OBJECT>
</UL>
<LI><OBJECT><param name="Name" value="d"><param name="Local" value="d.htm"></OBJECT>
</UL>
<LI><OBJECT><param name="Name" value="after"><param name="Local" value="a b.htm"></OBJECT>
</UL>)");
  chm.CodePage = 1252;
  chm.LoadIndex(Internal(t.path() / "k.hhk"));
  // When one entry receives several keywords, they are joined with this separator.
  const String sep = u"`\\";
  // Matching ignores letter case, so "html/Intro.htm" reaches entry 0. It does not strip "./", so
  // entry 1 gets nothing. A slash inside a name is doubled, as in "x//y", and nested names are
  // joined by "/". A Local of "a%20b.htm" is decoded to match "a b.htm". Both dup.htm and DUP.htm
  // receive the keyword. The keyword whose Locals name no listed page attaches nothing. The level
  // skipped under "p" adds no segment to "p/c".
  const std::vector<String> want = {u"intro", u"", u"x//y/a/b" + sep + u"after", u"x//y/a/b", u"x//y/a/b", u"",
                                    u"p/c", u"d"};
  for (int i = 0; i < chm.List.Count(); ++i) EXPECT_EQ(chm.List.Items(i)->Keywords, want[size_t(i)]) << i;
  // Counts each keyword once for every entry it reaches: 1 + 2 + 1 + 1 + 1 + 1 = 7.
  EXPECT_EQ(chm.AttachedKeywords, 7);
}

// ---- Extraction and the sitemap search ----------------------------------------------------

TEST(Decompile, ExtractsAndReadsTheContentsAndIndexNamedAfterTheHelpFile) {
  TempDir t;
  Tchm chm;
  chm.LoadFromCHM(Internal(qm::test::FixtureChm("load-nested")));
  EXPECT_EQ(chm.Title, u"Nested & Indexed");
  EXPECT_EQ(chm.DefaultPage, u"html/Intro.htm");
  // The work folder is written with backslashes and ends in one, since the code under test appends
  // names to it directly.
  chm.rootFolder = t.internal() + u"work\\";
  chm.decompile();

  // FileName is the help file's name without its folder or extension.
  EXPECT_EQ(chm.FileName, u"load-nested");
  // aaa.hhc comes first in the folder, but the file named after the help file wins.
  EXPECT_EQ(chm.hhcFile, chm.rootFolder + u"load-nested.hhc");
  EXPECT_EQ(chm.hhkFile, chm.rootFolder + u"load-nested.hhk");
  EXPECT_TRUE(qm::FileExists(chm.rootFolder + u"html\\setup\\step one.htm"));
  // The working copy made during extraction is gone once extraction finishes.
  EXPECT_FALSE(qm::FileExists(chm.rootFolder + u"_$$.chm"));

  ExpectEntries(chm, {{u"Introduction", 0, u"html/Intro.htm", 0},
                      {u"Setting up & running", 0, u"", 2},
                      {u"Step one", 1, u"html/setup/step one.htm", 0},
                      {u"Options", 1, u"html/setup.htm#options", 0},
                      {u"Reference", 0, u"html/ref.htm", 0}});
  EXPECT_EQ(chm.List.Items(0)->Icon, 11);
  const String sep = u"`\\";
  EXPECT_EQ(chm.List.Items(0)->Keywords, u"intro" + sep + u"in//out");
  EXPECT_EQ(chm.List.Items(2)->Keywords, u"setup" + sep + u"setup/first step");
  EXPECT_EQ(chm.List.Items(4)->Keywords, u"in//out");
  // Entries 0 and 2 get two keywords each and entry 4 gets one, which makes 5.
  EXPECT_EQ(chm.AttachedKeywords, 5);
}

TEST(Decompile, FindsAContentsFileOfAnotherNameAndDoesWithoutAnIndex) {
  TempDir t;
  // A help file named with spaces and a non-ASCII letter.
  const fs::path chmPath = t.path() / "my h\xC3\xABlp file.chm";
  fs::copy_file(qm::test::FixtureChm("load-toc"), chmPath);
  Tchm chm;
  chm.LoadFromCHM(Internal(chmPath));
  chm.rootFolder = t.internal() + u"w\\";
  chm.decompile();
  EXPECT_EQ(chm.FileName, u"my h\u00EBlp file");
  // With no file named after the help file, the first .hhc found by extension is taken. A missing
  // .hhk leaves hhkFile empty and attaches no keywords.
  EXPECT_EQ(chm.hhcFile, chm.rootFolder + u"toc.hhc");
  EXPECT_TRUE(chm.hhkFile.empty());
  ExpectEntries(chm, {{u"Start", 0, u"pages/start.htm", 0}, {u"More", 1, u"pages/more.htm", 0}});
  EXPECT_EQ(chm.AttachedKeywords, 0);
}

TEST(Decompile, AFolderThatCannotBeMadeIsReportedAndLeavesTheContentsEmpty) {
  TempDir t;
  // A plain file, so no folder can be created below it.
  WriteFile(t.path() / "plain-file", "x");
  RecordingHost host;
  // The failure is reported through the host rather than thrown. The host is detached afterwards
  // because it lives only as long as this test.
  qm::SetUserHost(&host);
  Tchm chm;
  chm.chmFile = Internal(qm::test::FixtureChm("load-toc"));
  chm.rootFolder = t.internal() + u"plain-file\\root\\";
  chm.decompile();
  qm::SetUserHost(nullptr);
  // There must be exactly one message, and it must name the folder.
  EXPECT_EQ(host.errors, std::vector<String>{u"Cannot create " + chm.rootFolder});
  EXPECT_EQ(chm.List.Count(), 0);
  EXPECT_TRUE(chm.hhcFile.empty());
}

TEST(Decompile, ADamagedHelpFileFailsNamingItAndLeavesNoWorkingCopy) {
  TempDir t;
  const std::string whole = ReadFile(qm::test::FixtureChm("load-nested"));
  const fs::path bad = t.path() / "bad.chm";
  // Half of a valid help file, so extraction must fail partway.
  WriteFile(bad, whole.substr(0, whole.size() / 2));
  Tchm chm;
  chm.chmFile = Internal(bad);
  chm.rootFolder = t.internal() + u"root\\";
  try {
    chm.decompile();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
  }
  // Even when extraction fails, no working copy is left in the work folder.
  EXPECT_FALSE(qm::FileExists(chm.rootFolder + u"_$$.chm"));
}

TEST(FindFileByExt, TakesTheFirstNameInTheHelpSystemsOrder) {
  TempDir t;
  // Upper-case order puts letters before "_"; folders and longer extensions do not count.
  for (const char* f : {"_first.hhc", "c.hhc", "b.HHC", "a.hhc.bak", "a.hhcx"}) WriteFile(t.path() / f, "x");
  // A folder with a matching name is passed over.
  fs::create_directory(t.path() / "a.hhc");
  EXPECT_EQ(qm::FindFileByExt(t.internal(), u"hhc"), t.internal() + u"b.HHC");
  // If no file matches, or the folder does not exist, the result is an empty string. Otherwise it
  // is the folder followed by the name.
  EXPECT_EQ(qm::FindFileByExt(t.internal(), u"hhk"), u"");
  EXPECT_EQ(qm::FindFileByExt(t.internal() + u"missing\\", u"hhc"), u"");
}
