// Times loading a large help file: N pages in nested folders with a contents entry and two
// index keywords each, compiled with chmcmd, then the system records, the extraction and the
// two sitemap readers.
// Usage: bench_load [N] [HELP.chm]   (default 20000 generated pages; or time an existing file)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ChmTo/ChmTo.h"
#include "platform/ChmArchive.h"
#include "platform/Files.h"
#include "BenchSupport.h"
#include "platform/TempFiles.h"

namespace fs = std::filesystem;
using namespace qm;

namespace {

// Returns the seconds elapsed on the steady clock since t, which each timed stage below prints.
double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Spreads page i into folder part(i % 20), so page 47 lands in part7/page47.htm, with a title, a
// heading and 20 paragraphs. Each page gets one contents entry named "Page i" and two index
// entries: that same item and a keyword "k" followed by i.
fs::path MakeProject(const fs::path& dir, int n) {
  std::string files, hhc = "<UL>\n", hhk = "<UL>\n";
  for (int i = 0; i < n; ++i) {
    const std::string name = "part" + std::to_string(i % 20) + "/page" + std::to_string(i) + ".htm";
    files += name + "\n";
    std::string body = "<html><head><title>Page " + std::to_string(i) + "</title></head><body><h1>Page " +
                       std::to_string(i) + "</h1>";
    for (int k = 0; k < 20; ++k) body += "<p>Text of paragraph " + std::to_string(k) + " on this page.</p>";
    // Runs for every page, but creating a folder that already exists does nothing, which is the
    // case from page 20 on.
    fs::create_directories(dir / ("part" + std::to_string(i % 20)));
    std::ofstream(dir / name, std::ios::binary) << body << "</body></html>";
    const std::string item = "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Page " +
                             std::to_string(i) + "\"><param name=\"Local\" value=\"" + name + "\"></OBJECT>\n";
    hhc += item;
    hhk += item + "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"k" + std::to_string(i) +
           "\"><param name=\"Local\" value=\"" + name + "\"></OBJECT>\n";
  }
  // Both sitemaps are flat lists, so one closing tag matches the opening "<UL>" they started with.
  std::ofstream(dir / "big.hhc", std::ios::binary) << hhc << "</UL>\n";
  std::ofstream(dir / "big.hhk", std::ios::binary) << hhk << "</UL>\n";
  return bench::CompileHelpProject(
      dir, "Contents file=big.hhc\nIndex file=big.hhk\nTitle=Big\nDefault topic=part0/page0.htm\n", files);
}

}  // namespace

int main(int argc, char** argv) {
  // The page count only matters when no help file is given. A non-numeric argument reads as 0
  // pages.
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  const String work = MakeTempFolder("qmbench-");
  fs::path chmPath;
  // A given file is timed as it stands, and the generation step and its printout are skipped.
  if (argc > 2) {
    chmPath = argv[2];
  } else {
    auto t = std::chrono::steady_clock::now();
    chmPath = MakeProject(ToNativePath(work) / "project", n);
    std::printf("generated and compiled %d pages: %.2f s, %.1f MB\n", n, Since(t),
                double(fs::file_size(chmPath)) / 1e6);
  }

  // Only LoadFromCHM falls inside this first timed span.
  Tchm chm;
  auto t = std::chrono::steady_clock::now();
  chm.LoadFromCHM(FromNativePath(chmPath));
  std::printf("system records:  %.3f s\n", Since(t));

  t = std::chrono::steady_clock::now();
  ChmArchive archive(chmPath);
  // Extracts into work/out, and the report's Written count is printed as the number of files.
  const ChmExtractReport r = archive.ExtractAll(ToNativePath(work) / "out");
  std::printf("extraction:      %.3f s (%d files)\n", Since(t), r.Written);

  // Appends straight onto work, so work must already end in a separator.
  const String out = work + u"out\\";
  // The extracted folder is searched by extension for the sitemaps that the two readers below then
  // parse.
  chm.hhcFile = FindFileByExt(out, u"hhc");
  chm.hhkFile = FindFileByExt(out, u"hhk");
  t = std::chrono::steady_clock::now();
  chm.LoadContents(chm.hhcFile);
  std::printf("contents:        %.3f s (%d entries)\n", Since(t), chm.List.Count());
  t = std::chrono::steady_clock::now();
  chm.LoadIndex(chm.hhkFile);
  std::printf("index:           %.3f s (%d keywords attached)\n", Since(t), chm.AttachedKeywords);
  // Removes the generated project and the extraction. A help file given on the command line is
  // read from its own place and is not deleted here.
  DeleteFolder(work);
  return 0;
}
