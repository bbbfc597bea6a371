/*
 * Keeps wall and process processor time per named stage. Enter maps a report text to a stage name,
 * closes the running stage's interval and makes that stage current, reusing an earlier entry of
 * the same name. Stop closes the interval and records the end. Close adds the time since the last
 * mark to the current stage and moves the mark.
 */
#include "OutputWord/StageTimes.h"

#include <sys/resource.h>

#include "platform/Tr.h"

namespace qm {

namespace {

// The report texts of a pattern such as "Processing (%1 of %2) %3..." start with what comes
// before its first argument, in the user's language.
bool FromPattern(const String& info, const char* pattern) {
  const String text = Tr("Job", pattern);
  const size_t head = text.find(u"%1");
  // head > 0 keeps a pattern that starts with %1 from giving an empty prefix that every text would
  // match.
  return head != String::npos && head > 0 && info.compare(0, head, text, 0, head) == 0;
}

String StageOf(const String& info) {
  if (FromPattern(info, "Processing (%1 of %2) %3...")) return u"Processing topics";
  if (FromPattern(info, "Resizing inline Shapes (%1 of %2)...")) return Tr("Job", "Resizing inline Shapes...");
  return info;
}

}  // namespace

void StageTimes::Close(Clock::time_point now, double cpu) {
  if (current_ >= 0) {
    stages_[size_t(current_)].seconds += std::chrono::duration<double>(now - since_).count();
    stages_[size_t(current_)].cpuSeconds += cpu - sinceCpu_;
  }
  since_ = now;
  sinceCpu_ = cpu;
}

void StageTimes::Enter(const String& info) {
  if (info.empty()) return;
  const std::string name = ToUtf8(StageOf(info));
  // A repeated report keeps the stage running without reading the clocks.
  if (current_ >= 0 && stages_[size_t(current_)].name == name) return;
  const auto now = Clock::now();
  const double cpu = ProcessCpuSeconds();
  // The first stage entered marks where both totals start.
  if (!started_) first_ = now, firstCpu_ = cpu, started_ = true;
  Close(now, cpu);
  current_ = -1;
  for (size_t i = 0; i < stages_.size(); ++i)
    if (stages_[i].name == name) current_ = int(i);
  if (current_ < 0) {
    stages_.push_back({name, 0});
    current_ = int(stages_.size()) - 1;
  }
}

void StageTimes::Stop() {
  const auto now = Clock::now();
  const double cpu = ProcessCpuSeconds();
  Close(now, cpu);
  current_ = -1;
  stopped_ = now;
  stoppedCpu_ = cpu;
}

double StageTimes::TotalSeconds() const {
  if (!started_) return 0;
  // An unset stopped_ is older than first_, so a running or never-stopped job is measured up to
  // now.
  const auto end = current_ >= 0 || stopped_ < first_ ? Clock::now() : stopped_;
  return std::chrono::duration<double>(end - first_).count();
}

double StageTimes::TotalCpuSeconds() const {
  if (!started_) return 0;
  return (current_ >= 0 || stopped_ < first_ ? ProcessCpuSeconds() : stoppedCpu_) - firstCpu_;
}

double ProcessCpuSeconds() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  // The microsecond parts may add up to more than one second, and dividing the sum carries that
  // over.
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long long PeakMemoryBytes() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return (long long)u.ru_maxrss * 1024;  // kilobytes on Linux
}

}  // namespace qm
