// The office process: LibreOffice for .doc, .odt, .pdf and the contents' page numbers, its time
// bound and clean-up (with stand-in programs), and what a job does without it.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "OutputWord/Office.h"
#include "OutputWord/OutputWord.h"
#include "platform/Files.h"
#include "support/Docx.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sets an environment variable for the test's lifetime.
class EnvSet {
 public:
  // Saves any existing value before overwriting it, so the destructor can put it back; std::getenv
  // returns null for an unset variable, which leaves old_ empty.
  EnvSet(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Restores the saved value, or removes the variable if it was unset before, so later tests see
  // the environment as it was.
  ~EnvSet() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Held as a pointer, so the name passed in must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Writes a shell script under the #!/bin/sh line and gives the owner read, write and execute
// rights, so it can run in place of a real program.
fs::path Script(const fs::path& dir, const std::string& name, const std::string& body) {
  const fs::path p = dir / name;
  test::WriteFile(p, "#!/bin/sh\n" + body);
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

bool Empty(const fs::path& dir) { return fs::is_empty(dir); }

TEST(OfficeText, DestinationsOfALayout) {
  const std::string out =
      "Page  Destination                 Name\n"
      "   3 [ XYZ   86  753 null      ] \"5FToc00000001\"\n"
      "  12 [ XYZ   86  496 null      ] \"Bookmark1\"\n"
      "   4 [ XYZ   86  100 null      ] \"Bookmark1\"\n"
      "garbage line\n";
  // Three rows parse and the header and garbage lines add nothing; Bookmark1 occurs on pages 12
  // and 4, so two distinct names remain.
  auto pages = ParseDestinations(out);
  EXPECT_EQ(pages.size(), 2u);
  // Keys are built with DestinationName, so the test looks names up in the same form the parser
  // stores them.
  EXPECT_EQ(pages[DestinationName("_Toc00000001")], 3);
  EXPECT_EQ(pages[DestinationName("Bookmark1")], 4);  // the first page a name is on
}

TEST(Office, AStubbornProcessIsStoppedAtTheBoundAndLeavesNothing) {
  TempDir t, tmp;
  EnvSet tmpdir("TMPDIR", tmp.path().string());
  const fs::path pidFile = t.path() / "pid";
  // The fake records its shell's PID and then execs sleep, which keeps that PID, so the file names
  // the very process that must be stopped.
  const fs::path fake = Script(t.path(), "soffice", "echo $$ > '" + pidFile.string() + "'\nexec sleep 600\n");
  test::WriteFile(t.path() / "in.docx", "x");
  Office office(fake);
  // A 1.5 s bound against a 600 s sleep: Convert can return only by giving up, and giving up must
  // raise OfficeError.
  office.SetBound(std::chrono::milliseconds(1500));
  try {
    office.Convert(t.path() / "in.docx", t.path() / "out.pdf");
    FAIL() << "a process that never ends was waited for";
  } catch (const OfficeError& e) {
    EXPECT_NE(std::string(e.what()).find("did not finish"), std::string::npos) << e.what();
  }
  const int pid = std::stoi(test::ReadFile(pidFile));
  // Signal 0 sends nothing and only tests whether the process exists; a non-zero result means it
  // is gone.
  EXPECT_NE(::kill(pid, 0), 0) << "the office process is still running";
  EXPECT_FALSE(fs::exists(t.path() / "out.pdf"));
  // TMPDIR points at a fresh directory for this test, so any profile or temporary file the office
  // run leaves there shows up.
  EXPECT_TRUE(Empty(tmp.path())) << "profile or temporary files left behind";
}

TEST(Office, ARestartAskedForIsRetriedAndAFailureNamesItsCause) {
  TempDir t, tmp;
  EnvSet tmpdir("TMPDIR", tmp.path().string());
  const fs::path count = t.path() / "starts";
  // Asks for a restart once (as after making a new profile), then converts: writes the file
  // named after the input into --outdir.
  const fs::path fake = Script(t.path(), "soffice",
                               "echo x >> '" + count.string() + "'\n"
                               "[ $(wc -l < '" + count.string() + "') -eq 1 ] && exit 81\n"
                               "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n"
                               "echo converted > \"$out/$(basename \"$1\" .docx).odt\"\n");
  test::WriteFile(t.path() / "in.docx", "x");
  Office office(fake);
  // The first start exits with 81, and Convert must start the program again; the second run takes
  // the value after --outdir, treats the last argument as the input and writes in.odt there.
  office.Convert(t.path() / "in.docx", t.path() / "out.odt");
  // The script names its output after the input, yet the file is found as out.odt, so Convert must
  // move the result to the requested path.
  EXPECT_EQ(test::ReadFile(t.path() / "out.odt"), "converted\n");
  // Two lines in the count file mean exactly one retry, not a loop.
  EXPECT_EQ(test::ReadFile(count), "x\nx\n");
  EXPECT_TRUE(Empty(tmp.path()));

  // This script prints an error and exits 1 without writing anything; its message must reach the
  // exception text.
  const fs::path failing = Script(t.path(), "broken", "echo 'Error: source file could not be loaded'\nexit 1\n");
  Office broken(failing);
  try {
    broken.Convert(t.path() / "in.docx", t.path() / "other.pdf");
    FAIL() << "a failure was taken for success";
  } catch (const OfficeError& e) {
    EXPECT_NE(std::string(e.what()).find("could not be loaded"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(t.path() / "other.pdf"));
  EXPECT_TRUE(Empty(tmp.path()));
}

// ---- Jobs ----

class Host : public IJobHost {
 public:
  // Counts progress calls only; the job tests use the count to tell how far a run got.
  int reports = 0;
  void UpdateProgress(const JobReport&) override { ++reports; }
  // Answering no to every locked-file question means a locked output is never retried.
  bool AskDeniedFile(const String&) override { return false; }
  void Warning(const String&) override {}
  void OpenDocument(const String&) override {}
};

// Fills the options the job needs, points it at the named fixture and output, and blocks until the
// job ends; OpenResult is off, so nothing is opened afterwards.
void RunJob(TOutputWord& job, const fs::path& out, const std::string& fixture = "job-site") {
  job.chm = FromNativePath(test::FixtureChm(fixture));
  job.pdf = FromNativePath(out);
  job.Title = u"Job Fixture Title";
  job.TOCCaption = u"Contents";
  job.HintFormat = u"see [Title No.]";
  job.Addenda = u"Addenda";
  job.OpenResult = false;
  job.Start();
  job.Wait();
}

TEST(OfficeJob, WithoutLibreOfficeOtherFormatsFailAtOnceAndADocxSaysWhereItsNumbersComeFrom) {
  // Setting the office program to "none" makes LibreOffice unavailable for the whole test.
  EnvSet none("QUILLMERE_SOFFICE", "none");
  TempDir t;
  for (const char* name : {"a.doc", "a.pdf", "a.odt", "a.rtf"}) {
    Host host;
    TOutputWord job(host);
    RunJob(job, t.path() / name);
    EXPECT_FALSE(job.Done()) << name;
    EXPECT_NE(ToUtf8(job.FailureMessage()).find(Office::kPackage), std::string::npos) << ToUtf8(job.FailureMessage());
    // Fewer than five progress reports shows that each non-docx job failed near its start rather
    // than after building the document.
    EXPECT_LT(host.reports, 5) << name << ": the work was done before failing";
  }
  // None of the four failed runs left a file or folder behind.
  EXPECT_TRUE(Empty(t.path()));
  Host host;
  TOutputWord job(host);
  RunJob(job, t.path() / "a.docx");
  ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
  // Without an office program the .docx still succeeds, but it carries exactly one notice, and
  // that notice mentions Word.
  ASSERT_EQ(job.Notices().size(), 1u);
  EXPECT_NE(ToUtf8(job.Notices()[0]).find("Word"), std::string::npos);
}

// The paragraphs of the document's index: (style, text).
std::vector<std::pair<std::string, std::string>> IndexParagraphs(const fs::path& docx) {
  // Collects every paragraph whose style name starts with "Index", in document order, as its style
  // and its visible text.
  test::DocxPackage pkg(docx);
  auto xml = pkg.Xml("word/document.xml");
  std::vector<std::pair<std::string, std::string>> out;
  for (auto p : xml->select_nodes("//w:p[w:pPr/w:pStyle[starts-with(@w:val,'Index')]]"))
    out.emplace_back(p.node().select_node("w:pPr/w:pStyle").node().attribute("w:val").value(), test::TextOf(p.node()));
  return out;
}

TEST(OfficeJob, TheKeywordsMakeAnIndexAtTheEnd) {
  EnvSet none("QUILLMERE_SOFFICE", "none");
  TempDir t;
  Host host;
  TOutputWord job(host);
  job.IndexCaption = u"Index of terms";
  RunJob(job, t.path() / "k.docx", "keywords");
  ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
  test::ExpectSoundDocx(t.path() / "k.docx");
  test::DocxPackage pkg(t.path() / "k.docx");
  const std::string xml = pkg.Read("word/document.xml");
  // Entry fields at the headings: subentries after a colon, a colon of the keyword escaped, a
  // slash of the keyword kept.
  for (const char* code : {"XE &quot;files:opening&quot;", "XE &quot;Printer\\: setup&quot;", "XE &quot;and/or&quot;"})
    EXPECT_NE(xml.find(code), std::string::npos) << code;
  // The caption marks where the index begins, and the last topic's text, "Printing", must come
  // before it.
  const size_t caption = xml.find("Index of terms");
  ASSERT_NE(caption, std::string::npos);
  EXPECT_LT(xml.find("Printing"), caption) << "the index is not at the end";
  // Without a layout the entries wait for their numbers (the reader refreshes the field).
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Index1", "and/or"}, {"Index1", "files"}, {"Index2", "opening"}, {"Index2", "saving"}, {"Index1", "Printer: setup"}};
  // The order ignores case, since by byte value "Printer" would sort before "and/or"; subentries
  // follow their main entry as Index2, and no page numbers are present yet.
  EXPECT_EQ(IndexParagraphs(t.path() / "k.docx"), want);
  EXPECT_NE(pkg.Read("word/settings.xml").find("updateFields"), std::string::npos);

  Host host2;
  TOutputWord plain(host2);
  // With Index off, the document has neither index paragraphs nor XE entry fields.
  plain.Index = false;
  RunJob(plain, t.path() / "plain.docx", "keywords");
  ASSERT_TRUE(plain.Done());
  EXPECT_TRUE(IndexParagraphs(t.path() / "plain.docx").empty());
  EXPECT_EQ(test::DocxPackage(t.path() / "plain.docx").Read("word/document.xml").find("XE &quot;"), std::string::npos);
}

// Finds args[0] with FindProgram, runs it with the remaining arguments and returns only the
// captured out text.
std::string Output(const std::vector<std::string>& args) {
  return test::RunProgram(test::FindProgram(args[0]), {args.begin() + 1, args.end()}).out;
}

// Page texts of a PDF, one per page.
std::vector<std::string> PdfPages(const fs::path& pdf) {
  std::vector<std::string> pages;
  // "-" sends pdftotext's text to standard output, and -layout keeps each line's horizontal
  // spacing.
  std::string all = Output({"pdftotext", "-layout", pdf.string(), "-"});
  std::stringstream ss(all);
  std::string page;
  while (std::getline(ss, page, '\f')) pages.push_back(page);
  // Pages are split at form feeds; the piece after the last one holds only spaces and newlines, so
  // it is dropped and each entry is a real page.
  if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
  return pages;
}

class OfficeJobReal : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp, so without either program the variable is never set; env_ is
  // optional so that EnvSet is built only after the check and restored when the fixture is
  // destroyed.
  void SetUp() override {
    if (test::FindProgram("soffice").empty() || test::FindProgram("pdftotext").empty())
      GTEST_SKIP() << "LibreOffice (package libreoffice-writer-nogui) or poppler-utils is not installed";
    env_.emplace("QUILLMERE_SOFFICE", "soffice");
  }
  std::optional<EnvSet> env_;
};

TEST_F(OfficeJobReal, TheContentsCarryThePagesTheHeadingsAreOn) {
  TempDir t;
  Host host;
  TOutputWord job(host);
  job.StartNewPage = 2;  // every topic on a page of its own: several pages to number
  RunJob(job, t.path() / "numbered.docx");
  ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
  // With a working office program, no notice is expected.
  EXPECT_TRUE(job.Notices().empty());
  test::ExpectSoundDocx(t.path() / "numbered.docx");

  // Each contents entry: its text and the number written into its page reference.
  test::DocxPackage pkg(t.path() / "numbered.docx");
  auto xml = pkg.Xml("word/document.xml");
  std::vector<std::pair<std::string, int>> entries;
  for (auto p : xml->select_nodes("//w:p[w:pPr/w:pStyle[starts-with(@w:val,'TOC')]]")) {
    std::string text = test::TextOf(p.node());
    // The page number is the run of digits at the end of the entry: for "2.1 Beta\t5" the last
    // non-digit is the tab, the number is 5, and the text with blanks trimmed before it is "2.1
    // Beta".
    const size_t tab = text.find_last_not_of("0123456789");
    ASSERT_NE(tab, std::string::npos);
    ASSERT_LT(tab + 1, text.size()) << "no page number in '" << text << "'";
    entries.emplace_back(text.substr(0, text.find_last_not_of(" \t", tab) + 1), std::stoi(text.substr(tab + 1)));
  }
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(pkg.Read("word/settings.xml").find("updateFields"), std::string::npos)
      << "numbers that are there need no refresh";

  // The pages as LibreOffice lays them out: the footer's number is the page's last line.
  auto office = test::OpenWithLibreOffice(t.path() / "numbered.docx", t.path() / "pdf");
  ASSERT_TRUE(office.opened) << office.message;
  std::map<int, std::string> byNumber;
  // Each page is trimmed of trailing newlines and spaces; if its last line is all digits after
  // leading spaces, that number keys the page, and pages without such a line, like the cover, are
  // left out.
  for (const std::string& page : PdfPages(office.pdf)) {
    std::string s = page;
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    const size_t nl = s.find_last_of('\n');
    const std::string last = s.substr(nl == std::string::npos ? 0 : nl + 1);
    const size_t d = last.find_first_not_of(' ');
    if (d != std::string::npos && last.find_first_not_of("0123456789", d) == std::string::npos)
      byNumber[std::stoi(last.substr(d))] = s;
  }
  for (const auto& [text, number] : entries) {
    ASSERT_TRUE(byNumber.count(number)) << text << " -> page " << number << ", which has no such number";
    // On its page the heading stands at the start of a line (the contents page lists it after
    // spaces and before dots).
    EXPECT_NE(byNumber[number].find("\n" + text + "\n"), std::string::npos)
        << "'" << text << "' is not on page " << number << ":\n" << byNumber[number];
  }
}

TEST_F(OfficeJobReal, TheIndexCarriesThePagesOfItsTopics) {
  TempDir t;
  Host host;
  TOutputWord job(host);
  job.StartNewPage = 2;  // each topic on a page of its own
  RunJob(job, t.path() / "k.docx", "keywords");
  ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
  test::ExpectSoundDocx(t.path() / "k.docx");
  // The contents' numbers are checked against the layout above; the index must agree with them.
  test::DocxPackage pkg(t.path() / "k.docx");
  auto xml = pkg.Xml("word/document.xml");
  std::map<std::string, std::string> topicPage;
  for (auto p : xml->select_nodes("//w:p[w:pPr/w:pStyle[starts-with(@w:val,'TOC')]]")) {
    std::string text = test::TextOf(p.node());
    // Splits off the trailing digits as in the contents test, but keeps the number as text so it
    // can be joined into the expected index lines.
    const size_t d = text.find_last_not_of("0123456789");
    topicPage[text.substr(0, text.find_last_not_of(" \t", d) + 1)] = text.substr(d + 1);
  }
  ASSERT_EQ(topicPage.size(), 3u);
  const std::string opening = topicPage["1. Opening files"], saving = topicPage["2. Saving files"],
                    printing = topicPage["3. Printing"];
  ASSERT_FALSE(opening.empty());
  // Each topic starts its own page, so the first two topics must have different numbers, and the
  // check cannot pass with every topic on one page.
  ASSERT_NE(opening, saving);
  // Page lists follow topic order: "Printer: setup" is keyed in the second and third topics, so it
  // carries both numbers.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Index1", "and/or, " + printing},
      {"Index1", "files, " + opening},
      {"Index2", "opening, " + opening},
      {"Index2", "saving, " + saving},
      {"Index1", "Printer: setup, " + saving + ", " + printing}};
  EXPECT_EQ(IndexParagraphs(t.path() / "k.docx"), want);
}

TEST_F(OfficeJobReal, DocOdtAndPdfComeFromTheFinishedDocument) {
  TempDir t;
  {
    Host host;
    TOutputWord job(host);
    RunJob(job, t.path() / "old.doc");
    ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
    const std::string bytes = test::ReadFile(t.path() / "old.doc");
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) << "not a Word 97-2003 file";
    // The .doc is opened again with LibreOffice and turned into a PDF, whose text must hold the
    // title and the contents caption.
    auto back = test::OpenWithLibreOffice(t.path() / "old.doc", t.path() / "back");
    ASSERT_TRUE(back.opened) << back.message;
    const std::string text = Output({"pdftotext", back.pdf.string(), "-"});
    EXPECT_NE(text.find("Job Fixture Title"), std::string::npos);
    EXPECT_NE(text.find("Contents"), std::string::npos);
  }
  {
    Host host;
    TOutputWord job(host);
    RunJob(job, t.path() / "open.odt");
    ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
    test::DocxPackage odt(t.path() / "open.odt");  // any zip
    EXPECT_EQ(odt.Read("mimetype"), "application/vnd.oasis.opendocument.text");
  }
  {
    Host host;
    TOutputWord job(host);
    job.Panes = 1;       // bookmarks and pages
    job.PageLayout = 3;  // continuous facing
    RunJob(job, t.path() / "print.pdf");
    ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
    const std::string pdf = test::ReadFile(t.path() / "print.pdf");
    // The raw PDF bytes are searched for the outline and viewer-preference keys that the Panes and
    // PageLayout settings should produce.
    EXPECT_NE(pdf.find("/Outlines"), std::string::npos) << "no outline";
    EXPECT_NE(pdf.find("/UseOutlines"), std::string::npos) << "does not open with the outline";
    EXPECT_NE(pdf.find("/PageLayout/TwoColumn"), std::string::npos) << "not two pages side by side";
  }
  // Nothing of the office process or the job is left beside the outputs.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(t.path())) names.insert(e.path().filename().string());
  // "back" is the folder the reopened .doc was converted into; any other name would be something
  // left over by a job or by the office process.
  EXPECT_EQ(names, (std::set<std::string>{"back", "old.doc", "open.odt", "print.pdf"}));
}

}  // namespace
}  // namespace qm
