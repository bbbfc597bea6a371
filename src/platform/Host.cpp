/*
 * Keeps the installed host in an atomic pointer so any thread may read or swap it, falling back to
 * a stderr host that declines every save question.
 */
#include "platform/Host.h"

#include <atomic>
#include <cstdio>

#include "platform/Text.h"

namespace qm {
namespace {

class StderrHost final : public IUserHost {
 public:
  void ShowError(const std::u16string& message) override {
    std::fprintf(stderr, "%s\n", ToUtf8(message).c_str());
  }
  std::optional<std::u16string> AskSaveFileName(const std::u16string&) override { return std::nullopt; }
};

StderrHost g_default;
std::atomic<IUserHost*> g_host{nullptr};

}  // namespace

IUserHost& UserHost() {
  IUserHost* h = g_host.load();
  return h ? *h : g_default;
}

void SetUserHost(IUserHost* host) { g_host.store(host); }

}  // namespace qm
