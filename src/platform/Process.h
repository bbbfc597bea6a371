#pragma once
// Running another program without a window of its own and without a shell: the arguments go
// to the program as they stand, its standard output and standard error are captured together.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qm {

struct ProcessOptions {
  std::filesystem::path WorkingDirectory;  // empty: this program's own
  std::chrono::milliseconds Timeout{0};    // 0: wait until the program ends
  std::vector<std::string> Environment;    // "NAME=value" added to (or replacing in) ours
  std::function<bool()> Cancelled;         // asked while waiting; true ends the program
  std::size_t MaxOutput = 4u << 20;        // output kept; the rest is read and dropped
};

struct ProcessResult {
  int ExitCode = -1;       // the program's exit status; 128 + signal when a signal ended it
  bool TimedOut = false;   // ended by us after Timeout
  bool Cancelled = false;  // ended by us because Cancelled() said so
  std::string Output;      // standard output and standard error as they came
};

// Starts args[0] (looked up in PATH when it holds no "/") with args, waits for it to end and
// returns what it wrote. The output is read while waiting, so a chatty program never blocks.
// A program ended for a time-out or a cancel is stopped with its children. Throws
// std::runtime_error when the program cannot be started.
ProcessResult RunHidden(const std::vector<std::string>& args, const ProcessOptions& options = {});

}  // namespace qm
