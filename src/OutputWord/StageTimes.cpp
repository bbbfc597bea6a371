#include "OutputWord/StageTimes.h"

#include <sys/resource.h>

namespace qm {

namespace {

String StageOf(const String& info) {
  if (info.rfind(u"Processing (", 0) == 0) return u"Processing topics";
  if (info.rfind(u"Resizing inline Shapes (", 0) == 0) return u"Resizing inline Shapes...";
  return info;
}

}  // namespace

void StageTimes::Close(Clock::time_point now) {
  if (current_ >= 0) stages_[size_t(current_)].seconds += std::chrono::duration<double>(now - since_).count();
  since_ = now;
}

void StageTimes::Enter(const String& info) {
  if (info.empty()) return;
  const std::string name = ToUtf8(StageOf(info));
  if (current_ >= 0 && stages_[size_t(current_)].name == name) return;
  const auto now = Clock::now();
  if (!started_) first_ = now, started_ = true;
  Close(now);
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
  Close(now);
  current_ = -1;
  stopped_ = now;
}

double StageTimes::TotalSeconds() const {
  if (!started_) return 0;
  const auto end = current_ >= 0 || stopped_ < first_ ? Clock::now() : stopped_;
  return std::chrono::duration<double>(end - first_).count();
}

long long PeakMemoryBytes() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return (long long)u.ru_maxrss * 1024;  // kilobytes on Linux
}

}  // namespace qm
