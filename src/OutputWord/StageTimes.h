#pragma once
// Wall and processor time of each stage of a conversion, taken from the job's reports: a stage
// lasts from the report that names it to the next report naming another. The processor time is
// the whole process's (every thread's), so it shows how much of a stage ran in parallel. The
// per-topic and per-picture reports ("Processing (3 of 900) ...") count as one stage each.
#include <chrono>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace qm {

class StageTimes {
 public:
  struct Stage {
    std::string name;  // UTF-8
    double seconds = 0;
    double cpuSeconds = 0;
  };

  // A report's stage text; the same text again (or an empty one) continues the stage.
  void Enter(const String& info);
  // Ends the stage that runs (at the end of the conversion).
  void Stop();
  // Stages in the order they first ran; a stage entered again adds to its time.
  const std::vector<Stage>& Stages() const { return stages_; }
  // From the first Enter to Stop (or to now).
  double TotalSeconds() const;
  double TotalCpuSeconds() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Close(Clock::time_point now, double cpu);
  std::vector<Stage> stages_;
  int current_ = -1;
  bool started_ = false;
  Clock::time_point first_, since_, stopped_;
  double firstCpu_ = 0, sinceCpu_ = 0, stoppedCpu_ = 0;
};

// The largest resident memory of this process so far, in bytes.
long long PeakMemoryBytes();
// Processor time of this process so far (user and system, every thread), in seconds.
double ProcessCpuSeconds();

}  // namespace qm
