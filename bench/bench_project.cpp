// Writes a generated help project shaped like a class-library reference and compiles it, for
// bench/large-help.sh: a style sheet, an index, several pictures, every TABLE_EVERY-th page
// (default 40) listing members in a table of TABLE_ROWS rows (default 250), every tenth page
// reached by links only (not in the contents). See MakeHelpProject for the rest.
// Usage: bench_project DIR PAGES [TABLE_EVERY TABLE_ROWS]   prints DIR/big.chm
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "BenchSupport.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_project DIR PAGES [TABLE_EVERY TABLE_ROWS]\n");
    return 2;
  }
  qm::bench::ProjectShape shape;
  shape.pages = std::atoi(argv[2]);
  shape.tableEvery = argc > 4 ? std::atoi(argv[3]) : 40;
  shape.tableRows = argc > 4 ? std::atoi(argv[4]) : 250;
  shape.outsideEvery = 10;
  shape.pictures = 4;
  shape.styleSheet = true;
  shape.index = true;
  if (shape.pages < 1) {
    std::fprintf(stderr, "bench_project: PAGES must be at least 1\n");
    return 2;
  }
  const auto chm = qm::bench::MakeHelpProject(std::filesystem::absolute(argv[1]), shape);
  if (!std::filesystem::exists(chm)) {
    std::fprintf(stderr, "bench_project: chmcmd did not write %s\n", chm.string().c_str());
    return 1;
  }
  std::printf("%s\n", chm.string().c_str());
  return 0;
}
