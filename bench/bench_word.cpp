// Times the word-processing engine on a long document written the way the conversion job
// writes it: a table of contents, then per topic a section break before first-level topics, a
// heading with its bookmark and a few paragraphs; then the contents update and saving.
// Usage: bench_word [TOPICS]   (default 20000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Word/Word.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using namespace qm;
using namespace qm::word;

int main(int argc, char** argv) {
  const int topics = argc > 1 ? std::atoi(argv[1]) : 20000;
  std::string tmpl = (fs::temp_directory_path() / "qmbench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path root = tmpl;
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };

  auto t0 = Clock::now();
  Application app;
  Document& doc = app.Documents().Add();
  Range r = doc.Content();
  r.InsertAfter(u"Contents");
  r.InsertParagraphAfter();
  r.Collapse(wdCollapseEnd);
  TocOptions o;
  o.lowerHeadingLevel = 3;
  r = doc.TablesOfContents().Add(r, o).Range();
  r.Collapse(wdCollapseEnd);
  r.InsertBreak(wdSectionBreakNextPage);
  for (int n = 0; n < topics; ++n) {
    int level = n % 3;
    if (level == 0 && n > 0) {
      r.Collapse(wdCollapseEnd);
      r.InsertParagraphAfter();
      r.Collapse(wdCollapseEnd);
      r.InsertBreak(wdSectionBreakNextPage);
    }
    r.Collapse(wdCollapseEnd);
    r.SetStyle(-2 - level);
    r.InsertAfter(U(std::to_string(n)) + u". Topic");
    r.SetStyle(-2 - level);
    r = doc.Bookmarks().Add(u"Bookmark" + U(std::to_string(n)), r).Range();
    r.Collapse(wdCollapseEnd);
    r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    r.SetStyle(wdStyleNormal);
    r.InsertAfter(u"A paragraph of the topic with a few words in it.\rAnother paragraph.\rA third one.");
    r.InsertParagraphAfter();
  }
  auto t1 = Clock::now();
  HeaderFooter f = doc.Sections().Item(2).Footers();
  f.SetLinkToPrevious(false);
  f.PageNumbers().Add(wdAlignPageNumberCenter, true);
  doc.TablesOfContents().Item(1).Update();
  auto t2 = Clock::now();
  doc.SaveAs(FromNativePath(root / "bench.docx"));
  auto t3 = Clock::now();
  std::printf("%d topics, %d sections: writing %.2f s, contents update %.2f s, saving %.2f s (%.1f MB)\n", topics,
              doc.Sections().Count(), seconds(t0, t1), seconds(t1, t2), seconds(t2, t3),
              double(fs::file_size(root / "bench.docx")) / 1e6);
  fs::remove_all(root);
  return 0;
}
