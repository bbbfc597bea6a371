/*
 * Carries out the retry policy declared beside it: a RetryLater answer sleeps the fixed delay and
 * the call runs again until the elapsed time reaches the bound. A rejection, or a bound that has
 * run out, ends in an exception.
 */
#include "OutputWord/OLEMessageFilter.h"

#include <thread>

namespace qm {

long IOleMessageFilter::RetryRejectedCall(std::chrono::milliseconds elapsed, int rejectType) const {
  if (rejectType != 2) return -1;
  if (elapsed >= bound_) return -1;
  return long(kRetryDelay.count());
}

void IOleMessageFilter::Call(const std::string& what, const std::function<CallOutcome()>& call) const {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    CallOutcome r = call();
    if (r == CallOutcome::Done) return;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Rejected maps to type 1, which RetryRejectedCall always turns down, so a rejection fails on
    // its first answer.
    long wait = RetryRejectedCall(elapsed, r == CallOutcome::RetryLater ? 2 : 1);
    if (wait < 0) {
      if (r == CallOutcome::Rejected) throw std::runtime_error(what + ": the call was rejected");
      throw std::runtime_error(what + ": still busy after " + std::to_string(elapsed.count() / 1000) + " s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
}

}  // namespace qm
