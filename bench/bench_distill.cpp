// Times the distillation of a help project's pages (shared header and footer search, content
// extraction, cutting, writing back): many ordinary pages sharing a navigation header and a
// footer, then a few large pages (a long listing in one block, a long run of paragraphs left
// open, a table of many closed rows) among them.
// Usage: bench_distill [PAGES] [LARGE_KB] [ROWS]   (defaults 2000, 2000 and 1000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ChmTo/ChmTo.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using namespace qm;

namespace {

const char* kHeader =
    "<div class=\"logo\"><img src=\"art/logo.gif\"></div>\n"
    "<table class=\"bar\"><tr><td><a href=\"p0.htm\">Home</a> | <a href=\"p1.htm\">Previous</a> | "
    "<a href=\"p2.htm\">Next</a></td></tr></table>\n";
const char* kWords[] = {"widget", "lamp", "counter", "button", "green", "press", "start", "stop", "parts",
                        "cable", "power", "switch", "display", "spare", "order", "dry", "box", "carry",
                        "noise", "clean", "cloth", "setup", "program", "run", "twice", "once", "ready"};
const char* kFooter = "<div class=\"foot\">Copyright 2024 Acme Widgets Inc. All rights reserved.</div>\n";

std::string Page(const std::string& title, const std::string& content) {
  return "<html><head><title>" + title + "</title></head><body>\n" + kHeader + "<h1>" + title + "</h1>\n" +
         content + kFooter + "</body></html>\n";
}

double Run(const fs::path& root, int pages, const std::string& extraContent) {
  Tchm2word conv;
  conv.rootFolder = FromNativePath(root) + u"\\";
  for (int k = 0; k < pages; ++k) {
    std::string name = "p", title = "Topic number ";
    name += std::to_string(k);
    name += ".htm";
    title += std::to_string(k * 7919 % 100003);
    // Text that differs from page to page, as topics do (a shared block is found by likeness).
    std::string content;
    unsigned seed = unsigned(k) * 2654435761u + 1;
    for (int n = 0; n < 12; ++n) {
      content += "<p>";
      for (int w = 0; w < 14; ++w) {
        seed = seed * 1103515245u + 12345u;
        content += kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
        content += ' ';
      }
      content += "</p>\n";
    }
    if (k == 1) content += extraContent;
    std::ofstream(root / name, std::ios::binary) << Page(title, content);
    auto e = std::make_unique<TTitleList>();
    e->Topic = FromUtf8(title);
    e->Url = FromUtf8(name);
    const String path = conv.rootFolder + e->Url;
    conv.Files.Add(path, conv.List.Add(std::move(e)));
  }
  const auto t0 = std::chrono::steady_clock::now();
  conv.RemoveSame();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 2000;
  const size_t largeKb = argc > 2 ? size_t(std::atoi(argv[2])) : 2000;
  const int rows = argc > 3 ? std::atoi(argv[3]) : 1000;
  std::string tmpl = (fs::temp_directory_path() / "qmbench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path root = tmpl;

  std::string listing = "<pre>";
  while (listing.size() < largeKb * 1000) listing += "    counter = counter + step; /* one more part */\n";
  listing += "</pre>\n";
  std::string openParagraphs;
  while (openParagraphs.size() < largeKb * 1000) openParagraphs += "<p>An open paragraph about spare parts.\n";

  // A reference page's member table: every row closed, each folding into the table in turn.
  std::string table = "<table class=\"members\">\n";
  for (int r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r);
    table += "<tr><td><a href=\"p" + n + ".htm\">Member" + n + "</a></td><td>Sets the counter of part " + n +
             " and starts the lamp.</td></tr>\n";
  }
  table += "</table>\n";

  struct Case {
    const char* what;
    std::string extra;
  } cases[] = {{"ordinary pages", ""}, {"+ one long listing", listing}, {"+ open paragraphs", openParagraphs},
               {"+ table of rows", table}};
  for (const auto& c : cases) {
    fs::remove_all(root);
    fs::create_directories(root);
    std::printf("%-22s %5d pages  %8.1f ms\n", c.what, pages, Run(root, pages, c.extra));
    if (c.extra == table) std::printf("%-22s %5d rows\n", "", rows);
  }
  fs::remove_all(root);
  return 0;
}
