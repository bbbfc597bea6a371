// Link values and contents URLs turned into paths inside the decompiled folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ChmTo/ChmTo.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A converter for a help file help.chm in a folder of its own, with its work folder; the page
// the links are read from is html\a.htm.
struct Converter {
  TempDir root;
  TempDir docs;
  Tchm2word conv;
  String page;
  Converter() {
    conv.rootFolder = root.internal();
    conv.chmFile = docs.internal() + u"help.chm";
    page = conv.rootFolder + u"html\\a.htm";
  }
  std::string Resolve(const std::string& url) { return ToUtf8(conv.ProcessDecompiledUrl(FromUtf8(url), page)); }
  std::string Rewrite(const std::string& html) { return ToUtf8(conv.ProcessSCR(FromUtf8(html), page)); }
};

struct UrlCase {
  std::string url;
  std::string local;
};

class DecompiledUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DecompiledUrl, BecomesLocalForm) {
  Converter c;
  EXPECT_EQ(c.Resolve(GetParam().url), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DecompiledUrl,
    ::testing::Values(
        // Root-relative: relative to the page's folder.
        UrlCase{"/html/b.htm", "b.htm"}, UrlCase{"/images/x.gif", "../images/x.gif"},
        UrlCase{"\\html\\sub\\c.htm#top", "sub/c.htm#top"},
        // The help file's own protocol forms, in any letter case.
        UrlCase{"ms-its:help.chm::/html/b.htm", "b.htm"}, UrlCase{"mk:@MSITStore:HELP.CHM::/html/b.htm", "b.htm"},
        UrlCase{"MS-ITS:help.chm::/images/x.gif", "../images/x.gif"},
        // Another help file that is not there, also by an absolute reference.
        UrlCase{"ms-its:other.chm::/x.htm", ""}, UrlCase{"mk:@MSITStore:C:\\docs\\help.chm::/html/b.htm", ""},
        // Without "::" the protocol form is no help-file reference.
        UrlCase{"ms-its:help.chm", "ms-its:help.chm"},
        // Absolute paths keep their file name.
        UrlCase{"C:\\docs\\x.htm", "x.htm"}, UrlCase{"c:/docs/y.htm#a", "y.htm#a"},
        // ".." inside the root stays; leaving it keeps the file name.
        UrlCase{"../x.htm", "../x.htm"}, UrlCase{"../../x.htm", "x.htm"}, UrlCase{"..\\..\\y\\x.htm", "x.htm"},
        // A root-relative link climbing out of the root keeps its file name too.
        UrlCase{"/../../etc/passwd.htm", "passwd.htm"},
        // Trimmed; short, web, mail, anchors and queries as written.
        UrlCase{" \t b.htm \r\n", "b.htm"}, UrlCase{"/a", "/a"}, UrlCase{"#top", "#top"},
        UrlCase{"http://example.com/a/../b.htm", "http://example.com/a/../b.htm"},
        UrlCase{"mailto:me@example.com", "mailto:me@example.com"},
        UrlCase{"b%20c.htm?x=1#y", "b%20c.htm?x=1#y"}, UrlCase{"", ""}));

TEST(DecompiledUrl, ComparesWithTheFileTheUserChoseNotTheWorkingCopy) {
  Converter c;
  c.conv.chmFile = c.docs.internal() + u"~wi1234.tmp";
  c.conv.SourceChmFile = c.docs.internal() + u"Help.chm";
  EXPECT_EQ(c.Resolve("ms-its:help.chm::/html/b.htm"), "b.htm");
  EXPECT_EQ(c.Resolve("mk:@msitstore:~wi1234.tmp::/html/b.htm"), "");
}

TEST(DecompiledUrl, IsOutOfRootfolderAfterNormalising) {
  Converter c;
  const String r = c.conv.rootFolder;
  EXPECT_FALSE(c.conv.IsOutOfRootfolder(r + u"a\\..\\b.htm"));
  EXPECT_FALSE(c.conv.IsOutOfRootfolder(r + u"a/b%20c.htm"));
  EXPECT_FALSE(c.conv.IsOutOfRootfolder(r));
  EXPECT_TRUE(c.conv.IsOutOfRootfolder(r + u"..\\b.htm"));
  EXPECT_TRUE(c.conv.IsOutOfRootfolder(r + u"a\\..\\.."));
  EXPECT_TRUE(c.conv.IsOutOfRootfolder(u"\\etc\\passwd"));
  // Another letter case is another folder here.
  String upper = r;
  for (auto& ch : upper)
    if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
  EXPECT_TRUE(c.conv.IsOutOfRootfolder(upper + u"b.htm"));
}

// Links into another help file: it is decompiled once into a sub-folder named after it.
TEST(DecompiledUrl, OtherHelpFileIsDecompiledOnceBesideThePages) {
  Converter c;
  fs::copy_file(test::FixtureChm("collect-other"), c.docs.path() / "other.chm");
  c.conv.SourceChmFile = c.conv.chmFile;
  c.conv.chmFile = c.root.internal() + u"copy.tmp";  // where the job's copy would lie

  EXPECT_EQ(c.Resolve("ms-its:other.chm::/other.htm"), "../other.chm/other.htm");
  const fs::path extracted = c.root.path() / "other.chm" / "other.htm";
  ASSERT_TRUE(fs::exists(extracted));
  fs::remove(extracted);
  EXPECT_EQ(c.Resolve("mk:@MSITStore:other.chm::/other.htm#x"), "../other.chm/other.htm#x");
  EXPECT_FALSE(fs::exists(extracted)) << "decompiled a second time";
}

TEST(DecompiledUrl, HelpFilesOutsideTheHelpFilesFolderAreNotOpened) {
  TempDir top;
  Tchm2word conv;
  TempDir root;
  conv.rootFolder = root.internal();
  fs::create_directories(top.path() / "docs");
  conv.chmFile = top.internal() + u"docs\\help.chm";
  fs::copy_file(test::FixtureChm("collect-other"), top.path() / "secret.chm");
  EXPECT_EQ(ToUtf8(conv.ProcessDecompiledUrl(u"ms-its:../secret.chm::/other.htm", conv.rootFolder)), "");
  EXPECT_FALSE(fs::exists(root.path() / "secret.chm"));
}

struct ScrCase {
  std::string html;
  std::string rewritten;
};

class RewritePage : public ::testing::TestWithParam<ScrCase> {};

TEST_P(RewritePage, ChangesOnlyUrlAttributeValues) {
  Converter c;
  EXPECT_EQ(c.Rewrite(GetParam().html), GetParam().rewritten);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RewritePage,
    ::testing::Values(
        ScrCase{"<a href=\"/html/b.htm\">x</a>", "<a href=\"b.htm\">x</a>"},
        ScrCase{"<IMG SRC='/images/x.gif' ALT=\"/html/b.htm\">", "<IMG SRC='../images/x.gif' ALT=\"/html/b.htm\">"},
        ScrCase{"<body background=/images/bg.gif bgcolor=white>", "<body background=../images/bg.gif bgcolor=white>"},
        ScrCase{"<a href=\" b.htm \">", "<a href=\"b.htm\">"},
        ScrCase{"<frame\tsrc=\"ms-its:help.chm::/html/c.htm\"\n>", "<frame\tsrc=\"c.htm\"\n>"},
        // Several links in one tag and over several tags.
        ScrCase{"<a href='/x/1.htm' href=\"/html/2.htm\"><a href=/3.htm>",
                "<a href='../x/1.htm' href=\"2.htm\"><a href=../3.htm>"},
        // Whitespace around "=", a line break too, as browsers read it.
        ScrCase{"<a href = \"/html/b.htm\">", "<a href = \"b.htm\">"},
        ScrCase{"<a href=\n  '/html/b.htm' title=x>", "<a href=\n  'b.htm' title=x>"},
        ScrCase{"<img alt= src=/html/b.htm>", "<img alt= src=/html/b.htm>"},
        // Text outside tags is left alone.
        ScrCase{"<p>href=\"/html/b.htm\" & a > b</p>", "<p>href=\"/html/b.htm\" & a > b</p>"},
        // "<" inside a value keeps every character; ">" ends the value and the tag.
        ScrCase{"<a href=\"/html/b<c.htm\">", "<a href=\"/html/b<c.htm\">"},
        ScrCase{"<a href=\"/html/b>c.htm\">", "<a href=\"b>c.htm\">"},
        // Comments are scanned like any text.
        ScrCase{"<!-- <a href=\"/html/b.htm\"> -->", "<!-- <a href=\"b.htm\"> -->"},
        // A value cut off by the end of the text stays as written.
        ScrCase{"<a href=\"/html/b.htm", "<a href=\"/html/b.htm"}, ScrCase{"<a href=/html/b.htm", "<a href=/html/b.htm"},
        ScrCase{"", ""}));

TEST(ContentsUrls, BecomeRootRelativeBackslashPaths) {
  Converter c;
  struct {
    const char16_t* url;
    int status;
    const char16_t* url2;
    int status2;
  } cases[] = {
      {u"html/b.htm", 0, u"html\\b.htm", 0},
      {u"/html/b.htm", 0, u"html\\b.htm", 0},
      {u"ms-its:help.chm::/html/b.htm#part", 0, u"html\\b.htm#part", 0},
      {u"HTTP://example.com/a", 0, u"HTTP://example.com/a", 3},
      {u"https://example.com/a", 0, u"https:\\\\example.com\\a", 0},
      {u"../../x.htm", 0, u"x.htm", 0},
      {u"a/b.htm", 2, u"a/b.htm", 2},
  };
  for (const auto& k : cases) {
    auto e = std::make_unique<TTitleList>();
    e->Url = k.url;
    e->Status = k.status;
    c.conv.List.Add(std::move(e));
  }
  c.conv.ProcessTocLink();
  for (int i = 0; i < c.conv.List.Count(); ++i) {
    EXPECT_EQ(ToUtf8(c.conv.List.Items(i)->Url), ToUtf8(cases[i].url2)) << ToUtf8(cases[i].url);
    EXPECT_EQ(c.conv.List.Items(i)->Status, cases[i].status2) << ToUtf8(cases[i].url);
  }
}

}  // namespace
}  // namespace qm
