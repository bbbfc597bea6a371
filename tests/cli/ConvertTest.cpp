// quillmere convert: options, exit codes, one clear line on failure, the document written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/Docx.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qm::test::RunResult;
using qm::test::TempDir;

namespace {

// Gives the program its own TMPDIR for the life of the object, so a test can check afterwards that
// the program removed its work folder; the destructor unsets TMPDIR rather than restoring any
// earlier value.
struct ConvertRun {
  TempDir tmp;  // TMPDIR of the program: its work folder must be gone afterwards
  ConvertRun() { setenv("TMPDIR", tmp.path().c_str(), 1); }
  ~ConvertRun() { unsetenv("TMPDIR"); }
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "convert");
    return qm::test::RunProgram(qm::test::QuillmereProgram(), args);
  }
  // No work folder of the program's is left (other test folders may live here too).
  bool WorkFolderGone() const {
    // Only entries whose names start with quillmere- count, since rfind from position 0 matches
    // only a prefix; any other entries in the folder are ignored.
    for (const auto& e : fs::directory_iterator(tmp.path()))
      if (e.path().filename().string().rfind("quillmere-", 0) == 0) return false;
    return true;
  }
  // Lists everything left under the temporary folder, recursively, so a failure message shows what
  // the program left behind.
  std::string Left() const {
    std::string s;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path())) s += e.path().string() + "\n";
    return s;
  }
};

// Counts newlines: a single message that ends in a newline gives 1, and a message without a
// trailing newline gives 0.
int Lines(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

TEST(Convert, WritesTheDocumentWithOptions) {
  ConvertRun run;
  TempDir out;
  const fs::path doc = out.path() / "sub" / "guide.docx";
  RunResult r = run.Run({qm::test::FixtureChm("job-site").string(), "-o", doc.string(), "--title", "Given Title",
                         "--no-cover", "--no-toc", "--paper", "a3", "--margins", "10,10,10,10", "--new-page",
                         "topic", "--hint-format", "[Title No.] ->", "--quiet"});
  // Every option below is accepted together with --quiet, which leaves standard error empty and
  // standard output holding only the document's path.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, doc.string() + "\n");
  ASSERT_TRUE(fs::exists(doc));
  EXPECT_TRUE(run.WorkFolderGone()) << run.Left();
  EXPECT_EQ(qm::test::ValidateDocx(doc), "");

  qm::test::DocxPackage pkg(doc);
  auto xml = pkg.Xml("word/document.xml");
  const std::string text = qm::test::TextOf(xml->child("w:document"));
  EXPECT_NE(text.find("2.1 ->"), std::string::npos);
  EXPECT_EQ(text.find("目录"), std::string::npos);  // no contents caption
  auto sects = xml->select_nodes("//w:sectPr");
  EXPECT_EQ(sects.size(), 5u);  // a section per topic, no cover
  EXPECT_EQ(sects.first().node().child("w:pgSz").attribute("w:w").as_int(), 16838);  // A3: 297 mm in twentieths of a point
  // 10 mm is about 28.35 points, and the test expects the whole 28 points times 20 twentieths,
  // which is 560.
  EXPECT_EQ(sects.first().node().child("w:pgMar").attribute("w:top").as_int(), 28 * 20);
  std::string header;
  // The --title value must show in a page header part, so every part whose name starts with
  // word/header is read and joined before searching.
  for (const auto& n : pkg.Names())
    if (n.rfind("word/header", 0) == 0) header += pkg.Read(n);
  EXPECT_NE(header.find("Given Title"), std::string::npos);
}

TEST(Convert, DefaultOutputNextToTheHelpFile) {
  ConvertRun run;
  TempDir dir;
  fs::copy_file(qm::test::FixtureChm("job-site"), dir.path() / "manual.chm");
  RunResult r = run.Run({(dir.path() / "manual.chm").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "manual.docx"));
  EXPECT_NE(r.err.find("Wrote"), std::string::npos);  // progress and result on standard error
  // The count of 5 matches the five sections that the first test finds for the same sample help
  // file.
  EXPECT_NE(r.err.find("Processing (1 of 5)"), std::string::npos);
}

TEST(Convert, BadInputGivesOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{}, 2, "no help file"},
      {{"x.chm", "--paper", "a9"}, 2, "--paper"},
      {{"x.chm", "--margins", "1,2,3"}, 2, "--margins"},
      {{"x.chm", "--toc-levels", "12"}, 2, "--toc-levels"},
      {{"x.chm", "--threads", "0"}, 2, "--threads"},
      {{"x.chm", "--frobnicate"}, 2, "unknown option"},
      {{"x.chm", "--language", "0xZZZZ"}, 2, "language"},
      {{"x.chm", "--pdf-panes", "outline"}, 2, "pages, bookmarks, thumbnails"},
      {{"x.chm", "--pdf-layout", "spread"}, 2, "--pdf-layout"},
      {{"/nonexistent/x.chm"}, 1, "cannot read"},
  };
  // A fresh ConvertRun for each case, so each case gets its own TMPDIR.
  for (const auto& c : cases) {
    ConvertRun run;
    RunResult r = run.Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // Exactly one line on standard error for each case; the x.chm cases expect status 2 even
    // though x.chm does not exist, so options are checked before the file is opened.
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(Convert, NotAHelpFileFailsWithoutOutput) {
  ConvertRun run;
  TempDir dir;
  // 4096 'x' bytes in a file with the .chm extension, which must be refused with status 1 and one
  // line.
  qm::test::WriteFile(dir.path() / "fake.chm", std::string(4096, 'x'));
  RunResult r = run.Run({(dir.path() / "fake.chm").string(), "--quiet"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "fake.docx"));
  // The work folder is removed on failure too, not only after a success.
  EXPECT_TRUE(run.WorkFolderGone()) << run.Left();
}

TEST(Convert, KeepWorkOnlyIntoANewOrEmptyFolder) {
  ConvertRun run;
  TempDir dir;
  // The --keep-work folder already holds a file, so the run must be refused with status 2, leave
  // that file unchanged and write no document.
  qm::test::WriteFile(dir.path() / "keep" / "precious.txt", "mine");
  RunResult r = run.Run({qm::test::FixtureChm("job-site").string(), "-o", (dir.path() / "a.docx").string(),
                         "--keep-work", (dir.path() / "keep").string(), "--quiet"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(qm::test::ReadFile(dir.path() / "keep" / "precious.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir.path() / "a.docx"));

  r = run.Run({qm::test::FixtureChm("job-site").string(), "-o", (dir.path() / "a.docx").string(), "--keep-work",
               (dir.path() / "new").string(), "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "new" / "a.htm"));  // the distilled pages
  // Keeping the work in the given folder still leaves no quillmere- folder under TMPDIR.
  EXPECT_TRUE(run.WorkFolderGone());
}

TEST(Convert, APageTheContentsNameTwiceIsPrintedOnceUnlessAskedForInFull) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "--repeats full" : "default");
    ConvertRun run;
    TempDir out;
    const fs::path doc = out.path() / "repeats.docx";
    std::vector<std::string> args = {qm::test::FixtureChm("mend-repeats").string(), "-o", doc.string(), "--quiet"};
    if (full) args.insert(args.end(), {"--repeats", "full"});
    RunResult r = run.Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(qm::test::ValidateDocx(doc), "");
    qm::test::DocxPackage pkg(doc);
    const std::string text = qm::test::TextOf(pkg.Xml("word/document.xml")->child("w:document"));
    size_t count = 0;
    // Moving on by p + 1 counts every occurrence, so two copies of the repeated page give 2.
    for (size_t p = text.find("counts parts"); p != std::string::npos; p = text.find("counts parts", p + 1)) ++count;
    EXPECT_EQ(count, full ? 2u : 1u) << text;
    EXPECT_EQ(text.find("see 1.1") != std::string::npos, !full) << text;  // the hint's wording (tests run in English)
  }
  ConvertRun run;
  // A value of --repeats other than those accepted is a usage error.
  EXPECT_EQ(run.Run({qm::test::FixtureChm("mend-repeats").string(), "--repeats", "twice"}).exitCode, 2);
}

TEST(Convert, TimingsListEveryStageAndThePeakMemory) {
  ConvertRun run;
  TempDir dir;
  const fs::path doc = dir.path() / "t.docx";
  RunResult r = run.Run({qm::test::FixtureChm("job-site").string(), "-o", doc.string(), "--timings", "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, doc.string() + "\n");  // standard output is still only the document's name
  // The timing lines on standard error, also under --quiet, in the order the stages ran.
  std::vector<std::string> stages;
  double peakMb = 0;
  size_t start = 0;
  // Standard error is split into lines by hand; when the last line has no newline, end is npos and
  // substr takes the rest, which also ends the loop.
  while (start < r.err.size()) {
    const size_t end = r.err.find('\n', start);
    const std::string line = r.err.substr(start, end - start);
    start = end == std::string::npos ? r.err.size() : end + 1;
    if (line.rfind("timing: ", 0) != 0) continue;  // a notice of the job's
    // The peak memory line fills peakMb and is not counted as a stage; if it came twice, the last
    // value would win.
    if (std::sscanf(line.c_str(), "timing: peak memory %lf MB", &peakMb) == 1) continue;
    double seconds = -1, cpu = -1;
    char name[200] = {0};
    // %199[^\n] reads at most 199 characters of the stage name into the 200-byte buffer, leaving
    // room for the terminator; the whitespace before it in the format matches any run of spaces.
    ASSERT_EQ(std::sscanf(line.c_str(), "timing: %lf s wall %lf s cpu  %199[^\n]", &seconds, &cpu, name), 3) << line;
    EXPECT_GE(seconds, 0) << line;
    EXPECT_GE(cpu, 0) << line;
    stages.push_back(name);
  }
  ASSERT_FALSE(stages.empty()) << r.err;
  const std::vector<std::string> expected = {"Decompiling...", "Distilling pages...", "Processing topics",
                                             "Saving the document...", "total"};
  // The expected names must appear in order as a subsequence, with other stage lines allowed
  // between them: stages {A, X, B} against expected {A, B} reach at = 2.
  size_t at = 0;
  for (const auto& s : stages)
    if (at < expected.size() && s == expected[at]) ++at;
  EXPECT_EQ(at, expected.size()) << r.err;
  EXPECT_EQ(stages.back(), "total");
  EXPECT_EQ(std::count(stages.begin(), stages.end(), "Processing topics"), 1) << r.err;  // one line, not one per topic
  // Over 1 MB, so a reading of zero or a line that failed to parse is caught.
  EXPECT_GT(peakMb, 1.0);
}

TEST(Convert, SameDocumentWhateverTheNumberOfThreads) {
  // Pages are imported on several threads and finish in any order; the document must not show it.
  for (const char* fixture : {"pool-site", "job-site"}) {
    ConvertRun run;
    TempDir dir;
    // first holds every part of the one-thread document of each sample; the runs with 2 and 5
    // threads must match it byte for byte.
    std::map<std::string, std::string> first;
    for (const char* threads : {"1", "2", "5"}) {
      const fs::path doc = dir.path() / (std::string(fixture) + "-" + threads + ".docx");
      RunResult r =
          run.Run({qm::test::FixtureChm(fixture).string(), "-o", doc.string(), "--threads", threads, "--quiet"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      qm::test::DocxPackage pkg(doc);
      std::map<std::string, std::string> parts;
      for (const auto& name : pkg.Names()) parts[name] = pkg.Read(name);
      // Only the first document is validated; the later ones are compared with it part by part.
      if (first.empty()) {
        first = parts;
        EXPECT_EQ(qm::test::ValidateDocx(doc), "");
        continue;
      }
      EXPECT_EQ(parts.size(), first.size()) << fixture << " with " << threads << " threads";
      for (const auto& [name, bytes] : first)
        EXPECT_TRUE(parts[name] == bytes) << name << " of " << fixture << " differs with " << threads << " threads";
    }
    ASSERT_TRUE(first.count("word/document.xml"));
  }
  // The last page's content is there: the pages were not dropped alike on every run.
  ConvertRun run;
  TempDir dir;
  const fs::path doc = dir.path() / "pool.docx";
  ASSERT_EQ(run.Run({qm::test::FixtureChm("pool-site").string(), "-o", doc.string(), "--quiet"}).exitCode, 0);
  qm::test::DocxPackage pkg(doc);
  const std::string text = qm::test::TextOf(pkg.Xml("word/document.xml")->child("w:document"));
  // Each of these texts must appear in the document made with the default number of threads.
  for (const char* says : {"TrHwhLpVLJ", "qAo072O8D8", "roman of 23", "first of 24"})
    EXPECT_NE(text.find(says), std::string::npos) << says;
}
