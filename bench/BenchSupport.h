#pragma once
// Shared by the benchmarks that generate help projects.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace qm::bench {

// Writes dir/big.hhp (the [OPTIONS] lines given, then the [FILES] list) and compiles it with
// chmcmd; returns dir/big.chm.
inline std::filesystem::path CompileHelpProject(const std::filesystem::path& dir, const std::string& options,
                                                const std::string& files) {
  std::ofstream(dir / "big.hhp", std::ios::binary)
      << "[OPTIONS]\nCompiled file=big.chm\nLanguage=0x409 English (United States)\n"
      << options << "\n[FILES]\n"
      << files;
  ProcessOptions o;
  o.WorkingDirectory = dir;
  RunHidden({"chmcmd", "big.hhp"}, o);
  return dir / "big.chm";
}

// A small truecolour PNG of w x h pixels (a gradient seeded by `seed`), stored without
// compression so no compressor is needed to make it.
inline void WritePng(const std::filesystem::path& p, int w, int h, int seed) {
  static uint32_t table[256];
  if (!table[1])
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  auto be32 = [](std::string& s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s += char((v >> (8 * k)) & 0xFF);
  };
  std::string out = "\x89PNG\r\n\x1a\n";
  auto chunk = [&](const char* type, const std::string& data) {
    be32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : body) crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8);
    out += body;
    be32(out, crc ^ 0xFFFFFFFFu);
  };
  std::string ihdr;
  be32(ihdr, uint32_t(w));
  be32(ihdr, uint32_t(h));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  chunk("IHDR", ihdr);
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < w; ++x)
      raw += {char((x * 255 / w + seed * 40) & 0xFF), char((y * 255 / h + seed * 90) & 0xFF),
              char(seed * 70 & 0xFF)};
  }
  // zlib stream of stored blocks (at most 65535 bytes each), then the Adler-32 of the data.
  std::string z = "\x78\x01";
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + n >= raw.size();
    z += char(last ? 1 : 0);
    z += {char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char((~n >> 8) & 0xFF)};
    z.append(raw, at, n);
    at += n;
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  be32(z, (b << 16) | a);
  chunk("IDAT", z);
  chunk("IEND", "");
  std::ofstream(p, std::ios::binary) << out;
}

// What a generated help project looks like. Every page shares a navigation header and a
// footer, links to its neighbours and to anchors in other pages, holds a small table and
// pictures; the contents nest three levels deep and every tenth page is listed twice more with
// fragments (so it is cut). The rest makes it look like a class-library reference.
struct ProjectShape {
  int pages = 2000;
  int tableEvery = 0;  // every n-th page also lists members in a table of tableRows rows
  int tableRows = 0;
  int outsideEvery = 0;     // every n-th page is left out of the contents (reached by links only)
  int pictures = 1;         // distinct pictures, shown in turn
  bool styleSheet = false;  // one style sheet linked from every page
  bool index = false;       // an index (.hhk) with a keyword per page and per member table
};

// Writes the project into dir (pages/, images/, styles/, big.hhc, big.hhk), compiles it and
// returns dir/big.chm. dir/contents-pages.txt lists the pages the contents name, in contents
// order, once each.
inline std::filesystem::path MakeHelpProject(const std::filesystem::path& dir, const ProjectShape& shape) {
  namespace fs = std::filesystem;
  const int n = shape.pages;
  fs::create_directories(dir / "pages");
  fs::create_directories(dir / "images");
  std::string files, hhc = "<UL>\n", hhk = "<UL>\n", order;
  std::vector<std::string> pictures;
  for (int k = 0; k < std::max(shape.pictures, 1); ++k) {
    pictures.push_back("shot" + std::to_string(k) + ".png");
    WritePng(dir / "images" / pictures.back(), 16 + 24 * k, 12 + 10 * k, k);
    files += "images/" + pictures.back() + "\n";
  }
  std::string head;
  if (shape.styleSheet) {
    fs::create_directories(dir / "styles");
    std::ofstream(dir / "styles" / "doc.css", std::ios::binary)
        << "body { font-family: Verdana, Arial, sans-serif; font-size: 10pt; }\n"
           "h1 { color: #1f3f6f; font-size: 16pt; border-bottom: 1px solid #888; }\n"
           "h2 { color: #1f3f6f; font-size: 12pt; }\n"
           ".nav { background: #e8eef8; font-size: 8pt; }\n"
           ".footer { color: #666; font-size: 8pt; }\n"
           "pre.code { font-family: 'Courier New', monospace; background: #f4f4f4; }\n"
           "table.members td { border: 1px solid #ccc; padding: 2px 4px; }\n"
           "td.type { font-style: italic; }\n";
    files += "styles/doc.css\n";
    head = "<link rel=\"stylesheet\" type=\"text/css\" href=\"../styles/doc.css\">";
  }
  auto name = [](int i) { return "page" + std::to_string(i) + ".htm"; };
  auto item = [](const std::string& title, const std::string& local) {
    return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + title +
           "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
  };
  int depth = 0;
  for (int i = 0; i < n; ++i) {
    const std::string num = std::to_string(i);
    const std::string& pic = pictures[size_t(i) % pictures.size()];
    files += "pages/" + name(i) + "\n";
    std::string b = "<html><head><title>Topic " + num + "</title>" + head +
                    "</head><body><div class=\"nav\"><img src=\"../images/" + pictures[0] + "\"> <a href=\"" +
                    name(0) + "\">Home</a> | <a href=\"" + name((i + 1) % n) + "\">Next</a></div><h1>Topic " +
                    num + "</h1>";
    for (int k = 0; k < 8; ++k)
      b += "<p><a name=\"s" + std::to_string(k) + "\"></a>Paragraph " + std::to_string(k) + " of topic " +
           num + " (" + std::to_string(i * 31 + k * 977) +
           "), with <b>bold</b> and <i>italic</i> words and a link to <a href=\"" + name((i * 7 + k) % n) +
           "#s" + std::to_string(k % 4) + "\">another topic</a>.</p>";
    if (shape.styleSheet)
      b += "<pre class=\"code\">function Topic" + num +
           "(const AValue: Integer; out AResult: string): Boolean;\n"
           "  overload; virtual;</pre>";
    b += "<p><img src=\"../images/" + pic +
         "\" width=\"900\" height=\"300\"></p><table "
         "border=\"1\"><tr><th>Name</th><th>Value</th></tr><tr><td>alpha " +
         num + "</td><td>" + std::to_string(i * 3) + "</td></tr><tr><td>beta</td><td>" +
         std::to_string(i * 5) + "</td></tr></table>";
    const bool members = shape.tableEvery > 0 && i % shape.tableEvery == 0;
    if (members) {
      b += "<h2><a name=\"members\"></a>Members</h2><table "
           "class=\"members\"><tr><th>Member</th><th>Description</th><th>Type</th></tr>";
      for (int r = 0; r < shape.tableRows; ++r) {
        const int target = (i + r * 13 + 1) % n;
        b += "<tr><td><a href=\"" + name(target) + "#s" + std::to_string(r % 8) + "\">Member" + num + "_" +
             std::to_string(r) + "</a></td><td>Returns item " + std::to_string(r) + " of topic " + num +
             ", or raises an exception when there is none.</td><td class=\"type\">Integer</td></tr>";
      }
      b += "</table>";
    }
    b += "<div class=\"footer\">Copyright Generated Documentation</div></body></html>";
    std::ofstream(dir / "pages" / name(i), std::ios::binary) << b;
    if (shape.index) {
      hhk += item("Topic " + num, "pages/" + name(i));
      if (members) hhk += item("Members of topic " + num, "pages/" + name(i) + "#members");
    }
    if (shape.outsideEvery > 0 && i % shape.outsideEvery == shape.outsideEvery - 1) continue;
    order += "pages/" + name(i) + "\n";
    // Levels cycle 0, 1, 2, 2, 1, 2, 2, ... so the contents nest three deep.
    const int level = i % 10 == 0 ? 0 : (i % 10 % 3 == 1 ? 1 : 2);
    while (depth < level) hhc += "<UL>\n", ++depth;
    while (depth > level) hhc += "</UL>\n", --depth;
    hhc += item("Topic " + num, "pages/" + name(i));
    if (i % 10 == 5) {
      hhc += "<UL>\n" + item("Part A of " + num, "pages/" + name(i) + "#s2") +
             item("Part B of " + num, "pages/" + name(i) + "#s5") + "</UL>\n";
    }
  }
  while (depth-- > 0) hhc += "</UL>\n";
  std::ofstream(dir / "big.hhc", std::ios::binary) << hhc << "</UL>\n";
  std::ofstream(dir / "contents-pages.txt", std::ios::binary) << order;
  std::string options = "Contents file=big.hhc\nTitle=Generated\nDefault topic=pages/page0.htm\n";
  if (shape.index) {
    std::ofstream(dir / "big.hhk", std::ios::binary) << hhk << "</UL>\n";
    options += "Index file=big.hhk\n";
  }
  return CompileHelpProject(dir, options, files);
}

}  // namespace qm::bench
