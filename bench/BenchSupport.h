#pragma once
// Shared by the benchmarks that generate help projects.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Process.h"

namespace qm::bench {

// Writes dir/big.hhp (the [OPTIONS] lines given, then the [FILES] list) and compiles it with
// chmcmd; returns dir/big.chm.
inline std::filesystem::path CompileHelpProject(const std::filesystem::path& dir, const std::string& options,
                                                const std::string& files) {
  std::ofstream(dir / "big.hhp", std::ios::binary)
      << "[OPTIONS]\nCompiled file=big.chm\nLanguage=0x409 English (United States)\n" << options << "\n[FILES]\n"
      << files;
  ProcessOptions o;
  o.WorkingDirectory = dir;
  RunHidden({"chmcmd", "big.hhp"}, o);
  return dir / "big.chm";
}

}  // namespace qm::bench
