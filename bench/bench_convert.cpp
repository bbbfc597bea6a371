// Times a whole conversion, help file in, .docx out, on a generated help project that looks like
// real documentation: every page shares a navigation header and a footer, links to its
// neighbours and to anchors in other pages, holds a table and a picture; the contents nest three
// levels deep and every tenth page is listed twice more with fragments (so it is cut).
// Prints the time of each stage as the job reports it, the total, and the document's size.
// Usage: bench_convert [PAGES] [HELP.chm]   (default 2000 generated pages; or an existing file)
// With QM_BENCH_KEEP=FILE.docx the document (and the generated help file beside it) is kept.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "OutputWord/OutputWord.h"
#include "platform/Files.h"
#include "BenchSupport.h"
#include "platform/TempFiles.h"

namespace fs = std::filesystem;
using namespace qm;

namespace {

using Clock = std::chrono::steady_clock;

void WritePng(const fs::path& p) {
  // A 1 x 1 grey PNG.
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00,
      0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x68, 0x00, 0x00, 0x00, 0x82, 0x00, 0x81, 0x4C, 0x17, 0xA1,
      0x7E, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
}

fs::path MakeProject(const fs::path& dir, int n) {
  fs::create_directories(dir / "pages");
  WritePng(dir / "pages" / "shot.png");
  std::string files = "pages/shot.png\n", hhc = "<UL>\n";
  auto name = [](int i) { return "page" + std::to_string(i) + ".htm"; };
  auto item = [](const std::string& title, const std::string& local) {
    return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + title +
           "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
  };
  int depth = 0;
  for (int i = 0; i < n; ++i) {
    files += "pages/" + name(i) + "\n";
    std::string b = "<html><head><title>Topic " + std::to_string(i) +
                    "</title></head><body><div class=\"nav\"><img src=\"shot.png\"> <a href=\"" + name(0) +
                    "\">Home</a> | <a href=\"" + name((i + 1) % n) + "\">Next</a></div><h1>Topic " +
                    std::to_string(i) + "</h1>";
    for (int k = 0; k < 8; ++k)
      b += "<p><a name=\"s" + std::to_string(k) + "\"></a>Paragraph " + std::to_string(k) + " of topic " +
           std::to_string(i) + " (" + std::to_string(i * 31 + k * 977) +
           "), with <b>bold</b> and <i>italic</i> words and a link to <a href=\"" +
           name((i * 7 + k) % n) + "#s" + std::to_string(k % 4) + "\">another topic</a>.</p>";
    b += "<p><img src=\"shot.png\" width=\"900\" height=\"300\"></p><table border=\"1\"><tr><th>Name</th><th>Value</th></tr><tr><td>alpha " + std::to_string(i) +
         "</td><td>" + std::to_string(i * 3) + "</td></tr><tr><td>beta</td><td>" + std::to_string(i * 5) +
         "</td></tr></table>"
         "<div class=\"footer\">Copyright Generated Documentation</div></body></html>";
    std::ofstream(dir / "pages" / name(i), std::ios::binary) << b;
    // Levels cycle 0, 1, 2, 2, 1, 2, 2, ... so the contents nest three deep.
    const int level = i % 10 == 0 ? 0 : (i % 10 % 3 == 1 ? 1 : 2);
    while (depth < level) hhc += "<UL>\n", ++depth;
    while (depth > level) hhc += "</UL>\n", --depth;
    hhc += item("Topic " + std::to_string(i), "pages/" + name(i));
    if (i % 10 == 5) {
      hhc += "<UL>\n" + item("Part A of " + std::to_string(i), "pages/" + name(i) + "#s2") +
             item("Part B of " + std::to_string(i), "pages/" + name(i) + "#s5") + "</UL>\n";
    }
  }
  while (depth-- > 0) hhc += "</UL>\n";
  std::ofstream(dir / "big.hhc", std::ios::binary) << hhc << "</UL>\n";
  return bench::CompileHelpProject(dir, "Contents file=big.hhc\nTitle=Generated\nDefault topic=pages/page0.htm\n",
                                   files);
}

class TimingHost : public IJobHost {
 public:
  Clock::time_point last = Clock::now();
  String stage;
  std::map<std::string, double> seconds;  // by stage text, topics and pictures folded together
  void UpdateProgress(const JobReport& r) override {
    String s = r.info;
    if (s.rfind(u"Processing (", 0) == 0) s = u"Processing topics";
    if (s.rfind(u"Resizing inline Shapes (", 0) == 0) s = u"Resizing inline Shapes...";
    if (s == stage) return;
    auto now = Clock::now();
    if (!stage.empty()) seconds[ToUtf8(stage)] += std::chrono::duration<double>(now - last).count();
    stage = s;
    last = now;
  }
  bool AskDeniedFile(const String&) override { return false; }
  void Warning(const String& m) override { std::fprintf(stderr, "warning: %s\n", ToUtf8(m).c_str()); }
  void OpenDocument(const String&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  const String work = MakeTempFolder("qmbench-");
  fs::path chm;
  if (argc > 2) {
    chm = fs::absolute(argv[2]);
  } else {
    auto t = Clock::now();
    chm = MakeProject(ToNativePath(work) / "project", n);
    std::printf("generated and compiled %d pages: %.2f s\n", n,
                std::chrono::duration<double>(Clock::now() - t).count());
  }
  const fs::path out = ToNativePath(work) / "out.docx";
  TimingHost host;
  TOutputWord job(host);
  job.chm = FromNativePath(chm);
  job.pdf = FromNativePath(out);
  job.Title = u"Benchmark";
  job.TOCCaption = u"Contents";
  job.HintFormat = u"see [Title No.]";
  job.Addenda = u"Addenda";
  job.OpenResult = false;
  auto t = Clock::now();
  job.Start();
  job.Wait();
  const double total = std::chrono::duration<double>(Clock::now() - t).count();
  for (const auto& [stage, s] : host.seconds) std::printf("  %-34s %7.2f s\n", stage.c_str(), s);
  if (!job.Done()) {
    std::printf("conversion failed: %s\n", ToUtf8(job.FailureMessage()).c_str());
    DeleteFolder(work);
    return 1;
  }
  std::printf("total %.2f s, document %.2f MB\n", total, double(fs::file_size(out)) / 1e6);
  if (const char* keep = std::getenv("QM_BENCH_KEEP")) {
    std::error_code ec;
    fs::copy(out, keep, fs::copy_options::overwrite_existing, ec);
    fs::copy(chm, fs::path(keep).replace_extension(".chm"), fs::copy_options::overwrite_existing, ec);
  }
  DeleteFolder(work);
  return 0;
}
