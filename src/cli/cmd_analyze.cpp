// quillmere analyze: runs the analysis stages of a conversion (no document) and prints the
// table of contents as they leave it.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "ChmTo/Analysis.h"
#include "ChmTo/ChmTo.h"
#include "OutputWord/OutputWord.h"
#include "cli/Commands.h"
#include "platform/Files.h"
#include "platform/TempFiles.h"
#include "platform/Text.h"

namespace qm::cli {

namespace {

namespace fs = std::filesystem;

// Shown in the help output and after every usage error.
constexpr const char* kUsage = "analyze HELP.chm [--json] [--keep-work DIR]";

// Set by the SIGINT handler and polled in the progress callback and once more after the analysis
// returns.
std::atomic<bool> g_interrupted{false};
void OnInterrupt(int) { g_interrupted = true; }

// Thrown from the progress callback to unwind out of RunAnalysis when the user interrupts.
struct Cancelled {};

// Writes one object per entry on its own indented line; an empty list prints "[]".
void PrintJson(const TTitleLists& list) {
  std::string o = "[";
  for (int i = 0; i < list.Count(); ++i) {
    const TTitleList* e = list.Items(i);
    o += i ? ",\n  " : "\n  ";
    o += "{\"level\": " + std::to_string(e->Level) + ", \"status\": " + std::to_string(e->Status) +
         ", \"chapter_number\": " + JsonString(e->ChapterNumber) +
         ", \"bookmark\": " + JsonString(e->Bookmark) + ", \"url\": " + JsonString(e->Url) +
         ", \"topic\": " + JsonString(e->Topic) + "}";
  }
  o += list.Count() ? "\n]\n" : "]\n";
  std::fputs(o.c_str(), stdout);
}

void PrintText(const TTitleLists& list) {
  // One line per entry; the topic is indented by its level.
  std::printf("Level\tStatus\tChapter\tBookmark\tUrl\tTopic\n");
  for (int i = 0; i < list.Count(); ++i) {
    const TTitleList* e = list.Items(i);
    // Two spaces per level and none for level 0 or below, so level 3 indents the topic by 6
    // spaces.
    const std::string indent(size_t(e->Level > 0 ? 2 * e->Level : 0), ' ');
    std::printf("%d\t%d\t%s\t%s\t%s\t%s%s\n", e->Level, e->Status, ToUtf8(e->ChapterNumber).c_str(),
                ToUtf8(e->Bookmark).c_str(), ToUtf8(e->Url).c_str(), indent.c_str(),
                ToUtf8(e->Topic).c_str());
  }
}

// Copies the work folder for the user to look at; false (with a message) when that fails.
bool KeepWork(const String& work, const fs::path& dir) {
  // CopyFolderInto returns an empty text on success and an error description otherwise.
  std::string error = CopyFolderInto(work, dir);
  if (!error.empty()) PrintError(Text("analyze: %1", {error}));
  return error.empty();
}

// Options may come before or after the help file; the first non-option argument is the file, and a
// second one is a usage error (exit 2).
int RunAnalyze(const std::vector<std::string>& args) {
  bool json = false;
  std::string file, keep;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--keep-work") {
      // --keep-work must be followed by a non-empty argument, which is then consumed as the
      // folder.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        PrintError(Text("analyze: --keep-work needs a folder (usage: quillmere %1)", {kUsage}));
        return kExitUsage;
      }
      keep = args[++i];
    } else if (a == "--help" || a == "-h") {
      std::printf("%s\n", Text("Usage: quillmere %1", {kUsage}).c_str());
      return kExitOk;
    } else if (a.size() > 1 && a[0] == '-') {
      PrintError(Text("analyze: unknown option '%1' (usage: quillmere %2)", {a, kUsage}));
      return kExitUsage;
    } else if (file.empty()) {
      file = a;
    } else {
      PrintError(Text("analyze: one help file at a time (usage: quillmere %1)", {kUsage}));
      return kExitUsage;
    }
  }
  if (file.empty()) {
    PrintError(Text("analyze: no help file given (usage: quillmere %1)", {kUsage}));
    return kExitUsage;
  }
  fs::path keepDir;
  if (!keep.empty()) {
    // Only ever into an empty or new folder: a copy never mixes with (or replaces) what the
    // user already has there.
    keepDir = fs::absolute(keep);
    if (!IsNewOrEmptyFolder(keepDir)) {
      PrintError(Text("analyze: --keep-work: %1 exists and is not an empty folder", {keepDir.string()}));
      return kExitUsage;
    }
  }

  // Links naming other help files are looked for beside this one, so it needs its full path.
  std::error_code ec;
  // A path that cannot be resolved, or that is not a regular file, exits with 1 rather than the
  // usage code.
  const fs::path chm = fs::weakly_canonical(fs::absolute(file), ec);
  if (ec || !fs::is_regular_file(chm)) {
    PrintError(Text("analyze: no such help file: %1", {file}));
    return kExitFailed;
  }

  g_interrupted = false;
  // The previous handler is restored at the end; if installing failed, SIG_ERR comes back and the
  // default handler is restored instead.
  auto previous = std::signal(SIGINT, OnInterrupt);
  int rc = kExitOk;
  String work, lastStage;
  Tchm2word conv;
  try {
    RunAnalysis(
        conv, FromNativePath(chm),
        [&](Tchm2word& c) {
          // The temporary folder is made inside the setup callback, so work stays empty when setup
          // never runs, and the cleanup below checks for that.
          work = MakeTempFolder("quillmere-analyze-");
          c.rootFolder = work;
          c.SourceChmFile = c.chmFile;
          // The settings' defaults, as a first conversion would use them.
          c.AddHint = true;
          c.HintFormat = DefaultHintFormat();
          c.Discard = false;
          c.Addenda = DefaultAddenda();
        },
        [&](int, const String& info) {
          // A stage name goes to stderr only when it differs from the previous report, so repeated
          // reports of one stage print once.
          if (g_interrupted) throw Cancelled();
          if (info != lastStage) std::fprintf(stderr, "%s\n", ToUtf8(info).c_str());
          lastStage = info;
        });
    // Catches an interrupt that arrives after the last progress report.
    if (g_interrupted) throw Cancelled();
  } catch (const Cancelled&) {
    PrintError(Text("analyze: cancelled"));
    rc = kExitCancelled;
  } catch (const std::exception& e) {
    PrintError(Text("analyze: %1", {e.what()}));
    rc = kExitFailed;
  }
  if (!work.empty()) {
    // The work copy is kept even after a failure or cancel; a failed copy changes the exit code
    // only when it was otherwise 0.
    if (!keepDir.empty() && !KeepWork(work, keepDir) && rc == kExitOk) rc = kExitFailed;
    DeleteFolder(work);
  }
  std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
  // On failure or cancel nothing is written to stdout.
  if (rc != kExitOk) return rc;
  const TRemovedBlocks& removed = conv.RemovedBlocks;
  // The removed-block counts go to stderr, so stdout carries only the list in the chosen format.
  std::fprintf(stderr, "%s\n",
               Text("Blocks removed: %1 shared, %2 navigation, %3 opening captions, %4 beside the content",
                    {std::to_string(removed.Shared), std::to_string(removed.Navigation),
                     std::to_string(removed.Captions), std::to_string(removed.Beside)})
                   .c_str());
  if (json)
    PrintJson(conv.List);
  else
    PrintText(conv.List);
  return kExitOk;
}

// Registered during static initialisation, before main runs.
const CommandRegistrar kAnalyze{Command{"analyze", kUsage,
                                        QM_TR_NOOP("qm::cli",
                                                   "runs the analysis of a conversion and prints the "
                                                   "contents as it leaves them (no document); "
                                                   "--keep-work keeps the rewritten pages"),
                                        RunAnalyze}};

}  // namespace

}  // namespace qm::cli
