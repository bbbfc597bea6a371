#pragma once
// The few questions the analysis code may put to the user (a read error, a file that cannot
// be written). The window and the command line each install their own host; tests install
// a fake. Calls may come from the job thread: a host must be safe to call from any thread.
#include <optional>
#include <string>

namespace qm {

class IUserHost {
 public:
  virtual ~IUserHost() = default;
  // An error message box (one OK button).
  virtual void ShowError(const std::u16string& message) = 0;
  // A file could not be written: offer to save under another name. Returns the new full
  // path (internal backslash form), or nothing when the user declines.
  virtual std::optional<std::u16string> AskSaveFileName(const std::u16string& failedFile) = 0;
};

// The installed host; never null (a default host writes errors to stderr and declines).
IUserHost& UserHost();
// Installs a host (nullptr restores the default). Not owned.
void SetUserHost(IUserHost* host);

}  // namespace qm
