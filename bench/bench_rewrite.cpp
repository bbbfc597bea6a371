// Times the final page rewrite on a generated project: N pages, each linking to ten others
// (half of them with a fragment), and every tenth page cut into two sections.
// Usage: bench_rewrite [N]   (default 5000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ChmTo/ChmTo.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using namespace qm;

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
  std::string tmpl = (fs::temp_directory_path() / "qmbench-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, which is why tmpl is a writable string. If it fails, the
  // program exits with 1.
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path root = tmpl;

  Tchm2word conv;
  // Topic paths are built by appending page names, so the root ends in a backslash.
  conv.rootFolder = FromNativePath(root) + u"\\";
  conv.AddHint = true;
  conv.HintFormat = u"see [Title No.]";
  auto name = [](int i) { return "p" + std::to_string(i) + ".htm"; };
  for (int i = 0; i < n; ++i) {
    std::string body = "<h1><a name=\"top\"></a>Page " + std::to_string(i) + "</h1>\n";
    for (int k = 1; k <= 10; ++k) {
      // For n = 5000, i = 3 and k = 1 the target is (21 + 131) % 5000 = 152. Odd k adds "#top",
      // the anchor in every page's heading, so five of the ten links carry a fragment.
      const int t = (i * 7 + k * 131) % n;
      body += "<p>Some text of the paragraph and <a href=\"" + name(t) + (k % 2 ? "#top" : "") + "\">a link</a>.</p>\n";
    }
    const std::string page = "<html><head><title>P</title></head><body>" + body + "</body></html>";
    std::ofstream(root / name(i), std::ios::binary) << page;
    const bool cut = i % 10 == 0;
    // Every tenth page is also written as p<i>_0.htm and p<i>_1.htm with the same content.
    if (cut) {
      std::ofstream(root / ("p" + std::to_string(i) + "_0.htm"), std::ios::binary) << page;
      std::ofstream(root / ("p" + std::to_string(i) + "_1.htm"), std::ios::binary) << page;
    }

    auto topic = std::make_unique<TChmTopicFile>(conv.rootFolder + FromUtf8(name(i)), String(), &conv);
    topic->FindAnchors();
    // Cut pages get 3, matching their three contents entries: the page and its two sections.
    topic->QuoteCount = cut ? 3 : 1;
    auto add = [&](const String& url, int level) {
      auto e = std::make_unique<TTitleList>();
      e->Url = url;
      e->Level = level;
      conv.List.Add(std::move(e));
    };
    add(FromUtf8(name(i)), 0);
    if (cut) {
      // Bookmarks s0 and s1 sit at positions 1 and 2, each with a level-1 contents entry that
      // follows the page's level-0 one.
      for (int b = 0; b < 2; ++b) {
        auto bm = std::make_unique<TBookmark>();
        bm->Name = u"s" + FromUtf8(std::to_string(b));
        bm->Position = b + 1;
        topic->Bookmarks.Add(std::move(bm));
        add(FromUtf8(name(i)) + u"#s" + FromUtf8(std::to_string(b)), 1);
      }
    }
    conv.TopicList.Add(std::move(topic));
  }

  // Only these five steps are timed, run in this order.
  const auto t0 = std::chrono::steady_clock::now();
  conv.GetChapterNumber();
  conv.GetBookmark();
  conv.List.initializeUrls();
  conv.DistillPages();
  conv.ProcessTocLink2();
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("%d pages, %d entries, %d section files: %.3f s\n", n, conv.List.Count(), int(conv.SectionFiles.size()),
              std::chrono::duration<double>(t1 - t0).count());
  fs::remove_all(root);
  return 0;
}
