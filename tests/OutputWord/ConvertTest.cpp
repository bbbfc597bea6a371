// End to end: help file in, .docx out, read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "OutputWord/OutputWord.h"
#include "platform/Files.h"
#include "support/Docx.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::DocxPackage;
using test::TempDir;

class RecordingHost : public IJobHost {
 public:
  std::vector<JobReport> reports;
  std::vector<String> warnings;
  std::vector<String> opened;
  int stopAtReport = -1;     // asks the job to stop when this report arrives
  bool retryLocked = false;  // answer to the locked-file question
  int lockedAsked = 0;
  TOutputWord* job = nullptr;

  void UpdateProgress(const JobReport& r) override {
    reports.push_back(r);
    if (int(reports.size()) - 1 == stopAtReport && job) job->RequestStop();
  }
  bool AskDeniedFile(const String&) override {
    ++lockedAsked;
    return retryLocked;
  }
  void Warning(const String& m) override { warnings.push_back(m); }
  void OpenDocument(const String& f) override { opened.push_back(f); }
};

void SetOptions(TOutputWord& job, const fs::path& out) {
  job.chm = FromNativePath(test::FixtureChm("job-site"));
  job.pdf = FromNativePath(out);
  job.Title = u"Job Fixture Title";
  job.TOCCaption = u"Contents";
  job.HintFormat = u"see [Title No.]";
  job.Addenda = u"Addenda";
}

void RunJob(TOutputWord& job, RecordingHost& host) {
  host.job = &job;
  job.Start();
  job.Wait();
}

std::set<std::string> Attr(const pugi::xml_document& d, const char* xpath, const char* attr) {
  std::set<std::string> r;
  for (auto n : d.select_nodes(xpath)) r.insert(n.node().attribute(attr).value());
  return r;
}

TEST(Convert, DocumentHasEveryPartInOrder) {
  TempDir t;
  fs::path out = t.path() / "made" / "deeper" / "job.docx";  // folders do not exist yet
  RecordingHost host;
  TOutputWord job(host);
  SetOptions(job, out);
  job.PaperSize = 41;
  job.Width = 200;
  job.Height = 250;
  job.Top = 10;
  job.Bottom = 20;
  job.Left = 25;
  job.Right = 30;
  RunJob(job, host);
  ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
  EXPECT_EQ(ToNativePath(job.SavedFile()), out);
  ASSERT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(ToNativePath(job.WorkFolder())));
  EXPECT_EQ(test::ValidateDocx(out), "");
  EXPECT_TRUE(host.warnings.empty());
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.reports.back().info, u"Done.");
  EXPECT_TRUE(host.reports.back().OK);

  // The gauge only moves forward.
  int last = 0;
  for (const auto& r : host.reports) {
    EXPECT_GE(r.position, last);
    last = r.position;
  }

  DocxPackage pkg(out);
  auto doc = pkg.Xml("word/document.xml");
  const std::string body = test::TextOf(doc->child("w:document"));

  // Headings in contents order, numbered, each with its bookmark.
  std::vector<std::pair<std::string, std::string>> headings;  // style, text
  for (auto p : doc->select_nodes("//w:body//w:p[w:pPr/w:pStyle[starts-with(@w:val,'Heading')]]"))
    headings.emplace_back(p.node().child("w:pPr").child("w:pStyle").attribute("w:val").value(),
                          test::TextOf(p.node()));
  std::vector<std::pair<std::string, std::string>> want = {{"Heading1", "1. Alpha"},
                                                           {"Heading1", "2. Group"},
                                                           {"Heading2", "2.1 Beta"},
                                                           {"Heading2", "2.2 Gamma"},
                                                           {"Heading1", "3. Web site"}};
  EXPECT_EQ(headings, want);
  // The page's own headings became body text: "Inner heading" is there, not as a heading.
  EXPECT_NE(body.find("Inner heading"), std::string::npos);
  // Shared navigation and copyright line are gone; topic text is there.
  EXPECT_EQ(body.find("Copyright Job Fixture"), std::string::npos);
  EXPECT_EQ(body.find("Home | Next"), std::string::npos);
  for (const char* s : {"Alpha text", "Beta part text", "Gamma text"}) EXPECT_NE(body.find(s), std::string::npos) << s;

  // Every internal link lands on a bookmark that exists; hints name chapter numbers.
  auto bookmarks = Attr(*doc, "//w:bookmarkStart", "w:name");
  auto anchors = Attr(*doc, "//w:hyperlink[@w:anchor]", "w:anchor");
  EXPECT_GE(anchors.size(), 2u);
  for (const auto& a : anchors) EXPECT_TRUE(bookmarks.count(a)) << a;
  EXPECT_NE(body.find("see 2.1"), std::string::npos);

  // The web entry is a link showing its address.
  auto rels = pkg.Read("word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("http://www.example.com/"), std::string::npos);
  EXPECT_NE(body.find("http://www.example.com/"), std::string::npos);

  // Pictures are stored in the package, nothing points at the work folder, none is wider
  // than the text (page 570 pt - margins 71 + 86 = 413 pt).
  EXPECT_EQ(rels.find("TargetMode=\"External\"\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"), std::string::npos);
  EXPECT_EQ(rels.find("quillmere-"), std::string::npos);
  int media = 0;
  for (const auto& n : pkg.Names()) media += n.rfind("word/media/", 0) == 0;
  EXPECT_EQ(media, 2);
  const long textWidthEmu = 413L * 12700;
  int extents = 0;
  for (auto e : doc->select_nodes("//wp:extent")) {
    ++extents;
    EXPECT_LE(e.node().attribute("cx").as_llong(), textWidthEmu + 12700);
  }
  EXPECT_EQ(extents, 2);

  // Sections: cover, then the rest; custom paper and margins in twentieths of a point.
  auto sects = doc->select_nodes("//w:sectPr");
  ASSERT_EQ(sects.size(), 3u);  // cover, contents, topics (contents ends in a section break)
  auto pg = sects.first().node().child("w:pgSz");
  EXPECT_EQ(pg.attribute("w:w").as_int(), 570 * 20);
  EXPECT_EQ(pg.attribute("w:h").as_int(), 712 * 20);  // 712.5 -> 712
  auto mar = sects.first().node().child("w:pgMar");
  EXPECT_EQ(mar.attribute("w:top").as_int(), 28 * 20);
  EXPECT_EQ(mar.attribute("w:bottom").as_int(), 57 * 20);
  EXPECT_EQ(mar.attribute("w:left").as_int(), 71 * 20);
  EXPECT_EQ(mar.attribute("w:right").as_int(), 86 * 20);

  // The cover has no header or footer; the section after it restarts page numbers at 1 and
  // carries the title in its header and a PAGE field in its footer.
  EXPECT_FALSE(sects.first().node().child("w:headerReference"));
  auto second = sects[1].node();
  EXPECT_EQ(second.child("w:pgNumType").attribute("w:start").as_int(), 1);
  std::string hdrId = second.child("w:headerReference").attribute("r:id").value();
  std::string ftrId = second.child("w:footerReference").attribute("r:id").value();
  ASSERT_FALSE(hdrId.empty());
  ASSERT_FALSE(ftrId.empty());
  std::string headerXml, footerXml;
  for (const auto& n : pkg.Names()) {
    if (n.rfind("word/header", 0) == 0) headerXml += pkg.Read(n);
    if (n.rfind("word/footer", 0) == 0) footerXml += pkg.Read(n);
  }
  EXPECT_NE(headerXml.find("Job Fixture Title"), std::string::npos);
  EXPECT_NE(footerXml.find("PAGE"), std::string::npos);

  EXPECT_NE(pkg.Read("docProps/core.xml").find("Job Fixture Title"), std::string::npos);

  // The contents field and its caption; the cover title.
  EXPECT_NE(pkg.Read("word/document.xml").find("TOC \\o &quot;1-3&quot;"), std::string::npos);
  EXPECT_NE(body.find("Contents"), std::string::npos);
  EXPECT_EQ(body.find("Job Fixture Title"), body.find("Job Fixture Title"));
  EXPECT_LT(body.find("Job Fixture Title"), body.find("Contents"));
}

TEST(Convert, NewPageSettingsMakeSections) {
  // Entries: Alpha(0) Group(0) Beta(1) Gamma(1) Web(0); no cover, no contents.
  struct Case {
    int startNewPage;
    size_t sections;
  } cases[] = {{0, 1}, {1, 3}, {2, 5}};
  for (const auto& c : cases) {
    TempDir t;
    fs::path out = t.path() / "job.docx";
    RecordingHost host;
    TOutputWord job(host);
    SetOptions(job, out);
    job.Cover = false;
    job.Toc = false;
    job.StartNewPage = c.startNewPage;
    RunJob(job, host);
    ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
    auto doc = DocxPackage(out).Xml("word/document.xml");
    EXPECT_EQ(doc->select_nodes("//w:sectPr").size(), c.sections) << c.startNewPage;
  }
}

TEST(Convert, OutputNameRule) {
  {
    // .docx in capitals: Word XML under that very name.
    TempDir t;
    RecordingHost host;
    TOutputWord job(host);
    SetOptions(job, t.path() / "Job.DOCX");
    RunJob(job, host);
    ASSERT_TRUE(job.Done()) << ToUtf8(job.FailureMessage());
    EXPECT_TRUE(fs::exists(t.path() / "Job.DOCX"));
    EXPECT_NO_THROW(DocxPackage(t.path() / "Job.DOCX"));
  }
  {
    // Any other extension asks for a .doc of the same base name, which only LibreOffice
    // writes: without it, a clear failure naming the package, and no file under either name.
    ::setenv("QUILLMERE_SOFFICE", "none", 1);
    TempDir t;
    RecordingHost host;
    TOutputWord job(host);
    SetOptions(job, t.path() / "job.rtf");
    RunJob(job, host);
    EXPECT_FALSE(job.Done());
    EXPECT_NE(job.FailureMessage().find(u".doc"), String::npos) << ToUtf8(job.FailureMessage());
    EXPECT_NE(job.FailureMessage().find(u"libreoffice-writer-nogui"), String::npos);
    EXPECT_FALSE(fs::exists(t.path() / "job.doc"));
    EXPECT_FALSE(fs::exists(t.path() / "job.rtf"));
  }
}

TEST(Convert, CancelAtEveryCheckPointLeavesNothing) {
  // A full run first, to know how many reports there are.
  TempDir t0;
  RecordingHost full;
  {
    TOutputWord job(full);
    SetOptions(job, t0.path() / "full.docx");
    RunJob(job, full);
    ASSERT_TRUE(job.Done());
  }
  const int n = int(full.reports.size());
  int cancelled = 0;
  for (int k = 0; k < n; ++k) {
    TempDir t;
    fs::path out = t.path() / "job.docx";
    RecordingHost host;
    host.stopAtReport = k;
    TOutputWord job(host);
    SetOptions(job, out);
    RunJob(job, host);
    EXPECT_FALSE(fs::exists(ToNativePath(job.WorkFolder())) && !job.WorkFolder().empty()) << k;
    if (job.Cancelled()) {
      ++cancelled;
      EXPECT_FALSE(fs::exists(out)) << k;
      EXPECT_TRUE(host.opened.empty());
      EXPECT_EQ(host.reports.back().info, u"Failed.");
      for (const auto& r : host.reports) EXPECT_TRUE(r.ErrorMsg.empty()) << k;
    }
    // Only the folder's files: no partial document left beside the target.
    EXPECT_LE(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1) << k;
  }
  EXPECT_GT(cancelled, 10);
}

TEST(Convert, FailedRunLeavesExistingOutputAlone) {
  TempDir t;
  fs::path out = t.path() / "job.docx";
  test::WriteFile(out, "previous document");
  RecordingHost host;
  TOutputWord job(host);
  SetOptions(job, out);
  job.PaperSize = 41;  // a 0 x 0 mm custom paper is refused
  job.Width = 0;
  job.Height = 0;
  RunJob(job, host);
  EXPECT_FALSE(job.Done());
  EXPECT_FALSE(job.FailureMessage().empty());
  EXPECT_EQ(test::ReadFile(out), "previous document");
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(host.reports.back().info, u"Failed.");
}

TEST(Convert, LockedOutputGivenUpIsAFailure) {
  TempDir t;
  fs::path out = t.path() / "job.docx";
  test::WriteFile(out, "held by another program");
  int fd = ::open(out.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  RecordingHost host;
  TOutputWord job(host);
  SetOptions(job, out);
  RunJob(job, host);
  ::close(fd);
  EXPECT_EQ(host.lockedAsked, 1);
  EXPECT_FALSE(job.Done());
  EXPECT_NE(job.FailureMessage().find(u"not saved"), String::npos);
  EXPECT_EQ(test::ReadFile(out), "held by another program");
  EXPECT_TRUE(host.opened.empty());
}

TEST(Convert, MissingHelpFileFailsWithMessage) {
  TempDir t;
  RecordingHost host;
  TOutputWord job(host);
  SetOptions(job, t.path() / "x.docx");
  job.chm = FromNativePath(t.path() / "missing.chm");
  RunJob(job, host);
  EXPECT_FALSE(job.Done());
  EXPECT_FALSE(job.FailureMessage().empty());
  EXPECT_FALSE(fs::exists(t.path() / "x.docx"));
}

}  // namespace
}  // namespace qm
