#pragma once
// Calls from the job thread into the window: each runs on the GUI thread while the caller waits.
#include <QObject>
#include <functional>
#include <optional>

#include "platform/Host.h"

namespace qm::app {

// Runs f on the thread of ctx and returns when it has run. Called on that thread, runs f at
// once (a blocking queued call from the GUI thread to itself would never return).
void RunOn(QObject* ctx, const std::function<void()>& f);

// The message boxes the analysis code may raise, shown by the window whatever thread asks.
class GuiUserHost final : public IUserHost {
 public:
  void ShowError(const std::u16string& message) override;
  std::optional<std::u16string> AskSaveFileName(const std::u16string& failedFile) override;
};

// Installs a GuiUserHost for the lifetime of the object.
class ScopedGuiUserHost {
 public:
  ScopedGuiUserHost() { SetUserHost(&host_); }
  ~ScopedGuiUserHost() { SetUserHost(nullptr); }
  ScopedGuiUserHost(const ScopedGuiUserHost&) = delete;
  ScopedGuiUserHost& operator=(const ScopedGuiUserHost&) = delete;

 private:
  GuiUserHost host_;
};

}  // namespace qm::app
