// Extraction of help files: every user file at its path, system data skipped, names that would
// land outside the target folder refused, damaged files reported by name.
#include "platform/ChmArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/Process.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qm::ChmArchive;
using qm::ChmEntryKind;
using qm::test::ReadFile;
using qm::test::TempDir;
using qm::test::WriteFile;

namespace {

// Collects every non-directory entry as a path relative to dir with forward slashes, such as
// "topics/a.htm"; because the result is a set, two trees can be compared with one EXPECT_EQ.
std::set<std::string> FilesBelow(const fs::path& dir) {
  std::set<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (!e.is_directory()) out.insert(fs::relative(e.path(), dir).generic_string());
  return out;
}

// Replaces one stored name by another of the same length, as a hostile compiler could write.
void Rename(std::string& chm, const std::string& from, const std::string& to) {
  // Equal lengths mean no byte after the name moves, so the rest of the archive still reads. A
  // fatal assertion here returns only from Rename, not from the calling test.
  ASSERT_EQ(from.size(), to.size());
  // Only the first occurrence is replaced.
  size_t at = chm.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  chm.replace(at, from.size(), to);
}

}  // namespace

TEST(ChmArchive, ExtractsEveryProjectFileByteForByteAndNoSystemData) {
  TempDir t;
  ChmArchive a(qm::test::FixtureChm("load-nested"));
  // The report gives a count of files written and the stored names that were refused; a clean
  // fixture should refuse nothing.
  const qm::ChmExtractReport r = a.ExtractAll(t.path());
  EXPECT_TRUE(r.Refused.empty());

  const fs::path src = qm::test::FixtureSource("load-nested");
  int projectFiles = 0;
  for (auto& e : fs::recursive_directory_iterator(src)) {
    // The project file is not expected among the extracted files, so it is neither checked nor
    // counted.
    if (e.is_directory() || e.path().extension() == ".hhp") continue;
    ++projectFiles;
    const fs::path rel = fs::relative(e.path(), src);
    ASSERT_TRUE(fs::exists(t.path() / rel)) << rel;
    EXPECT_EQ(ReadFile(t.path() / rel), ReadFile(e.path())) << rel;
  }
  const std::set<std::string> written = FilesBelow(t.path());
  EXPECT_EQ(r.Written, int(written.size()));
  // At least every source file must be on disk; Written must match exactly what is on disk.
  EXPECT_GE(int(written.size()), projectFiles);

  // The compiler's own records are listed but never written.
  int system = 0;
  // Entries lists every stored name, system records included, so the count shows the fixture does
  // contain system data that extraction has to skip.
  for (const auto& e : a.Entries())
    if (qm::ClassifyChmEntry(e.Name) == ChmEntryKind::System) ++system;
  EXPECT_GT(system, 0);
  // System names begin with '#' or '$' after the leading slash; "_#_README_#_" is a user file, so
  // only the first character is tested.
  for (const std::string& f : written) EXPECT_TRUE(f[0] != '#' && f[0] != '$') << f;
}

TEST(ChmArchive, OpensBothHeaderGuidsAlike) {
  // chmcmd writes 0x10 at 0x28, Microsoft's compiler 0x11.
  TempDir t;
  std::string bytes = ReadFile(qm::test::FixtureChm("load-toc"));
  // The chmcmd-built fixture must hold 0x10 here; otherwise changing it to 0x11 would test
  // nothing.
  ASSERT_EQ(static_cast<unsigned char>(bytes[0x28]), 0x10);
  bytes[0x28] = char(0x11);
  WriteFile(t.path() / "ms.chm", bytes);
  ChmArchive chmcmd(qm::test::FixtureChm("load-toc")), ms(t.path() / "ms.chm");
  // The same count and the same names in the same order show that this byte does not change how
  // the directory is read.
  ASSERT_EQ(ms.Entries().size(), chmcmd.Entries().size());
  for (size_t i = 0; i < ms.Entries().size(); ++i) EXPECT_EQ(ms.Entries()[i].Name, chmcmd.Entries()[i].Name);
}

TEST(ChmArchive, ReadsEveryDirectoryChunkOfALargeProject) {
  // Enough pages for several directory chunks: the first chunk's files must not go missing.
  TempDir t;
  const fs::path proj = t.path() / "proj";
  std::string hhp = "[OPTIONS]\nCompiled file=many.chm\nTitle=Many\n\n[FILES]\n";
  // 300 pages with long names make the directory large enough to need several chunks.
  for (int i = 0; i < 300; ++i) {
    const std::string name = "topics/page-with-a-long-name-" + std::to_string(i) + ".htm";
    hhp += name + "\n";
    WriteFile(proj / name, "<html><body>page " + std::to_string(i) + "</body></html>");
  }
  WriteFile(proj / "many.hhp", hhp);
  qm::ProcessOptions o;
  o.WorkingDirectory = proj;
  // chmcmd must be on PATH; its captured output is shown if no .chm was produced.
  const qm::ProcessResult c = qm::RunHidden({"chmcmd", "many.hhp"}, o);
  ASSERT_TRUE(fs::exists(proj / "many.chm")) << c.Output;

  ChmArchive a(proj / "many.chm");
  // The report is not checked: only the presence and bytes of each page matter here.
  a.ExtractAll(t.path() / "out");
  for (int i = 0; i < 300; ++i) {
    const std::string name = "topics/page-with-a-long-name-" + std::to_string(i) + ".htm";
    ASSERT_TRUE(fs::exists(t.path() / "out" / name)) << name;
    EXPECT_EQ(ReadFile(t.path() / "out" / name), ReadFile(proj / name));
  }
}

TEST(ChmArchive, ClassifiesStoredNames) {
  struct Case {
    const char* name;
    ChmEntryKind kind;
    const char* target;  // relative path for user files
  } cases[] = {
      {"/index.htm", ChmEntryKind::UserFile, "index.htm"},
      {"/html/a b.htm", ChmEntryKind::UserFile, "html/a b.htm"},
      {"/html\\sub\\x.htm", ChmEntryKind::UserFile, "html/sub/x.htm"},
      {"/a//b/./c.htm", ChmEntryKind::UserFile, "a/b/c.htm"},
      {"/_#_README_#_", ChmEntryKind::UserFile, "_#_README_#_"},
      {"/#SYSTEM", ChmEntryKind::System, nullptr},
      {"/$WWKeywordLinks/BTree", ChmEntryKind::System, nullptr},
      {"::DataSpace/NameList", ChmEntryKind::System, nullptr},
      {"/html/", ChmEntryKind::Directory, nullptr},
      {"/", ChmEntryKind::Directory, nullptr},
      {"/../x.htm", ChmEntryKind::Unsafe, nullptr},
      {"/a/../../x.htm", ChmEntryKind::Unsafe, nullptr},
      {"/a\\..\\x.htm", ChmEntryKind::Unsafe, nullptr},
      {"//etc/x.htm", ChmEntryKind::Unsafe, nullptr},
      {"/\\x.htm", ChmEntryKind::Unsafe, nullptr},
      {"/C:/x.htm", ChmEntryKind::Unsafe, nullptr},
      {"/a.htm:stream", ChmEntryKind::Unsafe, nullptr},
      {"/a/..", ChmEntryKind::Unsafe, nullptr},
  };
  // Each name is checked twice. ClassifyChmEntry gives its kind, and ChmEntryTarget gives a
  // relative path for user files only. For example, "/html\\sub\\x.htm" becomes "html/sub/x.htm"
  // because backslashes count as separators, and "/a//b/./c.htm" becomes "a/b/c.htm" because empty
  // and "." segments are dropped.
  for (const Case& c : cases) {
    EXPECT_EQ(qm::ClassifyChmEntry(c.name), c.kind) << c.name;
    auto target = qm::ChmEntryTarget(c.name);
    if (c.target) {
      ASSERT_TRUE(target.has_value()) << c.name;
      EXPECT_EQ(target->generic_string(), c.target);
    } else {
      EXPECT_FALSE(target.has_value()) << c.name;
    }
  }
}

TEST(ChmArchive, NamesThatClimbOutAreRefusedAndNothingLandsOutside) {
  TempDir t;
  std::string bytes = ReadFile(qm::test::FixtureChm("load-escape"));
  // Each name takes a different route: ".." from the top, a doubled leading slash, ".." after one
  // folder, backslash separators, and a drive letter. Each is 20 characters, the length of
  // "/escape-target-1.htm", which is why "escape55" carries two digits.
  const std::vector<std::string> hostile = {"/../../../escape.htm", "//tmp/qm-escape2.htm", "/a/../../escape3.htm",
                                            "/a\\..\\..\\escape4.htm", "/C:/tmp/escape55.htm"};
  for (size_t i = 0; i < hostile.size(); ++i)
    Rename(bytes, "/escape-target-" + std::to_string(i + 1) + ".htm", hostile[i]);
  WriteFile(t.path() / "hostile.chm", bytes);
  // The absolute target must not exist beforehand, or the check after extraction would prove
  // nothing.
  ASSERT_FALSE(fs::exists("/tmp/qm-escape2.htm"));

  // Four levels deep, so that "/../../../escape.htm", if followed, would land at a/escape.htm
  // inside the temporary folder, where the final sweep would find it.
  const fs::path root = t.path() / "a" / "b" / "c" / "root";
  ChmArchive a(t.path() / "hostile.chm");
  const qm::ChmExtractReport r = a.ExtractAll(root);

  // The order of Refused is not checked; both lists are sorted before the comparison.
  std::vector<std::string> refused = r.Refused;
  std::sort(refused.begin(), refused.end());
  std::vector<std::string> expected = hostile;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(refused, expected);
  // The one ordinary page is still written: refusing names does not end the extraction.
  EXPECT_TRUE(fs::exists(root / "kept.htm"));
  EXPECT_FALSE(fs::exists("/tmp/qm-escape2.htm"));
  // Everything below the temporary folder is the help file and what went into root.
  std::set<std::string> all = FilesBelow(t.path());
  all.erase("hostile.chm");
  std::set<std::string> inRoot;
  for (const std::string& f : FilesBelow(root)) inRoot.insert("a/b/c/root/" + f);
  EXPECT_EQ(all, inRoot);
}

// The archive is named kept.htm and extracts into its own folder, so its page "/kept.htm" would
// write over it; that one name must be refused while the other pages are written.
TEST(ChmArchive, NeverOverwritesTheHelpFileBeingRead) {
  TempDir t;
  // The help file sits where one of its own pages would go.
  const fs::path inside = t.path() / "kept.htm";
  fs::copy_file(qm::test::FixtureChm("load-escape"), inside);
  const std::string before = ReadFile(inside);
  ChmArchive a(inside);
  const qm::ChmExtractReport r = a.ExtractAll(t.path());
  EXPECT_EQ(ReadFile(inside), before);
  EXPECT_EQ(r.Refused, std::vector<std::string>{"/kept.htm"});
  EXPECT_TRUE(fs::exists(t.path() / "escape-target-1.htm"));
}

TEST(ChmArchive, DamagedOrMissingFilesGiveAnErrorNamingTheFile) {
  TempDir t;
  const std::string whole = ReadFile(qm::test::FixtureChm("load-nested"));
  // The cuts run from an empty file and a 20-byte header fragment up to a copy missing only its
  // last byte. Each must raise ChmError, either when the archive is opened or during extraction.
  const size_t cuts[] = {0, 20, 0x60, whole.size() / 4, whole.size() / 2, whole.size() - 1};
  for (size_t cut : cuts) {
    const fs::path p = t.path() / ("cut-" + std::to_string(cut) + ".chm");
    WriteFile(p, whole.substr(0, cut));
    try {
      // The second argument is the name used in messages, so the error must mention shown-name.chm
      // and not the cut-N path.
      ChmArchive a(p, "shown-name.chm");
      a.ExtractAll(t.path() / ("out-" + std::to_string(cut)));
      // Reached only when nothing was thrown; an exception of another type escapes the try and
      // fails the test.
      ADD_FAILURE() << "no error for a copy cut at " << cut;
    } catch (const qm::ChmError& e) {
      EXPECT_NE(std::string(e.what()).find("shown-name.chm"), std::string::npos) << e.what();
    }
  }
  WriteFile(t.path() / "text.chm", "This is a text file, not a help file.\n");
  struct Bad {
    fs::path file;
    const char* says;
  } bad[] = {{t.path() / "text.chm", "not a compiled help file"},
             {t.path() / "missing.chm", "cannot be opened"},
             {t.path(), "folder"}};
  for (const Bad& b : bad) {
    try {
      ChmArchive a(b.file);
      ADD_FAILURE() << b.file;
    } catch (const qm::ChmError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
      // With no name given, the message must carry the path itself.
      EXPECT_NE(std::string(e.what()).find(b.file.string()), std::string::npos) << e.what();
    }
  }
}
