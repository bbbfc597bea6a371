// quillmere analyze: the contents as the analysis leaves them, the work folder always removed,
// and a copy of it on request.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::RunProgram;
using test::TempDir;

// The help file beside the second one it links to, and a private temporary folder for the
// program, so that its work folder can be seen to go away.
struct AnalyzeRun {
  TempDir docs, tmp;
  fs::path chm;
  AnalyzeRun() : chm(docs.path() / "collect-site.chm") {
    fs::copy_file(test::FixtureChm("collect-site"), chm);
    fs::copy_file(test::FixtureChm("collect-other"), docs.path() / "collect-other.chm");
    setenv("TMPDIR", tmp.path().c_str(), 1);
  }
  ~AnalyzeRun() { unsetenv("TMPDIR"); }
  test::RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "analyze");
    return RunProgram(test::QuillmereProgram(), args);
  }
  bool WorkFolderGone() const { return fs::is_empty(tmp.path()); }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Analyze, JsonListsEveryEntryWithLocalUrls) {
  AnalyzeRun r;
  const auto res = r.Run({r.chm.string(), "--json"});
  ASSERT_EQ(res.exitCode, 0) << res.err;
  EXPECT_TRUE(r.WorkFolderGone());
  const std::string& o = res.out;
  EXPECT_EQ(o.front(), '[');
  // One object per line, with every key, in order.
  size_t lines = 0;
  for (size_t p = o.find("\n  {"); p != std::string::npos; p = o.find("\n  {", p + 1)) {
    const std::string line = o.substr(p + 1, o.find('\n', p + 1) - p - 1);
    size_t at = 0;
    for (const char* key : {"\"level\": ", "\"status\": ", "\"chapter_number\": ", "\"bookmark\": ", "\"url\": ", "\"topic\": "}) {
      const size_t k = line.find(key, at);
      EXPECT_NE(k, std::string::npos) << key << " in " << line;
      at = k == std::string::npos ? at : k;
    }
    ++lines;
  }
  EXPECT_GE(lines, 5u);
  EXPECT_TRUE(Has(o, "\"status\": 0, \"chapter_number\": \"1.\"")) << o;
  EXPECT_TRUE(Has(o, "\"url\": \"html\\\\a.htm\", \"topic\": \"Part A\"")) << o;
  EXPECT_TRUE(Has(o, "\"status\": 3, ")) << o;
  EXPECT_TRUE(Has(o, "\"url\": \"HTTP://example.com/\"")) << o;
  EXPECT_TRUE(Has(o, "\"url\": \"collect-other.chm\\\\other.htm\"")) << o;
}

TEST(Analyze, TextTableAndKeptWorkFolder) {
  TempDir keep;  // made before the program's own temporary folder is set
  AnalyzeRun r;
  const fs::path dir = keep.path() / "work";
  const auto res = r.Run({r.chm.string(), "--keep-work", dir.string()});
  ASSERT_EQ(res.exitCode, 0) << res.err;
  EXPECT_TRUE(r.WorkFolderGone());
  EXPECT_EQ(res.out.substr(0, res.out.find('\n')), "Level\tStatus\tChapter\tBookmark\tUrl\tTopic");
  EXPECT_TRUE(Has(res.out, "\tHTTP://example.com/\t  Web\n")) << res.out;
  EXPECT_TRUE(Has(res.err, "Analyzing...")) << res.err;
  // The copy holds the rewritten pages and the second help file's pages beside them.
  EXPECT_TRUE(Has(test::ReadFile(dir / "html" / "b.htm"), "href=\"outside.htm\""));
  EXPECT_TRUE(fs::exists(dir / "collect-other.chm" / "other.htm"));
}

TEST(Analyze, RefusesBadArgumentsAndMissingFiles) {
  TempDir full;
  AnalyzeRun r;
  test::WriteFile(full.path() / "mine.txt", "keep me");
  struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{}, 2},
      {{r.chm.string(), "--bogus"}, 2},
      {{r.chm.string(), "--keep-work"}, 2},
      {{r.chm.string(), r.chm.string()}, 2},
      {{r.chm.string(), "--keep-work", full.path().string()}, 2},
      {{(r.docs.path() / "absent.chm").string()}, 1},
  };
  for (const auto& c : cases) {
    const auto res = r.Run(c.args);
    EXPECT_EQ(res.exitCode, c.exitCode) << res.err;
    EXPECT_TRUE(res.out.empty()) << res.out;
    EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << res.err;
  }
  EXPECT_EQ(test::ReadFile(full.path() / "mine.txt"), "keep me");
  EXPECT_TRUE(r.WorkFolderGone());
}

TEST(Analyze, AFileThatIsNoHelpFileFailsAndLeavesNothing) {
  AnalyzeRun r;
  test::WriteFile(r.docs.path() / "fake.chm", "not a help file at all");
  const auto res = r.Run({(r.docs.path() / "fake.chm").string(), "--json"});
  EXPECT_EQ(res.exitCode, 1);
  EXPECT_TRUE(res.out.empty()) << res.out;
  EXPECT_TRUE(r.WorkFolderGone());
}

}  // namespace
}  // namespace qm
