// The final page rewrite: links to bookmarks, prefixed anchors, hints, section files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ChmTo/Analysis.h"
#include "ChmTo/ChmTo.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TTitleList* AddEntry(Tchm2word& conv, int level, int status, const String& url) {
  auto e = std::make_unique<TTitleList>();
  e->Level = level;
  e->Status = status;
  e->Url = url;
  return conv.List.Add(std::move(e));
}

// Replaces every "{n}" by the bookmark of entry n and every "{#n}" by its chapter number.
std::string Expand(const Tchm2word& conv, std::string s) {
  for (int i = 0; i < conv.List.Count(); ++i) {
    for (auto [key, value] : {std::pair{"{" + std::to_string(i) + "}", conv.List.Items(i)->Bookmark},
                              std::pair{"{#" + std::to_string(i) + "}", conv.List.Items(i)->ChapterNumber}}) {
      for (size_t p; (p = s.find(key)) != std::string::npos;) s.replace(p, key.size(), ToUtf8(value));
    }
  }
  return s;
}

// A page in folder sub, a page b.htm with anchor x and a page whose name holds a blank; pages
// are known by their anchors only, no file is read.
class ChangeUrlBookmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conv.rootFolder = u"\\work\\root\\";
    AddEntry(conv, 0, 2, u"");
    base = AddEntry(conv, 1, 0, u"sub\\a.htm");
    AddEntry(conv, 0, 0, u"b.htm");
    AddEntry(conv, 1, 0, u"c d.htm");
    conv.GetChapterNumber();
    conv.GetBookmark();
    conv.List.initializeUrls();
    AddPage(u"sub\\a.htm", {u"top"});
    AddPage(u"b.htm", {u"x"});
    conv.AddHint = true;
    conv.HintFormat = u"see [Title No.]";
  }
  void AddPage(const String& url, std::vector<String> anchors) {
    auto p = std::make_unique<TChmTopicFile>();
    p->Filename = conv.rootFolder + url;
    for (auto& a : anchors) p->Anchors.Add(a);
    conv.TopicList.Add(std::move(p));
  }
  std::string Rewrite(const std::string& html) { return ToUtf8(conv.ChangeUrlBookmark(FromUtf8(html), base)); }

  Tchm2word conv;
  TTitleList* base = nullptr;
};

struct RewriteCase {
  std::string in;
  std::string out;  // with {n} and {#n} standing for entry n's bookmark and chapter number
};

class ChangeUrlBookmarkCases : public ChangeUrlBookmarkTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(ChangeUrlBookmarkCases, RewritesOnlyAttributeValuesOfATags) {
  EXPECT_EQ(Rewrite(GetParam().in), Expand(conv, GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ChangeUrlBookmarkCases,
    ::testing::Values(
        // Anchors carry the topic's bookmark, whatever the quoting or the letter case.
        RewriteCase{"<a name=\"intro\">I</a>", "<a name=\"{1}_intro\">I</a>"},
        RewriteCase{"<A NAME='#intro'>I</A>", "<A NAME='{1}_intro'>I</A>"},
        RewriteCase{"<a name=intro>I</a>", "<a name={1}_intro>I</a>"},
        RewriteCase{"<a name=\"\">I</a>", "<a name=\"\">I</a>"},
        RewriteCase{"<a class=\"anchor\" id=\"intro\"></a>", "<a class=\"anchor\" id=\"{1}_intro\"></a>"},
        RewriteCase{"<h2 id=\"intro\">I</h2>", "<h2 id=\"intro\">I</h2>"},
        // Links to contents pages, from the page in folder sub, followed by the hint.
        RewriteCase{"<a href=\"../b.htm\">B</a> on", "<a href=\"#{2}\">B</a>(see {#2}) on"},
        RewriteCase{"<a href=\"../b.htm#x\">B</a>", "<a href=\"#{2}_x\">B</a>(see {#2})"},
        RewriteCase{"<a href=\"../b.htm#nothere\">B</a>", "<a href=\"#{2}\">B</a>(see {#2})"},
        RewriteCase{"<a HREF=../B.HTM>B</a >", "<a HREF=#{2}>B</a >(see {#2})"},
        RewriteCase{"<a Href='/b.htm' title=\"a > b\">B</A>", "<a Href='#{2}' title=\"a > b\">B</A>(see {#2})"},
        RewriteCase{"<a href=\"../c%20d.htm\">C</a>", "<a href=\"#{3}\">C</a>(see {#3})"},
        // A fragment in another letter case lands on the anchor as the page spells it.
        RewriteCase{"<a\nname=n href=\"../b.htm#X\">B</a>", "<a\nname={1}_n href=\"#{2}_x\">B</a>(see {#2})"},
        // Links inside the page itself never get a hint.
        RewriteCase{"<a href=\"#top\">T</a>", "<a href=\"#{1}_top\">T</a>"},
        RewriteCase{"<a href='#elsewhere'>T</a>", "<a href='#{1}'>T</a>"},
        // Web, mail and unknown targets keep their value and get no hint.
        RewriteCase{"<a href=\"http://example.com/b.htm\">W</a>", "<a href=\"http://example.com/b.htm\">W</a>"},
        RewriteCase{"<a href=mailto:me@example.com>M</a>", "<a href=mailto:me@example.com>M</a>"},
        RewriteCase{"<a href=\"../b.htm\">B</a><a href=\"../missing.htm\">M</a>",
                    "<a href=\"#{2}\">B</a>(see {#2})<a href=\"../missing.htm\">M</a>"},
        RewriteCase{"<a href=\"\">E</a>", "<a href=\"\">E</a>"},
        // Other tags and text are copied as they stand.
        RewriteCase{"<link href=\"../b.htm\"><img src=\"../b.htm\" name=\"pic\"><abbr title=x>y</abbr>",
                    "<link href=\"../b.htm\"><img src=\"../b.htm\" name=\"pic\"><abbr title=x>y</abbr>"},
        RewriteCase{"<p class=\"x\">a &amp; b</p>\r\n<br/>", "<p class=\"x\">a &amp; b</p>\r\n<br/>"},
        // A value cut off by the end of the text keeps its characters.
        RewriteCase{"<a href=\"../b.htm", "<a href=\"../b.htm"}));

struct HintCase {
  bool addHint;
  std::string format;
  std::string hint;  // what follows the end tag, {#2} standing for the target's number
};

class HintCases : public ChangeUrlBookmarkTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(HintCases, FillTheChapterNumberIntoEitherPlaceholder) {
  conv.AddHint = GetParam().addHint;
  conv.HintFormat = FromUtf8(GetParam().format);
  EXPECT_EQ(Rewrite("<a href=\"../b.htm\">B</a>."), Expand(conv, "<a href=\"#{2}\">B</a>" + GetParam().hint + "."));
}

INSTANTIATE_TEST_SUITE_P(Formats, HintCases,
                         ::testing::Values(HintCase{true, "see [Title No.]", "(see {#2})"},
                                           HintCase{true, "查看 [标题编号]", "(查看 {#2})"},
                                           HintCase{true, "[title no.]/[TITLE NO.]", "({#2}/{#2})"},
                                           HintCase{true, "[Title No.] [标题编号]", "({#2} {#2})"},
                                           HintCase{true, "no number", "(no number)"},
                                           HintCase{false, "see [Title No.]", ""}));

TEST(ProcessTocLink2, PointsEntriesAtTheSectionFileOfTheirBookmark) {
  Tchm2word conv;
  conv.rootFolder = u"\\work\\root\\";
  auto page = std::make_unique<TChmTopicFile>();
  page->Filename = conv.rootFolder + u"sub\\a.htm";
  for (auto [name, pos] : {std::pair{u"late", 40}, std::pair{u"v1.2", 20}, std::pair{u"early", 10}}) {
    auto b = std::make_unique<TBookmark>();
    b->Name = name;
    b->Position = pos;
    page->Bookmarks.Add(std::move(b));
  }
  page->Bookmarks.Sort();
  conv.TopicList.Add(std::move(page));

  struct {
    int status;
    String url, expected;
  } cases[] = {
      {0, u"sub\\a.htm#early", u"sub\\a_0.htm"},
      {0, u"sub\\a.htm#V1.2", u"sub\\a_1.htm"},  // a full stop in the fragment changes nothing
      {0, u"sub\\a.htm#late", u"sub\\a_2.htm"},
      {0, u"sub\\a.htm", u"sub\\a.htm"},
      {0, u"sub\\a.htm#unknown", u"sub\\a.htm#unknown"},
      {0, u"missing.htm#early", u"missing.htm#early"},
      {3, u"http://example.com/sub/a.htm#early", u"http://example.com/sub/a.htm#early"},
  };
  for (auto& c : cases) AddEntry(conv, 0, c.status, c.url);
  conv.ProcessTocLink2();
  for (int i = 0; i < conv.List.Count(); ++i) EXPECT_EQ(ToUtf8(conv.List.Items(i)->Url), ToUtf8(cases[i].expected));
}

TEST(SectionFileName, InsertsTheIndexBeforeTheExtension) {
  EXPECT_EQ(SectionFileName(u"\\w\\dir\\topic.htm", 2), u"\\w\\dir\\topic_2.htm");
  EXPECT_EQ(SectionFileName(u"dir.x\\topic", 0), u"dir.x\\topic_0");
}

// Pages on disk: a contents page, a page cut into two sections that no entry shows whole, a
// page shown whole and by a section, a page in a sub-folder, and a page outside the work folder.
class DistillPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp.path() / "work";
    fs::create_directories(root);
    conv.rootFolder = FromNativePath(root) + u"\\";
    conv.AddHint = true;
    conv.HintFormat = u"see [Title No.]";

    Write("index.htm",
          "<a name=\"top\"></a><a href=\"guide.htm#deep\">D</a> <a href=\"guide.htm#second\">S</a> "
          "<a href=\"guide.htm\">G</a> <a href=\"guide.htm#nowhere\">N</a> <a href=\"w.htm#p2\">P</a> "
          "<a href=\"w.htm\">W</a>");
    const std::string first =
        "<h2><a name=\"first\">First</a></h2><p><a href=\"#second\">on</a> <a href=\"#first\">self</a> "
        "<a href=\"sub/other.htm\">other</a></p>";
    const std::string second =
        "<h2><a name=\"second\">Second</a></h2><p><a name=\"deep\">deep</a> <a href=\"#first\">back</a> "
        "<a href=\"index.htm#top\">home</a></p>";
    Write("guide.htm", first + second);
    Write("guide_0.htm", first);
    Write("guide_1.htm", second);
    Write("w.htm", "<p><a href=\"#p2\">down</a></p><h2><a name=\"p2\">Two</a></h2>");
    Write("w_0.htm", "<h2><a name=\"p2\">Two</a></h2>");
    Write("sub/other.htm", "<div style=\"display:none\"><a href=\"../guide.htm#deep\">D</a></div>");
    WriteFile(tmp.path() / "outside.htm", Page("<a name=\"keep\" href=\"work/index.htm\">K</a>"));

    AddEntry(conv, 0, 0, u"index.htm");
    AddEntry(conv, 0, 0, u"guide.htm#first");
    AddEntry(conv, 1, 0, u"guide.htm#second");
    AddEntry(conv, 0, 0, u"sub\\other.htm");
    AddEntry(conv, 0, 0, u"w.htm");
    AddEntry(conv, 1, 0, u"w.htm#p2");
    AddEntry(conv, 0, 0, u"..\\outside.htm");

    AddPage("index.htm", 1, {});
    AddPage("guide.htm", 2, {{"first", 1}, {"second", 50}});
    AddPage("sub/other.htm", 1, {});
    AddPage("w.htm", 2, {{"p2", 30}});

    conv.GetChapterNumber();
    conv.GetBookmark();
    conv.List.initializeUrls();
    EXPECT_TRUE(conv.DistillPages().empty());
    conv.ProcessTocLink2();
  }
  static std::string Page(const std::string& body) { return "<html><body>" + body + "</body></html>"; }
  void Write(const std::string& rel, const std::string& body) { WriteFile(root / rel, Page(body)); }
  void AddPage(const std::string& rel, int quotes, std::vector<std::pair<std::string, int>> bookmarks) {
    auto p = std::make_unique<TChmTopicFile>(FromNativePath(root / rel), String(), &conv);
    p->FindAnchors();
    p->QuoteCount = quotes;
    for (auto& [name, pos] : bookmarks) {
      auto b = std::make_unique<TBookmark>();
      b->Name = FromUtf8(name);
      b->Position = pos;
      p->Bookmarks.Add(std::move(b));
    }
    p->Bookmarks.Sort();
    conv.TopicList.Add(std::move(p));
  }
  std::string Read(const std::string& rel) { return ReadFile(root / rel); }
  std::string X(const std::string& s) { return Expand(conv, s); }

  TempDir tmp;
  fs::path root;
  Tchm2word conv;
};

TEST_F(DistillPagesTest, LinksIntoACutPageLandOnTheSectionHoldingTheAnchor) {
  const std::string index = Read("index.htm");
  EXPECT_NE(index.find(X("<a name=\"{0}_top\">")), std::string::npos) << index;
  EXPECT_NE(index.find(X("<a href=\"#{2}_deep\">D</a>(see {#2})")), std::string::npos) << index;
  EXPECT_NE(index.find(X("<a href=\"#{2}_second\">S</a>(see {#2})")), std::string::npos) << index;
  // No entry shows the cut page whole: its first section stands for it.
  EXPECT_NE(index.find(X("<a href=\"#{1}\">G</a>(see {#1})")), std::string::npos) << index;
  EXPECT_NE(index.find(X("<a href=\"#{1}\">N</a>(see {#1})")), std::string::npos) << index;
  EXPECT_NE(index.find(X("<a href=\"#{5}_p2\">P</a>(see {#5})")), std::string::npos) << index;
  EXPECT_NE(index.find(X("<a href=\"#{4}\">W</a>(see {#4})")), std::string::npos) << index;

  const std::string other = Read("sub/other.htm");
  EXPECT_NE(other.find(X("<a href=\"#{2}_deep\">D</a>(see {#2})")), std::string::npos) << other;
  EXPECT_NE(other.find("display:block"), std::string::npos) << other;
}

TEST_F(DistillPagesTest, SectionFilesAreRewrittenWithTheirOwnEntry) {
  EXPECT_EQ(ToUtf8(conv.List.Items(1)->Url), "guide_0.htm");
  EXPECT_EQ(ToUtf8(conv.List.Items(2)->Url), "guide_1.htm");
  EXPECT_EQ(ToUtf8(conv.List.Items(5)->Url), "w_0.htm");

  const std::string s0 = Read("guide_0.htm");
  EXPECT_NE(s0.find(X("<a name=\"{1}_first\">")), std::string::npos) << s0;
  EXPECT_NE(s0.find(X("<a href=\"#{2}_second\">on</a>(see {#2})")), std::string::npos) << s0;
  EXPECT_NE(s0.find(X("<a href=\"#{1}_first\">self</a> ")), std::string::npos) << s0;
  EXPECT_NE(s0.find(X("<a href=\"#{3}\">other</a>(see {#3})")), std::string::npos) << s0;

  const std::string s1 = Read("guide_1.htm");
  EXPECT_NE(s1.find(X("<a name=\"{2}_second\">")), std::string::npos) << s1;
  EXPECT_NE(s1.find(X("<a name=\"{2}_deep\">")), std::string::npos) << s1;
  EXPECT_NE(s1.find(X("<a href=\"#{1}_first\">back</a>(see {#1})")), std::string::npos) << s1;
  EXPECT_NE(s1.find(X("<a href=\"#{0}_top\">home</a>(see {#0})")), std::string::npos) << s1;

  // The page shown whole keeps its own copy of the anchor; its section has its own name.
  const std::string w = Read("w.htm");
  EXPECT_NE(w.find(X("<a href=\"#{4}_p2\">down</a></p>")), std::string::npos) << w;
  EXPECT_NE(w.find(X("<a name=\"{4}_p2\">")), std::string::npos) << w;
  EXPECT_NE(Read("w_0.htm").find(X("<a name=\"{5}_p2\">")), std::string::npos);
}

TEST_F(DistillPagesTest, LeavesPagesNoEntryShowsAndFilesOutsideTheWorkFolder) {
  EXPECT_EQ(Read("guide.htm").find("Bookmark"), std::string::npos);
  EXPECT_EQ(ReadFile(tmp.path() / "outside.htm"), Page("<a name=\"keep\" href=\"work/index.htm\">K</a>"));
}

// The whole analysis of a compiled help file with a cut page: every link between topics of the
// rewritten files lands on a bookmark or an anchor that exists in the document.
TEST(Analysis, RewrittenTopicsLinkToBookmarks) {
  TempDir work;
  Tchm2word conv;
  RunAnalysis(
      conv, FromNativePath(test::FixtureChm("number-cut")),
      [&](Tchm2word& c) {
        c.rootFolder = work.internal();
        c.AddHint = true;
        c.HintFormat = u"see [Title No.]";
      },
      [](int, const String&) {});

  std::vector<std::string> urls, numbers;
  std::set<std::string> targets;  // entry bookmarks and rewritten anchor names
  for (int i = 0; i < conv.List.Count(); ++i) {
    const TTitleList* e = conv.List.Items(i);
    urls.push_back(ToUtf8(e->Url));
    numbers.push_back(ToUtf8(e->ChapterNumber));
    EXPECT_EQ(ToUtf8(e->Bookmark), "Bookmark" + std::to_string(i));
    targets.insert(ToUtf8(e->Bookmark));
  }
  EXPECT_EQ(urls, (std::vector<std::string>{"index.htm", "guide_0.htm", "guide_1.htm", "sub\\ref.htm",
                                            "http://example.com/"}));
  EXPECT_EQ(numbers, (std::vector<std::string>{"1.", "2.", "2.1", "3.", "4."}));

  std::map<std::string, std::string> shown;
  for (int i = 0; i < conv.List.Count(); ++i) {
    const TTitleList* e = conv.List.Items(i);
    if (e->Status == 0) shown[ToUtf8(e->Url)] = ReadFile(ToNativePath(conv.rootFolder + e->Url));
  }
  const std::regex name("<a [^>]*name=\"([^\"]*)\"", std::regex::icase);
  const std::regex href("href=[\"']([^\"']*)[\"']", std::regex::icase);
  for (auto& [url, text] : shown)
    for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end; ++m) targets.insert((*m)[1]);
  int internal = 0;
  for (auto& [url, text] : shown) {
    for (std::sregex_iterator m(text.begin(), text.end(), href), end; m != end; ++m) {
      const std::string v = (*m)[1];
      if (v.find(':') != std::string::npos) continue;  // web and mail links stay
      ASSERT_FALSE(v.empty()) << url;
      EXPECT_EQ(v[0], '#') << v << " in " << url;
      EXPECT_TRUE(targets.count(v.substr(1))) << v << " in " << url;
      ++internal;
    }
  }
  EXPECT_GT(internal, 0);
  // A link into the cut page lands on the section holding its anchor, and the hint names it.
  EXPECT_NE(shown["index.htm"].find("href=\"#Bookmark2_deep\">the deep corner</a>(see 2.1)"), std::string::npos)
      << shown["index.htm"];
  EXPECT_NE(shown["guide_1.htm"].find("href=\"#Bookmark3\">reference</a>(see 3.)"), std::string::npos)
      << shown["guide_1.htm"];
  EXPECT_NE(shown["index.htm"].find("href=\"mailto:help@example.com\">write to us</a>."), std::string::npos);
}

}  // namespace
}  // namespace qm
