#pragma once
// Helpers shared by the tests: a private temporary folder, fixture paths, running programs.
#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

// A fresh private folder under the system temporary folder, removed with its contents when
// the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The folder in the analysis code's backslash form, ending with a backslash.
  std::u16string internal() const;

 private:
  std::filesystem::path path_;
};

// Compiled fixture help file: <build>/tests/fixtures/<name>.chm
std::filesystem::path FixtureChm(const std::string& name);
// Fixture project source folder: tests/fixtures/<name>
std::filesystem::path FixtureSource(const std::string& name);
// The quillmere program built alongside the tests.
std::filesystem::path QuillmereProgram();

void WriteFile(const std::filesystem::path& p, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& p);

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs a program (no shell) and captures its output.
RunResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace qm::test
