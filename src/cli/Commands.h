#pragma once
// Sub-commands of the quillmere program. Each command lives in its own file and registers
// itself with a static CommandRegistrar.
#include <string>
#include <vector>

namespace qm::cli {

// Exit codes of the command-line contract.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

struct Command {
  std::string name;
  std::string usage;    // one line: "info HELP.chm [--json] [--toc]"
  std::string summary;  // one line of what it does
  int (*run)(const std::vector<std::string>& args);  // args after the command name
};

void RegisterCommand(const Command& c);
const std::vector<Command>& Commands();

struct CommandRegistrar {
  explicit CommandRegistrar(const Command& c) { RegisterCommand(c); }
};

// Prints "quillmere: <message>" on standard error.
void PrintError(const std::string& message);

// A JSON string literal (quotes included) of a text, UTF-8.
std::string JsonString(const std::u16string& s);

}  // namespace qm::cli
