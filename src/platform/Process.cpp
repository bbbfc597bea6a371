/*
 * Runs a program found by a PATH search before forking, in its own process group, with both output
 * streams on one pipe and a second close-on-exec pipe reporting a failed chdir or exec as an
 * errno. The parent then polls the output pipe while checking with waitpid for the end, a time-out
 * or a cancel, and on either of the last two stops the whole group, first with SIGTERM and then
 * SIGKILL. Everything the child needs is built before the fork.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qm {

namespace {

// Owns one descriptor and closes it on destruction, so an exception thrown after the pipes open
// leaks none of them.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool IsExecutable(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// The lookup happens here, before the fork: the child may only make async-signal-safe calls.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* env = std::getenv("PATH");
  std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty PATH entry, as in "/bin::/usr/bin", stands for the current folder.
    const std::string dir = end > start ? path.substr(start, end - start) : std::string(".");
    std::string candidate = dir + "/" + name;
    if (IsExecutable(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

std::vector<std::string> MergeEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string line = *e;
    // The key keeps its '=', so "PATH=/bin" gives "PATH=", which "PATH=/opt" replaces and
    // "PATHX=1" does not.
    const std::string key = line.substr(0, line.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extra)
      if (x.compare(0, key.size(), key) == 0) replaced = true;
    if (!replaced) env.push_back(std::move(line));
  }
  for (const auto& x : extra) env.push_back(x);
  return env;
}

void Signal(pid_t pid, int sig) {
  // The program and whatever it started share its process group; the program itself is
  // signalled too in case it left the group.
  ::kill(-pid, sig);
  ::kill(pid, sig);
}

void StopGroup(pid_t pid, int& status) {
  Signal(pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {  // up to two seconds to end cleanly
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ::kill(-pid, SIGKILL);  // children it left behind
      return;
    }
    ::usleep(50000);
  }
  Signal(pid, SIGKILL);
  // Retries only a wait that a signal interrupted.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ProcessResult RunHidden(const std::vector<std::string>& args, const ProcessOptions& options) {
  if (args.empty() || args[0].empty()) throw std::runtime_error("No program to run");
  const std::string program = FindProgram(args[0]);
  if (program.empty()) throw std::runtime_error("Cannot start " + args[0] + ": program not found");

  std::vector<std::string> envStrings = MergeEnvironment(options.Environment);
  std::vector<char*> argv, envp;
  // A copy, because execve takes non-const char pointers into these strings.
  std::vector<std::string> argStrings = args;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string wd = options.WorkingDirectory.string();

  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("Cannot create a pipe: ") + std::strerror(errno));
  Fd outRead(outPipe[0]), outWrite(outPipe[1]);
  if (::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("Cannot create a pipe: ") + std::strerror(errno));
  Fd errRead(errPipe[0]), errWrite(errPipe[1]);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("Cannot start " + args[0] + ": " + std::strerror(errno));
  if (pid == 0) {
    // Child: async-signal-safe calls only.
    ::setpgid(0, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(outPipe[1], 2);
    int e = 0;
    // A failed chdir skips the exec; its errno goes back through the error pipe like an exec
    // failure.
    if (!wd.empty() && ::chdir(wd.c_str()) != 0) e = errno;
    if (!e) {
#ifdef SYS_close_range
      // Descriptors other code opened without close-on-exec are not the program's business.
      ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif
      ::execve(program.c_str(), argv.data(), envp.data());
      e = errno;
    }
    // Reached only when chdir or execve failed; a successful exec closes this close-on-exec pipe
    // instead, which the parent reads as end of file.
    ssize_t w = ::write(errPipe[1], &e, sizeof e);
    (void)w;
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also from here, so the group exists before any kill
  // The parent's copies of the write ends must close, or the reads below would never see end of
  // file.
  outWrite.reset();
  errWrite.reset();

  int childErr = 0;
  ssize_t got;
  // Blocks until the child either execs (zero bytes) or reports an errno (a full int).
  while ((got = ::read(errRead.fd, &childErr, sizeof childErr)) < 0 && errno == EINTR) {
  }
  if (got == sizeof childErr) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!wd.empty() && childErr)
      throw std::runtime_error("Cannot start " + args[0] + " in " + wd + ": " + std::strerror(childErr));
    throw std::runtime_error("Cannot start " + args[0] + ": " + std::strerror(childErr));
  }

  ProcessResult r;
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool exited = false, pipeOpen = true;
  char buf[65536];
  // Reads one chunk when data arrives within waitMs; returns true only when bytes were read, so
  // the final loop stops at the first empty poll.
  auto drain = [&](int waitMs) {
    pollfd p{outRead.fd, POLLIN, 0};
    int n = ::poll(&p, 1, waitMs);
    if (n <= 0) return false;
    ssize_t k = ::read(outRead.fd, buf, sizeof buf);
    if (k > 0) {
      // Bytes past MaxOutput are read and dropped: with 10 bytes of room left, a 100-byte chunk
      // keeps 10.
      const size_t room = options.MaxOutput > r.Output.size() ? options.MaxOutput - r.Output.size() : 0;
      r.Output.append(buf, std::min(size_t(k), room));
      return true;
    }
    // End of file or a real read error closes the pipe for good; the loop then sleeps instead of
    // polling.
    if (k == 0 || (errno != EINTR && errno != EAGAIN)) pipeOpen = false;
    return false;
  };

  while (!exited) {
    if (pipeOpen)
      drain(100);
    else
      ::usleep(20000);
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      exited = true;
      break;
    }
    // A zero Timeout never counts as late, and Cancelled is asked only while not late, so at most
    // one flag is set.
    const bool late = options.Timeout.count() > 0 && std::chrono::steady_clock::now() - start >= options.Timeout;
    const bool cancel = !late && options.Cancelled && options.Cancelled();
    if (late || cancel) {
      r.TimedOut = late;
      r.Cancelled = cancel;
      StopGroup(pid, status);
      exited = true;
    }
  }
  // What is still in the pipe; a child the program left running may hold the pipe open, so
  // this takes what is there and does not wait for the end of it.
  while (pipeOpen && drain(0)) {
  }

  // A program killed by SIGKILL (9) reports 137.
  if (WIFEXITED(status))
    r.ExitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    r.ExitCode = 128 + WTERMSIG(status);
  return r;
}

}  // namespace qm
