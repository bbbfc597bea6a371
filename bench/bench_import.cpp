// Times the topics stage of a conversion on pages already on disk: every page below a folder is
// opened as a web page, copied and pasted at the end of one document, then closed, as the job
// does with the distilled pages of a help file (quillmere analyze HELP.chm --keep-work DIR).
// Prints wall and CPU time, the peak memory and the length of the document, then adds and updates
// a table of contents over it and prints the CPU time that took.
// Usage: bench_import DIR [PAGES]   (default: every page)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Word/Word.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using namespace qm;
using namespace qm::word;

namespace {
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_import DIR [PAGES]\n");
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  const size_t limit = argc > 2 ? size_t(std::atol(argv[2])) : SIZE_MAX;
  std::vector<fs::path> pages;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    auto ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".html" || ext == ".htm")) pages.push_back(e.path());
  }
  std::sort(pages.begin(), pages.end());
  if (pages.size() > limit) pages.resize(limit);

  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const double c0 = CpuSeconds();
  Application app;
  app.webPageRoot = FromNativePath(root) + u"\\";
  Document& doc = app.Documents().Add();
  Range r = doc.Content();
  for (const fs::path& p : pages) {
    Document& page = app.Documents().Open(FromNativePath(p), wdOpenFormatWebPages, false, true);
    Range content = page.Content();
    content.Copy();
    r.Collapse(wdCollapseEnd);
    r.Paste();
    page.Close(wdDoNotSaveChanges);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = CpuSeconds() - c0;
  // Then the contents of the whole document (the pages' own headings), as the job's last stage.
  const double c1 = CpuSeconds();
  TocOptions o;
  o.lowerHeadingLevel = 3;
  doc.TablesOfContents().Add(doc.MakeRange(0, 0), o).Update();
  std::printf("pages %zu  wall %.2f s  cpu %.2f s  peak %.0f MB  document length %ld  contents update cpu %.2f s\n",
              pages.size(), wall, cpu, PeakKb() / 1024.0, StoryLength(doc.Data().body), CpuSeconds() - c1);
  return 0;
}
