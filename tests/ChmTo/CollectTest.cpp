// Page collection: the pages of the contents, every page they reach through links, the style
// sheets they use, each page rewritten once.
#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <memory>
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

// A decompiled folder written by hand, and a converter over it.
struct Site {
  TempDir dir;
  fs::path root;
  Tchm2word conv;
  Site() : root(dir.path() / "work") {
    fs::create_directories(root);
    conv.rootFolder = FromNativePath(root) + u"\\";
    conv.chmFile = FromNativePath(dir.path()) + u"\\help.chm";
  }
  void Page(const std::string& rel, const std::string& body) {
    WriteFile(root / rel, "<html><head><title>" + rel + "</title></head><body>" + body + "</body></html>");
  }
  TTitleList* Entry(const std::string& url, int status = 0) {
    auto e = std::make_unique<TTitleList>();
    e->Url = FromUtf8(url);
    e->Status = status;
    return conv.List.Add(std::move(e));
  }
  // A list's lines relative to the work folder, with "/" separators, in list order.
  template <class L>
  std::vector<std::string> Rel(const L& list) const {
    std::vector<std::string> r;
    for (int i = 0; i < list.Count(); ++i) {
      String s = list[i];
      EXPECT_EQ(s.rfind(conv.rootFolder, 0), 0u) << ToUtf8(s);
      s = s.substr(std::min(s.size(), conv.rootFolder.size()));
      for (auto& c : s)
        if (c == u'\\') c = u'/';
      r.push_back(ToUtf8(s));
    }
    return r;
  }
  std::string Text(const std::string& rel) const { return ReadFile(root / rel); }
};

using Lines = std::vector<std::string>;

TEST(FillFileList, ContentsPagesOncePerPageWithTheirFirstEntry) {
  Site s;
  s.Page("B.htm", "b");
  s.Page("a.htm", "a");
  s.Page("sub/c.htm", "c");
  TTitleList* b = s.Entry("B.htm");
  s.Entry("b.htm#part");
  TTitleList* c = s.Entry("sub\\.\\c.htm");
  s.Entry("a.htm", 2);  // a heading: no page
  s.Entry("http://example.com/a.htm", 3);
  TTitleList* a = s.Entry("a.htm#x");
  s.conv.FillFileList();
  EXPECT_EQ(s.Rel(s.conv.Files), (Lines{"a.htm", "B.htm", "sub/c.htm"}));
  EXPECT_EQ(s.conv.Files.Objects(0), a);
  EXPECT_EQ(s.conv.Files.Objects(1), b);
  EXPECT_EQ(s.conv.Files.Objects(2), c);
  EXPECT_TRUE(s.conv.NonTocicFiles.Count() == 0);
}

TEST(FillFileList, FollowsLinksToAnyDepthOnceEach) {
  Site s;
  s.Page("index.htm",
         "<a href=\"html/one.htm\">1</a><a href='sub/../toc2.htm'>t</a>"
         "<a href=html/anchor.htm#x>a</a><a href=\"html/query.htm?q=1\">q</a>"
         "<a href=\"missing.htm\">m</a><a href=\"pic.gif\">p</a><a href=\"http://example.com/w.htm\">w</a>");
  s.Page("toc2.htm", "<a href=\"index.htm\">back</a>");
  s.Page("html/one.htm", "<a href=\"two.HTM\">2</a>");
  s.Page("html/two.HTM", "<frameset><frame src=\"../html/three.html\"></frameset>");
  s.Page("html/three.html", "<a href=\"one.htm\">cycle</a><a href=\"/html/two.HTM\">cycle</a><img src=\"../pic.gif\">");
  s.Page("html/anchor.htm", "only through an anchor");
  s.Page("html/query.htm", "only through a query");
  WriteFile(s.root / "pic.gif", "GIF89a");
  s.Entry("index.htm");
  s.Entry("toc2.htm");
  s.conv.FillFileList();
  EXPECT_EQ(s.Rel(s.conv.Files), (Lines{"index.htm", "toc2.htm"}));
  EXPECT_EQ(s.Rel(s.conv.NonTocicFiles), (Lines{"html/one.htm", "html/three.html", "html/two.HTM"}));
  EXPECT_EQ(s.conv.CSSFiles.Count(), 0);
  // Collected pages are saved with their links rewritten; pages not collected are not touched.
  EXPECT_NE(s.Text("html/three.html").find("href=\"two.HTM\""), std::string::npos);
  EXPECT_NE(s.Text("html/anchor.htm").find("only through an anchor"), std::string::npos);
}

TEST(FillFileList, CollectsLinkedStyleSheetsThatExist) {
  Site s;
  s.Page("index.htm",
         "<link rel=stylesheet href=\"css/main.css\"><link href=\"MISSING.css\">"
         "<link href=\"css/print.CSS\"><link href=\"css/main.css?v=2\"><a href=\"html/p.htm\">p</a>");
  s.Page("html/p.htm", "<link href=\"../css/main.css\"><link href=\"/css/other.css\">");
  for (const char* f : {"css/main.css", "css/print.CSS", "css/other.css", "css/unused.css"}) WriteFile(s.root / f, "p{}");
  s.Entry("index.htm");
  s.conv.FillFileList();
  EXPECT_EQ(s.Rel(s.conv.CSSFiles), (Lines{"css/main.css", "css/other.css", "css/print.CSS"}));
}

TEST(FillFileList, NeverReadsOrWritesOutsideTheWorkFolder) {
  Site s;
  const std::string secret = "<html><body><a href=\"/x.htm\">secret</a></body></html>";
  WriteFile(s.dir.path() / "outside.htm", secret);
  WriteFile(s.dir.path() / "outside.css", "p{display:none}");
  s.Page("index.htm", "<a href=\"../outside.htm\">o</a><a href=\"/../outside.htm\">o</a><link href=\"../outside.css\">");
  s.Entry("index.htm");
  s.Entry("..\\outside.htm");  // an entry that escaped the contents rules
  s.conv.FillFileList();
  EXPECT_EQ(s.Rel(s.conv.Files), (Lines{"index.htm"}));
  EXPECT_EQ(s.conv.NonTocicFiles.Count(), 0);
  EXPECT_EQ(s.conv.CSSFiles.Count(), 0);
  EXPECT_EQ(ReadFile(s.dir.path() / "outside.htm"), secret);
}

// A chain of pages each found first through the one before it must not need a call-stack frame
// per page: the crawl runs on a thread with a small stack.
TEST(FillFileList, LongChainsDoNotNeedADeepStack) {
  Site s;
  const int n = 1000;
  for (int i = 0; i < n; ++i)
    s.Page("p" + std::to_string(i) + ".htm", i + 1 < n ? "<a href=\"p" + std::to_string(i + 1) + ".htm\">n</a>" : "end");
  s.Entry("p0.htm");
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, &attr, [](void* p) -> void* {
                  static_cast<Tchm2word*>(p)->FillFileList();
                  return nullptr;
                },
                &s.conv),
            0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(s.conv.NonTocicFiles.Count(), n - 1);
}

// A compiled help project beside a second help file, loaded and decompiled into a work folder.
struct Compiled {
  TempDir docs, work;
  Tchm2word conv;
  explicit Compiled(const std::string& fixture) {
    fs::copy_file(test::FixtureChm(fixture), docs.path() / (fixture + ".chm"));
    fs::copy_file(test::FixtureChm("collect-other"), docs.path() / "collect-other.chm");
  }
  String Chm(const std::string& fixture) const { return FromNativePath(docs.path() / (fixture + ".chm")); }
};

// Pages in sub-folders, root-relative links, the help file's own protocol forms, a second help
// file beside it, absolute paths, cycles, anchors and queries, a linked and a missing style sheet.
TEST(CompiledHelpFile, EveryReachablePageIsCollectedAndRewritten) {
  Compiled h("collect-site");
  Tchm2word& conv = h.conv;
  conv.LoadFromCHM(h.Chm("collect-site"));
  conv.SourceChmFile = conv.chmFile;
  conv.rootFolder = h.work.internal();
  conv.decompile();
  conv.ProcessTocLink();
  conv.FillFileList();
  conv.ChangeCSS();

  Site view;  // only for its list helpers
  view.conv.rootFolder = conv.rootFolder;
  EXPECT_EQ(view.Rel(conv.Files), (Lines{"html/a.htm", "index.htm"}));
  EXPECT_EQ(view.Rel(conv.NonTocicFiles), (Lines{"collect-other.chm/other.htm", "html/b.htm", "html/c.htm",
                                                 "html/loop1.htm", "html/loop2.htm"}));
  EXPECT_EQ(view.Rel(conv.CSSFiles), (Lines{"style.css"}));

  // Contents: local urls, the web link marked, the heading untouched.
  std::vector<std::pair<std::string, int>> toc;
  for (int i = 0; i < conv.List.Count(); ++i) toc.emplace_back(ToUtf8(conv.List.Items(i)->Url), conv.List.Items(i)->Status);
  EXPECT_EQ(toc, (std::vector<std::pair<std::string, int>>{{"index.htm", 0},
                                                           {"html\\a.htm", 0},
                                                           {"html\\a.htm#second", 0},
                                                           {"", 2},
                                                           {"HTTP://example.com/", 3}}));

  const fs::path root = h.work.path();
  const std::string index = ReadFile(root / "index.htm");
  for (const char* v : {"href=\"html/a.htm\"", "href=\"html/b.htm\"", "href=\"html/c.htm\"",
                        "href=\"collect-other.chm/other.htm\"", "href=\"\">Absent", "href=\"index.htm\">Drive",
                        "href=\"style.css\"", "href=\"missing.css\""})
    EXPECT_NE(index.find(v), std::string::npos) << v << " in\n" << index;
  EXPECT_NE(ReadFile(root / "html/a.htm").find("src=\"../images/none.gif\""), std::string::npos);
  EXPECT_NE(ReadFile(root / "html/b.htm").find("href=\"outside.htm\""), std::string::npos);
  EXPECT_NE(ReadFile(root / "collect-other.chm/other.htm").find("href=\"../index.htm\""), std::string::npos);
  // Reached only with an anchor or a query: not collected, so not rewritten.
  EXPECT_NE(ReadFile(root / "html/d.htm").find("href=\"/index.htm\""), std::string::npos);
  EXPECT_NE(ReadFile(root / "html/q.htm").find("href=\"/index.htm\""), std::string::npos);
  const std::string css = ReadFile(root / "style.css");
  EXPECT_NE(css.find("display:block"), std::string::npos);
  EXPECT_EQ(css.find("display:none"), std::string::npos);
}

// The stage reports are the job's check points: an exception thrown from one stops the analysis
// before the stages after it.
struct Stop {};

TEST(RunAnalysis, StopsWhereTheReportThrows) {
  Compiled h("collect-site");
  std::vector<std::string> stages;
  EXPECT_THROW(RunAnalysis(
                   h.conv, h.Chm("collect-site"), [&](Tchm2word& c) { c.rootFolder = h.work.internal(); },
                   [&](int position, const String& info) {
                     stages.push_back(std::to_string(position) + " " + ToUtf8(info));
                     if (position >= 5) throw Stop();
                   }),
               Stop);
  EXPECT_EQ(stages, (Lines{"1 Decompiling...", "5 Analyzing..."}));
  EXPECT_TRUE(fs::exists(h.work.path() / "index.htm"));
  EXPECT_EQ(h.conv.Files.Count(), 0);
  EXPECT_EQ(ToUtf8(h.conv.List.Items(1)->Url), "html/a.htm");
}

TEST(RunAnalysis, AHelpFileWithoutContentsShowsItsDefaultTopic) {
  Compiled h("collect-notoc");
  EXPECT_THROW(RunAnalysis(
                   h.conv, h.Chm("collect-notoc"), [&](Tchm2word& c) { c.rootFolder = h.work.internal(); },
                   [&](int position, const String&) {
                     if (position >= 5) throw Stop();
                   }),
               Stop);
  ASSERT_EQ(h.conv.List.Count(), 1);
  const TTitleList* e = h.conv.List.Items(0);
  EXPECT_EQ(ToUtf8(e->Url), "start.htm");
  EXPECT_EQ(ToUtf8(e->Topic), "No Contents");
  EXPECT_EQ(e->Status, 0);
  EXPECT_EQ(e->Level, 0);
}

}  // namespace
}  // namespace qm
