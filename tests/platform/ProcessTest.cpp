// The child-process runner: arguments as they stand, output captured while waiting, exit
// status, working folder, environment, time-out and cancel.
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include "support/TestSupport.h"

using qm::ProcessOptions;
using qm::ProcessResult;
using qm::RunHidden;

TEST(RunHidden, PassesArgumentsVerbatimWithoutAShell) {
  // printf repeats its "%s|" format for each argument, so each argument comes back whole. "$(touch
  // x)", ";", "*" and "'q'" return unchanged, which a shell would have expanded or split.
  const ProcessResult r = RunHidden({"printf", "%s|", "a b", "$(touch x)", ";", "*", "'q'"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "a b|$(touch x)|;|*|'q'|");
  EXPECT_FALSE(r.TimedOut);
}

TEST(RunHidden, CapturesBothStreamsAndTheExitStatus) {
  const ProcessResult r = RunHidden({"sh", "-c", "printf out; printf err >&2; exit 3"});
  EXPECT_EQ(r.ExitCode, 3);
  // Standard output and standard error are captured together in Output.
  EXPECT_EQ(r.Output, "outerr");
}

TEST(RunHidden, DrainsAChattyProgramAndKeepsAtMostMaxOutput) {
  // Far more than a pipe holds: a runner that waits before reading would never return.
  const ProcessResult all = RunHidden({"head", "-c", "3000000", "/dev/zero"});
  EXPECT_EQ(all.ExitCode, 0);
  EXPECT_EQ(all.Output.size(), 3000000u);

  ProcessOptions o;
  // The cap limits only what is kept: the child still exits 0, so output past 1000 bytes is read
  // and discarded.
  o.MaxOutput = 1000;
  const ProcessResult capped = RunHidden({"head", "-c", "3000000", "/dev/zero"}, o);
  EXPECT_EQ(capped.ExitCode, 0);
  EXPECT_EQ(capped.Output.size(), 1000u);
}

TEST(RunHidden, RunsInTheGivenFolderWithTheGivenEnvironment) {
  qm::test::TempDir t;
  ProcessOptions o;
  o.WorkingDirectory = t.path();
  o.Environment = {"QM_PROCESS_TEST=from the caller", "HOME=" + t.path().string()};
  const ProcessResult r = RunHidden({"sh", "-c", "pwd; printf '%s\\n' \"$QM_PROCESS_TEST\" \"$HOME\""}, o);
  // pwd prints the resolved folder, so it is compared with the canonical path, while HOME comes
  // back exactly as given.
  EXPECT_EQ(r.Output, std::filesystem::canonical(t.path()).string() + "\nfrom the caller\n" + t.path().string() + "\n");
}

TEST(RunHidden, StopsAProgramAtTheTimeOutOrOnCancel) {
  ProcessOptions late;
  late.Timeout = std::chrono::milliseconds(200);
  const ProcessResult a = RunHidden({"sleep", "30"}, late);
  EXPECT_TRUE(a.TimedOut);
  // 128 plus the signal number is the status reported for a program ended by SIGTERM, e.g. 143
  // where SIGTERM is 15.
  EXPECT_EQ(a.ExitCode, 128 + SIGTERM);

  ProcessOptions stop;
  int asked = 0;
  // The callback is polled while the child runs and returns true on its third call; asked staying
  // at 3 shows polling stops there.
  stop.Cancelled = [&] { return ++asked >= 3; };
  const ProcessResult b = RunHidden({"sleep", "30"}, stop);
  EXPECT_TRUE(b.Cancelled);
  EXPECT_FALSE(b.TimedOut);
  EXPECT_EQ(asked, 3);
}

TEST(RunHidden, ReportsProgramsThatCannotStart) {
  qm::test::TempDir t;
  ProcessOptions nowhere;
  nowhere.WorkingDirectory = t.path() / "missing";
  const struct {
    std::vector<std::string> args;
    ProcessOptions options;
  } cases[] = {{{"qm-no-such-program"}, {}},
               {{(t.path() / "missing").string()}, {}},
               {{"true"}, nowhere}};
  for (const auto& c : cases) {
    try {
      RunHidden(c.args, c.options);
      ADD_FAILURE() << c.args[0];
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.args[0]), std::string::npos) << e.what();
    }
  }
  // An empty argument list is refused too.
  EXPECT_THROW(RunHidden({}), std::runtime_error);
}
