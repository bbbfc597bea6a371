// quillmere info: title, default topic, language, code page and the size of the contents and
// index, as text or JSON; one clear line and status 1 for anything that is not a help file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qm::test::RunResult;
using qm::test::TempDir;

namespace {

// Runs info with a private temporary folder, so that its work folder can be seen to go away.
struct InfoRun {
  // The private temporary folder given to the program as TMPDIR while the object lives; the
  // destructor unsets TMPDIR rather than restoring an earlier value.
  TempDir tmp;
  InfoRun() { setenv("TMPDIR", tmp.path().c_str(), 1); }
  ~InfoRun() { unsetenv("TMPDIR"); }
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "info");
    return qm::test::RunProgram(qm::test::QuillmereProgram(), args);
  }
  // Stricter than a check by name: any entry at all left in the private folder counts as left
  // behind.
  bool WorkFolderGone() const { return fs::is_empty(tmp.path()); }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(Info, JsonCarriesTheFixedKeys) {
  InfoRun run;
  const RunResult r = run.Run({qm::test::FixtureChm("load-nested").string(), "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Each pair is matched as exact text, spacing included, so the JSON layout of key, colon and
  // space matters as much as the value.
  for (const char* pair : {"\"title\": \"Nested & Indexed\"", "\"default_topic\": \"html/Intro.htm\"",
                           "\"language_id\": \"0x0409\"", "\"codepage\": 1252", "\"toc_entries\": 5",
                           "\"index_keywords\": 5"})
    EXPECT_TRUE(Has(r.out, pair)) << pair << "\n" << r.out;
  // Without --toc, the JSON carries only the counts of entries, not a toc list.
  EXPECT_FALSE(Has(r.out, "\"toc\""));
  EXPECT_TRUE(run.WorkFolderGone());
}

TEST(Info, TocListsTheEntriesInOrderAsTextAndJson) {
  InfoRun run;
  const std::string chm = qm::test::FixtureChm("load-chinese").string();
  const RunResult text = run.Run({chm, "--toc"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_TRUE(Has(text.out, "\xE4\xB8\xAD\xE6\x96\x87\xE5\xB8\xAE\xE5\x8A\xA9")) << text.out;  // the title
  EXPECT_TRUE(Has(text.out, "0x0804"));
  EXPECT_TRUE(Has(text.out, "936"));
  // The text form puts each entry on one tab-separated line: two numbers, the name, then the URL,
  // which is empty for the chapter, so its line ends in a tab.
  const size_t home = text.out.find("0\t0\t\xE9\xA6\x96\xE9\xA1\xB5\tindex.htm\n");
  const size_t chapter = text.out.find("0\t2\t\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 \xE7\xAE\x80\xE4\xBB\x8B\t\n");
  ASSERT_NE(home, std::string::npos) << text.out;
  ASSERT_NE(chapter, std::string::npos) << text.out;
  // The order is checked by position in the output: the home entry must come before the chapter.
  EXPECT_LT(home, chapter);

  const RunResult json = run.Run({qm::test::FixtureChm("load-nested").string(), "--json", "--toc"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const size_t step = json.out.find(
      "{\"level\": 1, \"status\": 0, \"url\": \"html/setup/step one.htm\", \"topic\": \"Step one\"}");
  const size_t book = json.out.find("{\"level\": 0, \"status\": 2, \"url\": \"\", \"topic\": \"Setting up & running\"}");
  ASSERT_NE(step, std::string::npos) << json.out;
  ASSERT_NE(book, std::string::npos) << json.out;
  // The level 0 book with status 2 and an empty URL must come before the level 1 step.
  EXPECT_LT(book, step);
  EXPECT_TRUE(run.WorkFolderGone());
}

TEST(Info, FailuresPrintOneLineAndUsageErrorsExitWithTwo) {
  TempDir t;  // before the run sets the program's temporary folder
  InfoRun run;
  qm::test::WriteFile(t.path() / "notes.chm", "These are notes, not a help file.\n");
  const std::string whole = qm::test::ReadFile(qm::test::FixtureChm("load-nested"));
  // The first half of a real help file, which must still fail with one line that names the file.
  qm::test::WriteFile(t.path() / "cut.chm", whole.substr(0, whole.size() / 2));
  const std::string nested = qm::test::FixtureChm("load-nested").string();
  const struct {
    std::vector<std::string> args;
    int exit;
    std::string says;
  } cases[] = {
      {{(t.path() / "missing.chm").string()}, 1, (t.path() / "missing.chm").string()},
      {{(t.path() / "notes.chm").string()}, 1, "not a compiled help file"},
      {{(t.path() / "cut.chm").string()}, 1, (t.path() / "cut.chm").string()},
      {{t.path().string()}, 1, t.path().string()},
      {{}, 2, "no help file"},
      {{nested, "--frobnicate"}, 2, "--frobnicate"},
      {{nested, nested}, 2, "one help file"},
  };
  for (const auto& c : cases) {
    const RunResult r = run.Run(c.args);
    SCOPED_TRACE(c.says);
    EXPECT_EQ(r.exitCode, c.exit);
    // On failure nothing at all goes to standard output.
    EXPECT_EQ(r.out, "");
    // One line on standard error, both for unreadable input with status 1 and for usage errors
    // with status 2.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
  }
  // Checked once after all cases: no run, failed or not, left anything in the program's temporary
  // folder.
  EXPECT_TRUE(run.WorkFolderGone());
}
