/*
 * Provides test helpers: a temporary folder that deletes itself, fixture and program paths built
 * from build-time macros, whole-file reads and writes, and a child-process runner. RunProgram
 * keeps the child's stdout and stderr in files inside its own TempDir, forks, runs the program
 * without a shell, waits, then reads both files back before the folder is removed.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Files.h"

namespace qm::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place through data(), so tmpl then names the created folder.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::internal() const { return FromNativePath(path_) + u"\\"; }

std::filesystem::path FixtureChm(const std::string& name) {
  return std::filesystem::path(QM_FIXTURE_BIN) / (name + ".chm");
}
std::filesystem::path FixtureSource(const std::string& name) {
  return std::filesystem::path(QM_FIXTURE_SRC) / name;
}
std::filesystem::path QuillmereProgram() { return std::filesystem::path(QM_BINARY_DIR) / "src/cli/quillmere"; }

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  // Missing parent folders are created first so nested fixture paths can be written directly.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

static std::string Slurp(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  return s;
}

RunResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
  // Output goes to temporary files so that neither pipe can fill up and block the child.
  TempDir t;
  auto outPath = t.path() / "out", errPath = t.path() / "err";
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv;
    std::string prog = program.string();
    argv.push_back(prog.data());
    // A mutable copy is needed because execv takes char*, which data() on const strings cannot
    // give.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    // _exit skips destructors, so the child's copy of t cannot delete the folder the parent still
    // reads.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  // A child killed by signal 9 reports 128 + 9 = 137.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  int fo = open(outPath.c_str(), O_RDONLY), fe = open(errPath.c_str(), O_RDONLY);
  r.out = Slurp(fo);
  r.err = Slurp(fe);
  close(fo);
  close(fe);
  return r;
}

}  // namespace qm::test
