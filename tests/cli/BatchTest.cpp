// quillmere convert A.chm B.chm ... --output-dir DIR: one document per help file, a summary
// line each, and an exit status that says whether any failed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Docx.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qm::test::RunResult;
using qm::test::TempDir;

namespace {

// Puts the convert subcommand in front, so each test lists only help files and options; args is
// taken by value, so the caller's vector is left as it was.
RunResult Convert(std::vector<std::string> args) {
  args.insert(args.begin(), "convert");
  return qm::test::RunProgram(qm::test::QuillmereProgram(), args);
}

// The summary line that names a help file.
std::string SummaryLine(const std::string& err, const std::string& name) {
  // The search starts only after the first "Summary:", so a file name also printed in earlier
  // progress or error lines is not matched; with no summary, an empty string comes back and every
  // later find on it fails the expectation.
  const size_t summary = err.find("Summary:");
  if (summary == std::string::npos) return {};
  size_t at = err.find(name, summary);
  if (at == std::string::npos) return {};
  // When the name is on the first line, rfind gives npos, and npos + 1 wraps to 0, so the line
  // then starts at the beginning of the text.
  const size_t start = err.rfind('\n', at) + 1;
  // If the name is on the last line with no newline after it, find gives npos and substr clamps to
  // the rest of the text.
  return err.substr(start, err.find('\n', at) - start);
}

}  // namespace

TEST(Batch, EachHelpFileGetsItsDocumentAndAFailureSpoilsOnlyItsOwn) {
  TempDir in, out;
  fs::copy_file(qm::test::FixtureChm("job-site"), in.path() / "first.chm");
  // A file of 4096 'x' bytes between two good ones; the test expects it to be rejected as not a
  // compiled help file while its neighbours still convert.
  qm::test::WriteFile(in.path() / "broken.chm", std::string(4096, 'x'));
  fs::copy_file(qm::test::FixtureChm("collect-site"), in.path() / "third.chm");
  const fs::path dir = out.path() / "made" / "here";  // created when missing

  RunResult r = Convert({(in.path() / "first.chm").string(), (in.path() / "broken.chm").string(),
                         (in.path() / "third.chm").string(), "--output-dir", dir.string(), "--quiet"});
  // Status 1, not 0, because one of the three files failed, even though two documents were
  // written.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  for (const char* name : {"first", "third"}) {
    const fs::path doc = dir / (std::string(name) + ".docx");
    ASSERT_TRUE(fs::exists(doc)) << name << "\n" << r.err;
    EXPECT_EQ(qm::test::ValidateDocx(doc), "");
    // Each written document's path is printed on standard output on a line of its own.
    EXPECT_NE(r.out.find(doc.string() + "\n"), std::string::npos) << r.out;
    EXPECT_NE(SummaryLine(r.err, std::string(name) + ".chm").find("written"), std::string::npos) << r.err;
  }
  // The file that failed leaves no document behind in the output folder.
  EXPECT_FALSE(fs::exists(dir / "broken.docx"));
  const std::string failed = SummaryLine(r.err, "broken.chm");
  EXPECT_NE(failed.find("FAILED"), std::string::npos) << r.err;
  EXPECT_NE(failed.find("not a compiled help file"), std::string::npos) << failed;

  // All well: status 0, and without --output-dir each document lands beside its help file.
  r = Convert({(in.path() / "first.chm").string(), (in.path() / "third.chm").string(), "--quiet"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(in.path() / "first.docx"));
  EXPECT_TRUE(fs::exists(in.path() / "third.docx"));
}

TEST(Batch, OptionsForOneDocumentAndClashingNamesAreRefusedBeforeAnythingIsWritten) {
  TempDir a, b, out;
  fs::copy_file(qm::test::FixtureChm("job-site"), a.path() / "guide.chm");
  fs::copy_file(qm::test::FixtureChm("collect-site"), b.path() / "guide.chm");
  fs::copy_file(qm::test::FixtureChm("collect-site"), b.path() / "other.chm");
  const std::string one = (a.path() / "guide.chm").string(), two = (b.path() / "guide.chm").string(),
                    other = (b.path() / "other.chm").string(), dir = out.path().string();
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{one, two, "--output-dir", dir}, "would both be written"},  // the second would replace the first
      {{one, other, "-o", (out.path() / "x.docx").string()}, "--output-dir"},
      {{one, other, "--title", "T", "--output-dir", dir}, "--title"},
      {{one, other, "--keep-work", (out.path() / "w").string()}, "--keep-work"},
      {{one, "-o", (out.path() / "x.docx").string(), "--output-dir", dir}, "--output-dir"},
  };
  for (const auto& c : cases) {
    RunResult r = Convert(c.args);
    // Status 2 marks a usage error, kept apart from the 1 of a conversion that failed.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The output folder stays empty in every case, so the refusal comes before anything is
    // converted, not after the first file has been written.
    EXPECT_TRUE(fs::is_empty(out.path())) << r.err;
  }
}
