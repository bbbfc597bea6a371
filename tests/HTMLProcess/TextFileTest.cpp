/*
 * Tests for reading and writing page text and its encodings. ReadTextFile picks the decoding from
 * a byte mark, then a given code page, then a charset declaration, then the system ANSI code page.
 * LoadTextFile shows read errors through the user host and returns an empty text. SaveTextFile
 * writes in the declared encoding, falls back to UTF-8 with a mark when that cannot hold the text,
 * and asks the host for another name when a write fails. The fixture puts a FakeHost in place for
 * each test and sets the system code page back to 1252 afterwards, because some tests change it.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "HTMLProcess/HTMLProcess.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Host.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Bytes from a literal, embedded zeros included.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}
template <size_t N>
std::u16string W(const char16_t (&s)[N]) {
  // N counts the literal's terminating zero, so N - 1 keeps exactly the written units, including
  // embedded zeros.
  return std::u16string(s, N - 1);
}

// FakeHost records every message and every file name it is asked about, and answers save-name
// questions from a queue. Once the queue is empty it returns nullopt, which the save tests treat
// as the user declining.
class FakeHost : public IUserHost {
 public:
  std::vector<String> errors;
  std::vector<String> asked;
  std::deque<std::optional<String>> answers;

  void ShowError(const String& message) override { errors.push_back(message); }
  std::optional<String> AskSaveFileName(const String& failedFile) override {
    asked.push_back(failedFile);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUserHost(&host); }
  // Resetting to 1252 keeps a code page changed by one test from leaking into the next.
  void TearDown() override {
    SetUserHost(nullptr);
    SetSystemAnsiCodePage(1252);
  }
  // Path gives the internal form handed to the code under test; Native gives the file system path
  // of the same file, for writing fixtures and checking results.
  String Path(const char16_t* name) const { return dir.internal() + name; }
  fs::path Native(const char16_t* name) const { return dir.path() / ToUtf8(name); }

  test::TempDir dir;
  FakeHost host;
};

// Meta builds a content-type meta tag declaring the charset; WMeta is the same tag as a String,
// used in expected decoded text.
std::string Meta(const std::string& charset) {
  return "<meta content=\"text/html; charset=" + charset + "\">";
}
String WMeta(const std::string& charset) { return FromUtf8(Meta(charset)); }

// A full UTF-8 mark decodes the rest as UTF-8, while a lone two-byte start reads as empty and the
// third mark byte is skipped whatever it is. FF FE means UTF-16 little-endian with an odd last
// byte dropped, and FE FF is not a mark. A given code page beats a declaration, "0" means the
// system default, and a declared charset with no converter gives an empty text.
TEST_F(TextFileTest, ReadTextFileDecodes) {
  struct Case {
    const char* what;
    std::string bytes;
    String codePage;
    String text;
  } cases[] = {
      {"UTF-8 mark", B("\xEF\xBB\xBF" "caf\xC3\xA9"), u"", u"café"},
      {"UTF-8 mark only in part", B("\xEF\xBB"), u"", u""},
      {"third byte of the mark is skipped unseen", B("\xEF\xBBXab"), u"", u"ab"},
      {"UTF-16 mark, odd byte dropped", B("\xFF\xFE" "A\0\x3A\x4E" "C"), u"", u"A\u4E3A"},
      {"big-endian mark is plain text", B("\xFE\xFF\0A"), u"", W(u"\u00FE\u00FF\0A")},
      {"one byte has no mark", B("\xEF"), u"", u"\u00EF"},
      {"declared upper case", B("<META CONTENT=\"text/html; CHARSET=GB2312\">\xC4\xE3\xBA\xC3"), u"",
       u"<META CONTENT=\"text/html; CHARSET=GB2312\">你好"},
      {"short quoted declaration", B("<meta charset=\"utf-8\">\xC3\xA9"), u"", u"<meta charset=\"utf-8\">é"},
      {"short declaration in single quotes", B("<meta charset='koi8-r'>\xF0\xD2"), u"", u"<meta charset='koi8-r'>Пр"},
      {"utf8 is not a known name", B("charset=utf8>\xC3\xA9"), u"", u"charset=utf8>Ã©"},
      {"declaration outside a meta tag", B("<p>charset=koi8-r\n</p>\xF0\xD2"), u"", u"<p>charset=koi8-r\n</p>Пр"},
      {"stateful declared encoding", B("charset=iso-2022-jp>\x1B$BF|K\\\x1B(B"), u"",
       u"charset=iso-2022-jp>日本"},
      {"declared code page stops at a zero byte", B("charset=gb2312>\xC4\xE3\0\xBA\xC3"), u"",
       u"charset=gb2312>你"},
      {"default code page keeps zero bytes", B("a\0\xE9"), u"", W(u"a\0é")},
      {"given code page wins over the declaration", B("charset=gb2312>\xCF\xF0"), u"1251",
       u"charset=gb2312>Пр"},
      {"given 0 is the default code page", B("charset=koi8-r>\xE9"), u"0", u"charset=koi8-r>é"},
      {"declared code page without converter", B("charset=x-user-defined>abc"), u"", u""},
  };
  // Every case overwrites the same file, and SCOPED_TRACE names the case in any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(Native(u"page.htm"), c.bytes);
    EXPECT_EQ(ReadTextFile(Path(u"page.htm"), c.codePage), c.text);
  }
}

// With system code page 1251, undeclared bytes decode as Cyrillic, but a declared windows-1252
// still wins over the system default.
TEST_F(TextFileTest, DefaultCodePageDecidesUndeclaredPages) {
  SetSystemAnsiCodePage(1251);
  test::WriteFile(Native(u"page.htm"), "<p>\xCF\xF0</p>");
  EXPECT_EQ(ReadTextFile(Path(u"page.htm"), u""), u"<p>Пр</p>");
  test::WriteFile(Native(u"page.htm"), Meta("windows-1252") + "\xE9");
  EXPECT_EQ(ReadTextFile(Path(u"page.htm"), u""), WMeta("windows-1252") + u"é");
}

// A missing file or a folder reads as empty and shows no error. A code page that is not a number,
// "12x", makes ReadTextFile throw, while LoadTextFile catches it, shows one error naming the
// value, and returns an empty text.
TEST_F(TextFileTest, MissingFilesAndReadErrors) {
  EXPECT_EQ(ReadTextFile(Path(u"none.htm"), u""), u"");
  EXPECT_EQ(ReadTextFile(dir.internal(), u""), u"");  // a folder is no file
  EXPECT_EQ(LoadTextFile(Path(u"none.htm"), u""), u"");
  EXPECT_TRUE(host.errors.empty());

  test::WriteFile(Native(u"page.htm"), "abc");
  EXPECT_THROW(ReadTextFile(Path(u"page.htm"), u"12x"), std::runtime_error);
  // Pages go through LoadTextFile: the error is shown and the page reads as empty.
  EXPECT_EQ(LoadTextFile(Path(u"page.htm"), u"12x"), u"");
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find(u"12x"), String::npos);
}

// The first "charset=" in any letter case is used, and its value is lowered. The value is taken
// after an optional quote, up to a quote, '>', tab, CR or LF, so spaces, ';', '/' and '<' are
// kept. A space before '=' means no match.
TEST_F(TextFileTest, GetCharset) {
  struct Case {
    const char16_t* text;
    const char16_t* name;
  } cases[] = {
      {u"<meta content=\"text/html; charset=GB2312\">", u"gb2312"},
      {u"<META CONTENT='text/html; CHARSET=Big5'>", u"big5"},
      {u"<meta charset=\"utf-8\">", u"utf-8"},
      {u"<meta charset='UTF-8'>", u"utf-8"},
      {u"<meta charset=\"\">", u""},
      {u"content=\"text/html; charset=ISO-8859-8 Visual\"", u"iso-8859-8 visual"},
      {u"charset=a;b/c d\te", u"a;b/c d"},
      {u"ChArSeT=X\r\n", u"x"},
      {u"x charset=koi8-r\ty CHARSET=utf-8", u"koi8-r"},
      {u"charset=koi8-r</p>", u"koi8-r</p"},
      {u"charset=", u""},
      {u"charset = utf-8", u""},
      {u"<html><body>no declaration</body></html>", u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(GetCharset(c.text), c.name);
  }
}

// The charset name found in the text maps to 1 for utf-8 and 2 for unicode, and to 0 for names not
// in the map, such as utf8 and utf-16. Other known names give the numbers listed.
TEST_F(TextFileTest, GetTextEncoding) {
  struct Case {
    std::string charset;
    int code;
  } cases[] = {
      {"utf-8", 1},   {"UTF-8", 1},    {"unicode", 2},         {"Unicode", 2},
      {"gb2312", 936}, {"koi8-r", 20866}, {"iso-8859-1", 28591}, {"x-user-defined", 50000},
      {"utf8", 0},    {"utf-16", 0},   {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(GetTextEncoding(WMeta(c.charset)), c.code);
  }
  EXPECT_EQ(GetTextEncoding(u"<p>nothing declared</p>"), 0);
}

// With a real code page, conversion stops at the first zero, so "ab" is all that comes back. Code
// page 0 converts every unit, zeros included. A code page with no converter gives an empty result
// either way.
TEST_F(TextFileTest, AnsiConversions) {
  EXPECT_EQ(AnsiToWide(B("ab\0\xE9"), 1252), u"ab");
  EXPECT_EQ(AnsiToWide(B("ab\0\xE9"), 0), W(u"ab\0é"));
  EXPECT_EQ(AnsiToWide("\xC4\xE3", 936), u"你");
  EXPECT_EQ(AnsiToWide("abc", 50000), u"");
  EXPECT_EQ(WideToAnsi(W(u"ab\0é"), 1251), "ab");
  EXPECT_EQ(WideToAnsi(W(u"ab\0é"), 0), B("ab\0\xE9"));
  EXPECT_EQ(WideToAnsi(u"abc", 50001), "");
  // Texts that need more than two bytes a character come back whole.
  struct Case {
    int codePage;
    const char16_t* unit;
  } cases[] = {{50220, u"x日"}, {65000, u"x日€"}, {65001, u"x日€"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::u16string text;
    for (int i = 0; i < 500; ++i) text += c.unit;
    const std::string bytes = WideToAnsi(text, c.codePage);
    // Repeating the unit 500 times makes sure the bytes really exceed twice the text length plus
    // one, so the round trip covers output beyond that size.
    EXPECT_GT(bytes.size(), 2 * text.size() + 1);
    EXPECT_EQ(AnsiToWide(bytes, c.codePage), text);
  }
}

// utf-8 is written with its mark, unicode as UTF-16 little-endian with its mark, and mapped names
// in their code page. Undeclared or unknown names use the system code page, here 1252. Whenever
// the chosen code page cannot hold every character, has no converter, or meets a zero character,
// UTF-8 with a mark is written instead.
TEST_F(TextFileTest, SaveTextFileWritesTheDeclaredEncoding) {
  struct Case {
    const char* what;
    String text;
    std::string bytes;
  } cases[] = {
      {"utf-8 gets its mark", WMeta("utf-8") + u"é日", "\xEF\xBB\xBF" + Meta("utf-8") + "\xC3\xA9\xE6\x97\xA5"},
      {"unicode is UTF-16 with its mark", u"charset=unicode>é",
       B("\xFF\xFE" "c\0h\0a\0r\0s\0e\0t\0=\0u\0n\0i\0c\0o\0d\0e\0>\0\xE9\0")},
      {"a code page from the map", WMeta("gb2312") + u"你好", Meta("gb2312") + "\xC4\xE3\xBA\xC3"},
      {"a stateful code page", WMeta("iso-2022-jp") + u"日本",
       Meta("iso-2022-jp") + "\x1B\x24\x42\x46\x7C\x4B\x5C\x1B\x28\x42"},
      {"nothing declared: default code page", u"<p>é</p>", "<p>\xE9</p>"},
      {"short quoted declaration", u"<meta charset=\"utf-8\">é", "\xEF\xBB\xBF<meta charset=\"utf-8\">\xC3\xA9"},
      {"unknown name: default code page", u"charset=utf8>é", "charset=utf8>\xE9"},
      // The chosen code page cannot hold the text: UTF-8 with its mark keeps every character.
      {"nothing declared, characters the default lacks", u"<p>你好</p>",
       "\xEF\xBB\xBF<p>\xE4\xBD\xA0\xE5\xA5\xBD</p>"},
      {"declared code page lacks characters", WMeta("iso-8859-1") + u"é你",
       "\xEF\xBB\xBF" + Meta("iso-8859-1") + "\xC3\xA9\xE4\xBD\xA0"},
      {"declared code page without converter", WMeta("x-user-defined") + u"a",
       "\xEF\xBB\xBF" + Meta("x-user-defined") + "a"},
      {"a zero character would end the text", W(u"charset=koi8-r>a\0b"), B("\xEF\xBB\xBF" "charset=koi8-r>a\0b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SaveTextFile(c.text, Path(u"out.htm")));
    EXPECT_EQ(test::ReadFile(Native(u"out.htm")), c.bytes);
    // What is written reads back as the same text.
    EXPECT_EQ(ReadTextFile(Path(u"out.htm"), u""), c.text);
  }
  // None of the fallbacks above shows an error to the user.
  EXPECT_TRUE(host.errors.empty());
}

// Pages that start with a UTF-8 or UTF-16 mark load and save back byte for byte, so the mark and
// the encoding survive a round trip.
TEST_F(TextFileTest, PagesWithMarksRoundTrip) {
  for (const std::string& bytes : {"\xEF\xBB\xBF" + Meta("utf-8") + "\xC3\xA9\xE6\x97\xA5",
                                   B("\xFF\xFE" "c\0h\0a\0r\0s\0e\0t\0=\0u\0n\0i\0c\0o\0d\0e\0>\0\xE5\x65")}) {
    test::WriteFile(Native(u"page.htm"), bytes);
    const String text = LoadTextFile(Path(u"page.htm"), u"");
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(SaveTextFile(text, Path(u"page.htm")));
    EXPECT_EQ(test::ReadFile(Native(u"page.htm")), bytes);
  }
}

// An empty text writes nothing, so an existing file keeps its content and no new file appears.
// SaveTextFile still reports success.
TEST_F(TextFileTest, WriteTextFileWithEmptyTextTouchesNothing) {
  test::WriteFile(Native(u"keep.htm"), "old");
  WriteTextFile(u"", Path(u"keep.htm"), 1);
  EXPECT_EQ(test::ReadFile(Native(u"keep.htm")), "old");
  WriteTextFile(u"", Path(u"new.htm"), 1);
  EXPECT_FALSE(fs::exists(Native(u"new.htm")));
  EXPECT_TRUE(SaveTextFile(u"", Path(u"new.htm")));
  EXPECT_FALSE(fs::exists(Native(u"new.htm")));
}

// The old file is fully replaced, not overwritten in place, so the longer old content leaves no
// tail. A path in a folder that does not exist throws.
TEST_F(TextFileTest, WriteTextFileReplacesAndReportsFailure) {
  test::WriteFile(Native(u"page.htm"), "a much longer old content");
  WriteTextFile(u"new", Path(u"page.htm"), 0);
  EXPECT_EQ(test::ReadFile(Native(u"page.htm")), "new");
  EXPECT_THROW(WriteTextFile(u"x", Path(u"no\\such\\page.htm"), 0), std::runtime_error);
}

// Each failed write shows an error and asks the host for a new name, passing the name that just
// failed. Here the first answer fails too, so two errors and two questions come before "other.htm"
// is written in code page 1252, with é as E9. When the host declines, the result is false after
// one error, and no folder is created.
TEST_F(TextFileTest, SaveTextFileAsksForAnotherNameUntilWrittenOrDeclined) {
  const String failed = Path(u"missing\\page.htm");
  const String failedToo = Path(u"gone\\page.htm");
  host.answers = {failedToo, Path(u"other.htm")};
  EXPECT_TRUE(SaveTextFile(u"text é", failed));
  EXPECT_EQ(test::ReadFile(Native(u"other.htm")), "text \xE9");
  ASSERT_EQ(host.errors.size(), 2u);
  EXPECT_NE(host.errors[0].find(u"missing"), String::npos);
  EXPECT_NE(host.errors[1].find(u"gone"), String::npos);
  EXPECT_EQ(host.asked, (std::vector<String>{failed, failedToo}));

  host.errors.clear();
  host.asked.clear();
  EXPECT_FALSE(SaveTextFile(u"text", failed));
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.asked, std::vector<String>{failed});
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

// Points the temporary folder at a folder of the test's own while it lives.
class ScopedTmpDir {
 public:
  // The previous TMPDIR, if any, is kept so the destructor can restore it or unset it again.
  explicit ScopedTmpDir(const fs::path& p) {
    const char* old = getenv("TMPDIR");
    if (old) old_ = old;
    setenv("TMPDIR", p.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

// An exclusive flock makes IsFileLocked true, and a missing file counts as not locked.
// LoadTextFile still decodes the locked page, honouring its koi8-r declaration, through a copy in
// TMPDIR that is removed afterwards.
TEST_F(TextFileTest, LockedFilesAreReadFromACopy) {
  test::TempDir tmp;
  test::WriteFile(Native(u"page.htm"), Meta("koi8-r") + "\xF0\xD2");
  EXPECT_FALSE(IsFileLocked(Path(u"page.htm")));
  EXPECT_FALSE(IsFileLocked(Path(u"none.htm")));

  int fd = ::open(Native(u"page.htm").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(IsFileLocked(Path(u"page.htm")));
  {
    ScopedTmpDir scoped(tmp.path());
    EXPECT_EQ(LoadTextFile(Path(u"page.htm"), u""), WMeta("koi8-r") + u"Пр");
  }
  ::close(fd);
  EXPECT_TRUE(host.errors.empty());
  // The copy is gone again.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// Each call creates a new, distinct, empty regular file directly in TMPDIR, with a name that
// begins "~wi".
TEST_F(TextFileTest, GetTempFileMakesNewEmptyFiles) {
  test::TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  const String a = GetTempFile();
  const String b = GetTempFile();
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  for (const String& f : {a, b}) {
    const fs::path p = ToNativePath(f);
    EXPECT_EQ(p.parent_path(), tmp.path());
    EXPECT_EQ(p.filename().string().substr(0, 3), "~wi");
    EXPECT_TRUE(fs::is_regular_file(p));
    EXPECT_EQ(fs::file_size(p), 0u);
  }
}

}  // namespace
}  // namespace qm
