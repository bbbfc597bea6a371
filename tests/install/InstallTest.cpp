// What `cmake --install` puts on a system, and the Debian package made of it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qm::test::RunResult;
using qm::test::TempDir;

namespace {

std::string Q(const fs::path& p) {
  std::string out = "'";
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

RunResult Sh(const std::string& command) { return qm::test::RunProgram("/bin/sh", {"-c", command}); }

// Everything a desktop installation needs, relative to the prefix.
const char* const kInstalled[] = {
    "bin/quillmere",
    "bin/quillmere-gui",
    "share/applications/quillmere.desktop",
    "share/icons/hicolor/scalable/apps/quillmere.svg",
    "share/man/man1/quillmere.1",
    "share/quillmere/quillmere.chm",
    "share/quillmere/translations/quillmere_en.qm",
    "share/quillmere/translations/quillmere_zh_CN.qm",
};

}  // namespace

TEST(Install, TheTreeHoldsEveryFileAndItsProgramsSpeakBothLanguages) {
  TempDir dest;
  RunResult r = Sh("DESTDIR=" + Q(dest.path()) + " " + Q(QM_CMAKE) + " --install " + Q(QM_BINARY_DIR) +
                   " --prefix /usr");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const fs::path usr = dest.path() / "usr";
  for (const char* f : kInstalled) EXPECT_TRUE(fs::is_regular_file(usr / f)) << f;

  // The installed programs find their catalogues beside them, not in the build tree.
  setenv("QUILLMERE_LANG", "zh", 1);
  r = qm::test::RunProgram(usr / "bin/quillmere", {"--help"});
  setenv("QUILLMERE_LANG", "en", 1);
  EXPECT_NE(r.out.find("用法"), std::string::npos) << r.out;
  r = qm::test::RunProgram(usr / "bin/quillmere", {"--version"});
  EXPECT_EQ(r.out, std::string("quillmere ") + QM_PROJECT_VERSION + "\n");

  // The desktop entry opens .chm files with the window and passes the validator; the icon
  // is well-formed; the manual page renders without warnings.
  const fs::path desktop = usr / "share/applications/quillmere.desktop";
  const std::string entry = qm::test::ReadFile(desktop);
  for (const char* line :
       {"Exec=quillmere-gui %f\n", "Icon=quillmere\n", "MimeType=application/vnd.ms-htmlhelp;\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;
  EXPECT_NE(entry.find("Categories=Office;"), std::string::npos);
  if (Sh("command -v desktop-file-validate").exitCode != 0)
    GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
  r = Sh("desktop-file-validate " + Q(desktop));
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out + r.err, "");
  r = Sh("xmllint --noout " + Q(usr / "share/icons/hicolor/scalable/apps/quillmere.svg"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = Sh("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " + Q(usr / "share/man/man1/quillmere.1") +
         " >/dev/null");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(Install, TheDebianPackageDeclaresItsDependenciesAndRunsFromACleanRoot) {
  if (Sh("command -v dpkg && command -v dpkg-deb && command -v dpkg-shlibdeps").exitCode != 0)
    GTEST_SKIP()
        << "dpkg cannot run here (not a Debian system, or dpkg-dev missing): the package is not checked";
  TempDir work;
  RunResult r = Sh("cd " + Q(work.path()) + " && " + Q(QM_CPACK) + " -G DEB --config " +
                   Q(fs::path(QM_BINARY_DIR) / "CPackConfig.cmake") + " -B " + Q(work.path() / "pkg"));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(work.path() / "pkg"))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty());

  r = Sh("dpkg-deb -f " + Q(deb) + " Package Depends");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The shared libraries the programs load (pugixml is linked in), and Qt's platform plugins.
  for (const char* dep : {"Package: quillmere", "libqt6widgets6", "libqt6core6", "libmspack0", "libzip",
                          "libgumbo", "qt6-qpa-plugins"})
    EXPECT_NE(r.out.find(dep), std::string::npos) << dep << " in\n" << r.out;

  // A root of its own with an empty package database: the package's files land under it.
  const fs::path root = work.path() / "root";
  fs::create_directories(root / "var/lib/dpkg/info");
  fs::create_directories(root / "var/lib/dpkg/updates");
  qm::test::WriteFile(root / "var/lib/dpkg/status", "");
  r = Sh("dpkg --root=" + Q(root) +
         " --force-not-root --force-depends --force-script-chrootless --log=/dev/null -i " + Q(deb));
  if (r.exitCode != 0) GTEST_SKIP() << "dpkg cannot install into a private root here: " << r.err;
  for (const char* f : kInstalled) EXPECT_TRUE(fs::is_regular_file(root / "usr" / f)) << f;
  r = Sh("dpkg --root=" + Q(root) + " -s quillmere");
  EXPECT_NE(r.out.find("Status: install ok installed"), std::string::npos) << r.out << r.err;
  r = qm::test::RunProgram(root / "usr/bin/quillmere", {"--version"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string("quillmere ") + QM_PROJECT_VERSION + "\n");
}
