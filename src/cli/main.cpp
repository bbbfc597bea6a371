// quillmere: converts a compiled HTML Help file (.chm) into one Word document.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "platform/Text.h"
#include "platform/Tr.h"
#ifdef QM_WITH_TRANSLATIONS
#include "i18n/Catalogue.h"
#endif

#ifndef QM_VERSION
// Used when the build does not define a version; --version prints it.
#define QM_VERSION "0.0.0"
#endif

namespace qm::cli {

namespace {
// A function-local static is constructed on first use, so RegisterCommand works whenever it is
// first called, even during static initialization of other files.
std::vector<Command>& Registry() {
  static std::vector<Command> r;
  return r;
}
}  // namespace

void RegisterCommand(const Command& c) { Registry().push_back(c); }
// Commands come back in registration order; PrintHelp sorts its own copy.
const std::vector<Command>& Commands() { return Registry(); }
void PrintError(const std::string& message) { std::fprintf(stderr, "quillmere: %s\n", message.c_str()); }

// Translates source in context "qm::cli", then fills %1, %2, ... from args in order, e.g.
// Text("unknown command '%1' ...", {"foo"}) yields the translated line with foo in it. Args go to
// UTF-16 and back.
std::string Text(const char* source, std::initializer_list<std::string> args) {
  std::vector<String> wide;
  for (const std::string& a : args) wide.push_back(FromUtf8(a));
  return ToUtf8(Arg(Tr("qm::cli", source), std::vector<std::u16string_view>(wide.begin(), wide.end())));
}

std::string JsonString(const String& s) {
  std::string out = "\"";
  for (char c : ToUtf8(s)) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", u);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}


}  // namespace qm::cli

namespace {

void PrintHelp(FILE* out) {
  std::fputs(qm::cli::Text("Usage: quillmere COMMAND [ARGS]\n"
                           "Turns a compiled HTML Help file (.chm) into one Word document.\n\n"
                           "Commands:\n")
                 .c_str(),
             out);
  // In the order a user meets them: look at a help file, look at its analysis, convert it.
  auto rank = [](const std::string& n) { return n == "info" ? 0 : n == "analyze" ? 1 : n == "convert" ? 2 : 3; };
  // A copy, because Commands() is a const reference. The stable sort keeps registration order
  // among equal ranks, and every command outside the three named ones ranks 3.
  std::vector<qm::cli::Command> commands = qm::cli::Commands();
  std::stable_sort(commands.begin(), commands.end(),
                   [&](const auto& a, const auto& b) { return rank(a.name) < rank(b.name); });
  // Usage strings are translated too, without arguments.
  for (const auto& c : commands)
    std::fprintf(out, "  quillmere %s\n      %s\n", qm::cli::Text(c.usage.c_str()).c_str(),
                 qm::cli::Text(c.summary).c_str());
  std::fputs(
      qm::cli::Text("\n  quillmere --help      this text\n"
                    "  quillmere --version   the program's version\n"
                    "\nRun 'quillmere COMMAND --help' for the options of one command.\n"
                    "Messages follow the locale (LANG, LC_MESSAGES); QUILLMERE_LANG=en or zh chooses.\n")
          .c_str(),
      out);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef QM_WITH_TRANSLATIONS
  // Installed first, so help, errors and every command's messages come out in the user's language.
  qm::i18n::InstallLanguage(qm::UserLanguage());
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    // No arguments is a usage error: help goes to stderr and the exit code is kExitUsage, unlike
    // an explicit --help.
    PrintHelp(stderr);
    return qm::cli::kExitUsage;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintHelp(stdout);
    return qm::cli::kExitOk;
  }
  if (first == "--version" || first == "-V") {
    std::printf("quillmere %s\n", QM_VERSION);
    return qm::cli::kExitOk;
  }
  for (const auto& c : qm::cli::Commands()) {
    // The command sees its arguments without its own name, and its return value becomes the exit
    // status.
    if (c.name == first) return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  qm::cli::PrintError(qm::cli::Text("unknown command '%1' (see quillmere --help)", {first}));
  return qm::cli::kExitUsage;
}
