#pragma once
// Sub-commands of the quillmere program. Each command lives in its own file and registers
// itself with a static CommandRegistrar.
#include <string>
#include <vector>

#include "platform/Tr.h"

namespace qm::cli {

// Exit codes of the command-line contract.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

struct Command {
  std::string name;
  std::string usage;    // one line: "info HELP.chm [--json] [--toc]" (words in it go through the catalogue)
  const char* summary;  // one line of what it does (English source text, marked with QM_TR_NOOP)
  int (*run)(const std::vector<std::string>& args);  // args after the command name
};

void RegisterCommand(const Command& c);
const std::vector<Command>& Commands();

struct CommandRegistrar {
  explicit CommandRegistrar(const Command& c) { RegisterCommand(c); }
};

// Prints "quillmere: <message>" on standard error.
void PrintError(const std::string& message);

// A text of the command line (context "qm::cli" of the catalogues) in the user's language,
// with %1.. replaced by the arguments; UTF-8 in and out.
std::string Text(const char* source, std::initializer_list<std::string> args = {});

// A JSON string literal (quotes included) of a text, UTF-8.
std::string JsonString(const std::u16string& s);

}  // namespace qm::cli
