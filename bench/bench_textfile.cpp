// Times reading and writing back large pages in their declared encodings: a GB2312 page
// (double-byte, through iconv), a Latin-1 page (single-byte table) and a page without any
// declaration that holds characters the default code page lacks (written as UTF-8).
// Usage: bench_textfile [MB]   (default 10)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "HTMLProcess/HTMLProcess.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using namespace qm;

int main(int argc, char** argv) {
  const size_t mb = argc > 1 ? size_t(std::atoi(argv[1])) : 10;
  std::string tmpl = (fs::temp_directory_path() / "qmbench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path root = tmpl;

  struct Page {
    const char* what;
    std::string head;
    std::string unit;
  } pages[] = {
      {"gb2312", "<meta content=\"text/html; charset=gb2312\">", "<p>\xC4\xE3\xBA\xC3 hello \xCA\xC0\xBD\xE7</p>\n"},
      {"latin1", "<meta content=\"text/html; charset=iso-8859-1\">", "<p>caf\xE9 hello na\xEFve</p>\n"},
      {"utf-8 mark, undeclared", "\xEF\xBB\xBF<html>", "<p>\xE4\xBD\xA0\xE5\xA5\xBD hello</p>\n"},
  };
  for (const auto& p : pages) {
    std::string bytes = p.head;
    while (bytes.size() < mb * 1000000) bytes += p.unit;
    const fs::path in = root / "in.htm", out = root / "out.htm";
    std::ofstream(in, std::ios::binary) << bytes;
    const auto t0 = std::chrono::steady_clock::now();
    const String text = LoadTextFile(FromNativePath(in), u"");
    const auto t1 = std::chrono::steady_clock::now();
    SaveTextFile(text, FromNativePath(out));
    const auto t2 = std::chrono::steady_clock::now();
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("%-24s %6.1f MB  read %7.1f ms  write %7.1f ms  (%zu -> %zu bytes)\n", p.what,
                double(bytes.size()) / 1e6, ms(t0, t1), ms(t1, t2), bytes.size(),
                size_t(fs::file_size(out)));
  }
  fs::remove_all(root);
  return 0;
}
