// Times the .docx writer on real reference pages: imports the HTML pages of a folder (e.g. the
// Lazarus class-library reference /usr/share/doc/lazarus/2.2.6/lcl), puts them one after another
// into one document and saves it. Prints the save's wall time, the memory the save adds on top of
// the document, the size of word/document.xml and its bytes per byte of the pages' HTML.
// Usage: bench_docx FOLDER [PAGES] [OUT.docx]   (default: every page; a temporary file)
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Word/Docx.h"
#include "Word/HtmlImport.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using namespace qm;
using namespace qm::word;

namespace {

long ProcStatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return 0;
}

// List references of an imported page point into its own list definitions.
void ShiftLists(std::vector<Block>& blocks, int offset) {
  for (Block& b : blocks) {
    if (Paragraph* p = b.AsParagraph()) {
      if (p->props.list) p->props.list->listId += offset;
    } else if (Table* t = b.AsTable()) {
      for (Row& r : t->rows)
        for (Cell& c : r.cells) ShiftLists(c.blocks, offset);
    }
  }
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_docx FOLDER [PAGES] [OUT.docx]\n");
    return 2;
  }
  const fs::path folder = argv[1];
  const size_t limit = argc > 2 ? size_t(std::atol(argv[2])) : SIZE_MAX;
  std::vector<fs::path> pages;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && (e.path().extension() == ".html" || e.path().extension() == ".htm")) pages.push_back(e.path());
  std::sort(pages.begin(), pages.end());
  if (pages.size() > limit) pages.resize(limit);

  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  auto t0 = Clock::now();
  DocumentData doc;
  doc.body.blocks.clear();
  uintmax_t html = 0;
  HtmlImportOptions options;
  options.rootFolder = FromNativePath(folder) + u"\\";
  for (const fs::path& page : pages) {
    DocumentData one;
    try {
      ImportHtmlFile(FromNativePath(page), one, options);
    } catch (const std::exception&) {
      continue;
    }
    html += fs::file_size(page);
    ShiftLists(one.body.blocks, int(doc.lists.size()));
    for (auto& l : one.lists) doc.lists.push_back(std::move(l));
    for (auto& b : one.body.blocks) doc.body.blocks.push_back(std::move(b));
    if (doc.styles.size() == DocumentData().styles.size()) doc.styles = one.styles;  // the pages' heading looks
  }
  doc.body.blocks.emplace_back(Paragraph{});
  StoryChanged(doc.body, 0);
  auto t1 = Clock::now();

  fs::path out = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "bench_docx.docx";
  long before = ProcStatusKb("VmRSS:");
  { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak RSS from here on
  auto t2 = Clock::now();
  double cpu0 = CpuSeconds();
  WriteDocx(doc, out);
  double cpu = CpuSeconds() - cpu0;
  auto t3 = Clock::now();
  long peak = ProcStatusKb("VmHWM:");

  zip_uint64_t xmlSize = 0;
  int err = 0;
  if (zip_t* z = zip_open(out.c_str(), ZIP_RDONLY, &err)) {
    zip_stat_t st;
    if (zip_stat(z, "word/document.xml", 0, &st) == 0) xmlSize = st.size;
    zip_close(z);
  }
  std::printf("pages %zu, HTML %.1f MB, import %.1f s\n", pages.size(), html / 1e6, seconds(t0, t1));
  std::printf("save %.2f s wall, %.2f s CPU, memory before %.0f MB, peak during save %.0f MB (+%.0f MB)\n", seconds(t2, t3), cpu, before / 1024.0,
              peak / 1024.0, (peak - before) / 1024.0);
  std::printf("document.xml %.1f MB = %.2f bytes per byte of HTML; package %.1f MB\n", xmlSize / 1e6,
              html ? double(xmlSize) / double(html) : 0.0, fs::file_size(out) / 1e6);
  if (argc <= 3) fs::remove(out);
  return 0;
}
