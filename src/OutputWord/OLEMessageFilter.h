#pragma once
// Retry policy for calls into an outside office process (LibreOffice): a call the process
// turns away because it is busy is tried again every 99 ms; any other refusal fails at once;
// the total wait is bounded so that a process stuck behind a dialog of its own cannot hold the
// conversion for ever.
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace qm {

enum class CallOutcome { Done, RetryLater, Rejected };

class IOleMessageFilter {
 public:
  static constexpr std::chrono::milliseconds kRetryDelay{99};
  static constexpr std::chrono::milliseconds kDefaultBound{std::chrono::minutes(5)};

  explicit IOleMessageFilter(std::chrono::milliseconds bound = kDefaultBound) : bound_(bound) {}

  // The answer for one rejected call: the delay before the retry, or -1 to give it up.
  // rejectType 2 is "busy, retry later"; elapsed is the time since the call was first made.
  long RetryRejectedCall(std::chrono::milliseconds elapsed, int rejectType) const;

  // Runs call until it is done. RetryLater is retried after the delay while the bound allows;
  // Rejected, or a bound that runs out, throws std::runtime_error naming what.
  void Call(const std::string& what, const std::function<CallOutcome()>& call) const;

 private:
  std::chrono::milliseconds bound_;
};

}  // namespace qm
