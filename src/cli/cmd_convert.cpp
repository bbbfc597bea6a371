// quillmere convert HELP.chm... [-o OUT | --output-dir DIR] [options]
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "ChmTo/ChmTo.h"
#include "HTMLProcess/HTMLProcess.h"
#include "LanguageProcess/LanguageProcess.h"
#include "OutputWord/OutputWord.h"
#include "OutputWord/StageTimes.h"
#include "cli/Commands.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/TempFiles.h"

namespace qm::cli {
namespace {

// Help text for convert. Run passes it through Text and prints it to standard output on --help or
// -h, then returns success without converting anything.
const char* kUsage = QM_TR_NOOP(
    "qm::cli",
    "Usage: quillmere convert HELP.chm [-o OUT] [options]\n"
    "       quillmere convert HELP.chm... [--output-dir DIR] [options]\n"
    "Converts a compiled HTML Help file into one Word document (OUT, default HELP.docx;\n"
    "an OUT ending in .docx is written as Word XML; .odt, .pdf and any other name, written as\n"
    ".doc, are converted by LibreOffice, which also fills in the contents' page numbers).\n"
    "Several help files are converted one after another, each into a document named after it.\n\n"
    "  -o, --output OUT          the document to write (one help file)\n"
    "  --output-dir DIR          where the documents go, HELP.docx each (default: beside\n"
    "                            each help file)\n"
    "  --title TEXT              document title (default: the help file's title)\n"
    "  --codepage N              code page of the help file's texts (default: its language's)\n"
    "  --language 0xNNNN         the same, chosen by language identifier\n"
    "  --paper SIZE              letter|tabloid|legal|a3|a4|b5|custom (default a4)\n"
    "  --width MM, --height MM   custom paper size (with --paper custom; default 220 x 280)\n"
    "  --margins T,B,L,R         margins in mm (default 25,25,30,30)\n"
    "  --[no-]cover              cover page (default on)\n"
    "  --[no-]header             page header with the title (default on)\n"
    "  --[no-]footer             page numbers (default on)\n"
    "  --[no-]toc                table of contents (default on)\n"
    "  --toc-levels N            heading levels in the table of contents, 1-9 (default 3)\n"
    "  --toc-caption TEXT        caption above the table of contents (default Contents)\n"
    "  --[no-]chapter-numbers    chapter numbers in headings (default on)\n"
    "  --[no-]hints              a hint after each link to another topic (default on)\n"
    "  --hint-format TEXT        the hint; [Title No.] stands for the chapter number\n"
    "                            (default see [Title No.])\n"
    "  --new-page WHEN           none|chapter|topic: where topics start a new page (default none)\n"
    "  --outside WHAT            discard|append: pages the contents do not list (default append)\n"
    "  --addenda TEXT            heading of the appended pages (default Addenda)\n"
    "  --repeats HOW             link|full: a page the contents name again gets one line\n"
    "                            linking to where it is printed, or is printed again (default link)\n"
    "  --[no-]index              an index at the end from the help file's keywords (default on)\n"
    "  --index-caption TEXT      caption above the index (default Index)\n"
    "  --[no-]page-numbers       contents with page numbers laid out by LibreOffice (default on;\n"
    "                            off, or without LibreOffice, Word fills them in on opening)\n"
    "  --pdf-panes WHAT          pages|bookmarks|thumbnails: what a .pdf opens with (default bookmarks)\n"
    "  --pdf-magnification M     default|window|width|visible|100: its zoom (default 100)\n"
    "  --pdf-layout L            default|single|continuous|facing: its page layout (default default)\n"
    "  --open                    open the document when done\n"
    "  --keep-work DIR           copy the work folder to DIR (for inspection; one help file)\n"
    "  --quiet                   no progress output\n"
    "  --threads N               threads that import pages, 1-64 (default: one per core);\n"
    "                            the document is the same whatever the number\n"
    "  --timings                 at the end, each stage's wall and processor time and the\n"
    "                            peak memory (on standard error, also with --quiet)\n");

// Thrown for any bad command line. Run catches only this type, prints its message and returns
// kExitUsage, so other exceptions raised while parsing do not become a usage status.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses v as a whole number within lo..hi inclusive, or throws UsageError naming opt. Base 0 lets
// stol read decimal, 0x hexadecimal or leading-zero octal, so "0x10" gives 16 and "010" gives 8.
int ParseInt(const std::string& opt, const std::string& v, int lo, int hi) {
  size_t pos = 0;
  long n = 0;
  try {
    n = std::stol(v, &pos, 0);
  } catch (...) {
    // stol throws when there are no digits or when the value overflows long. Both cases are folded
    // into pos = 0, so the one check below reports them.
    pos = 0;
  }
  // pos must reach the end, so trailing text fails: for "12mm" stol stops at pos 2 of 4. The range
  // is checked on the long before narrowing, so the int cast below keeps the value.
  if (pos != v.size() || v.empty() || n < lo || n > hi)
    throw UsageError(Text("%1 needs a whole number from %2 to %3, not '%4'",
                          {opt, std::to_string(lo), std::to_string(hi), v}));
  return int(n);
}

// Written only by the SIGINT handler. It is read by the 50 ms polling loop in ConvertOne and by
// the per-file loop in Run.
std::atomic<bool> g_interrupted{false};
void OnSigint(int) { g_interrupted = true; }

// Receives the conversion job's callbacks and writes everything to standard error. Its state is
// guarded by mu_, so reports, prompts and ConvertOne's polling of Finished do not interleave.
class ConsoleHost final : public IJobHost {
 public:
  // Whether standard error is a terminal is sampled once. It decides between a bar that redraws in
  // place and plain lines.
  ConsoleHost(bool quiet, StageTimes* times) : quiet_(quiet), tty_(isatty(2)), times_(times) {}

  void UpdateProgress(const JobReport& r) override {
    std::lock_guard<std::mutex> lock(mu_);
    // Stage timing and the OK latch are recorded before the quiet check, so --timings and the
    // polling loop still work with --quiet.
    if (times_) times_->Enter(r.info);
    if (r.OK) finished_ = true;
    if (!r.ErrorMsg.empty()) lastError_ = r.ErrorMsg;
    if (!r.Msg.empty() && !quiet_) Line(ToUtf8(r.Msg));
    if (quiet_) return;
    // Reports that change neither the percentage nor the stage text cause no redraw and no
    // duplicate line.
    if (r.position == pos_ && r.info == info_) return;
    pos_ = r.position;
    info_ = r.info;
    std::string text = ToUtf8(r.info);
    if (tty_) {
      const int width = 30;
      // The bar is 30 cells wide. At 50% fill is 50*30/100 = 15 '#' followed by 15 spaces; at 7%
      // integer division gives 2.
      int fill = pos_ * width / 100;
      // \r returns to column one and ESC[K clears the rest of the line, so each report overwrites
      // the last bar. The stage text is cut to 80 bytes.
      std::fprintf(stderr, "\r\033[K[%s%s] %3d%% %s", std::string(size_t(fill), '#').c_str(),
                   std::string(size_t(width - fill), ' ').c_str(), pos_, text.substr(0, 80).c_str());
      std::fflush(stderr);
      // Remembered so that the next Line or EndBar first ends the bar's line.
      barShown_ = true;
    } else {
      // Without a terminal each change becomes its own line: the right-aligned percentage, then
      // the stage text.
      std::fprintf(stderr, "%3d%% %s\n", pos_, text.c_str());
    }
  }

  // Returns true only for an answer starting with y or Y. mu_ is held while waiting for input, so
  // other reports block until the answer comes.
  bool AskDeniedFile(const String& message) override {
    // No one to answer at a terminal that is not interactive: give up at once.
    std::lock_guard<std::mutex> lock(mu_);
    Line(ToUtf8(message));
    if (!isatty(0)) return false;
    std::fprintf(stderr, "%s", qm::cli::Text("Retry? [y/N] ").c_str());
    std::fflush(stderr);
    char buf[16] = {0};
    // End of input or a read error counts as no.
    if (!std::fgets(buf, sizeof buf, stdin)) return false;
    return buf[0] == 'y' || buf[0] == 'Y';
  }

  // Warnings are only collected here; ConvertOne prints them all together after the job ends.
  void Warning(const String& message) override {
    std::lock_guard<std::mutex> lock(mu_);
    warnings_.push_back(ToUtf8(message));
  }

  // Opens the finished document with xdg-open, waiting at most 20 seconds. A failure is printed as
  // a line and does not change the conversion's outcome.
  void OpenDocument(const String& file) override {
    try {
      ProcessOptions o;
      o.Timeout = std::chrono::seconds(20);
      RunHidden({"xdg-open", ToNativePath(file).string()}, o);
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(mu_);
      Line(qm::cli::Text("could not open the document: %1", {e.what()}));
    }
  }

  bool Finished() {
    std::lock_guard<std::mutex> lock(mu_);
    return finished_;
  }
  // Ends a shown bar's line, so output printed after the job starts on a fresh line.
  void EndBar() {
    std::lock_guard<std::mutex> lock(mu_);
    if (barShown_) std::fprintf(stderr, "\n");
    barShown_ = false;
  }
  // Public so that ConvertOne can count and print the warnings after Wait; it reads them without
  // taking mu_.
  std::vector<std::string> warnings_;

 private:
  // Callers hold mu_. A shown bar is ended first, so the message does not land on the bar's line.
  void Line(const std::string& s) {
    if (barShown_) std::fprintf(stderr, "\n");
    barShown_ = false;
    std::fprintf(stderr, "%s\n", s.c_str());
  }
  std::mutex mu_;
  bool quiet_;
  bool tty_;
  StageTimes* times_;
  bool finished_ = false;
  bool barShown_ = false;
  // Starts at -1 so the first report always differs from the stored one and is drawn.
  int pos_ = -1;
  String info_;
  String lastError_;
};

// The options of a conversion, as given on the command line (the help file aside).
struct Options {
  // When unset, ConvertOne uses the help file's title or the Default* text instead.
  std::optional<std::string> title, keepWork, hintFormat, tocCaption, addenda, indexCaption;
  std::optional<int> codepage;
  // paper holds the number from the --paper table (7 for a4, 41 for custom). newPage is 0, 1 or 2
  // for none, chapter or topic.
  int paper = 7, width = 220, height = 280, showLevel = 3, newPage = 0;
  int margins[4] = {25, 25, 30, 30};
  // These are positions in the choice lists in Run: panes 1 is bookmarks, magnification 4 is 100,
  // layout 0 is default.
  int pdfView[3] = {1, 4, 0};  // panes, magnification, layout of a .pdf (the window's defaults)
  bool cover = true, header = true, footer = true, toc = true, numbers = true, hints = true;
  bool discard = false, open = false, quiet = false, pageNumbers = true, index = true, fullRepeats = false;
  bool timings = false;
  int threads = 0;  // 0: one per core
};

// Run ranks outcomes for the exit status: any Cancelled wins, then any Failed.
enum class Outcome { Written, Failed, Cancelled };

struct Result {
  Outcome outcome;
  std::string message;  // the written document, or why it failed
};

// One line per stage, then the total and the peak memory, all starting "timing:".
void PrintTimings(StageTimes& times) {
  // Stop comes first, so the stage still running is closed and counted before the stages are read.
  times.Stop();
  for (const auto& s : times.Stages())
    std::fprintf(stderr, "timing: %9.3f s wall %9.3f s cpu  %s\n", s.seconds, s.cpuSeconds, s.name.c_str());
  std::fprintf(stderr, "timing: %9.3f s wall %9.3f s cpu  total\n", times.TotalSeconds(), times.TotalCpuSeconds());
  // Bytes are shown in units of 1024*1024: 157286400 bytes prints 150.0 MB.
  std::fprintf(stderr, "timing: peak memory %.1f MB\n", double(PeakMemoryBytes()) / (1024.0 * 1024.0));
}

// Converts one help file into out.
Result ConvertOne(const std::filesystem::path& in, const std::string& shownName,
                  const std::filesystem::path& out, const Options& o) {
  std::error_code ec;
  // is_regular_file reports through ec instead of throwing, so a missing path and a directory both
  // fail here as "no such file".
  if (!std::filesystem::is_regular_file(in, ec))
    return {Outcome::Failed, Text("cannot read '%1': no such file", {shownName})};

  StageTimes times;
  // Timing starts before loading, so reading the help file is the first stage.
  if (o.timings) times.Enter(u"Reading the help file...");

  // Title and code page come from the help file unless given.
  Tchm info;
  try {
    // The file is loaded here only for its title and code page; the job is given the path on its
    // own below.
    info.LoadFromCHM(FromNativePath(in));
  } catch (const std::exception& e) {
    return {Outcome::Failed, Text("cannot read '%1': %2", {shownName, e.what()})};
  }
  // --codepage or --language overrides the code page read from the file.
  int cp = o.codepage ? *o.codepage : info.rCodePage;

  ConsoleHost host(o.quiet, o.timings ? &times : nullptr);
  TOutputWord job(host);
  job.chm = FromNativePath(in);
  job.SourceChm = job.chm;
  job.Codepage = cp;
  job.pdf = FromNativePath(out);
  // When the code page is forced, the raw title rTitle is decoded again in that page; otherwise
  // the already decoded Title is used.
  job.Title = o.title ? FromUtf8(*o.title) : (o.codepage ? AnsiToWide(info.rTitle, cp) : info.Title);
  job.PaperSize = o.paper;
  // Width and height reach the job only for paper 41 (custom). For any other size they are 0, even
  // if --width or --height was given.
  job.Width = o.paper == 41 ? o.width : 0;
  job.Height = o.paper == 41 ? o.height : 0;
  job.Top = o.margins[0];
  job.Bottom = o.margins[1];
  job.Left = o.margins[2];
  job.Right = o.margins[3];
  job.Cover = o.cover;
  job.Header = o.header;
  job.Footer = o.footer;
  job.Toc = o.toc;
  job.ShowLevel = o.showLevel;
  job.TOCCaption = o.tocCaption ? FromUtf8(*o.tocCaption) : DefaultTOCCaption();
  job.TitleNumber = o.numbers;
  job.AddHint = o.hints;
  job.HintFormat = o.hintFormat ? FromUtf8(*o.hintFormat) : DefaultHintFormat();
  job.StartNewPage = o.newPage;
  job.Discard = o.discard;
  job.FullRepeats = o.fullRepeats;
  job.Addenda = o.addenda ? FromUtf8(*o.addenda) : DefaultAddenda();
  job.OpenResult = o.open;
  job.PageNumbers = o.pageNumbers;
  job.Index = o.index;
  job.IndexCaption = o.indexCaption ? FromUtf8(*o.indexCaption) : DefaultIndexCaption();
  job.Panes = o.pdfView[0];
  job.Magnification = o.pdfView[1];
  job.PageLayout = o.pdfView[2];
  job.Threads = o.threads;
  // Made absolute before the job starts; Run has already checked that the folder is new or empty.
  if (o.keepWork) job.KeepWork = FromNativePath(std::filesystem::absolute(*o.keepWork, ec));

  // The job is started here and then polled every 50 ms until the host has seen a report marked OK
  // or SIGINT has set g_interrupted. On an interrupt, StopIt asks the job to stop, and Wait below
  // still waits for it to end.
  job.Start();
  while (!host.Finished()) {
    if (g_interrupted) {
      job.StopIt();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Waited for after both a normal finish and an interrupt, so the warnings, notices and status
  // read below are final.
  job.Wait();
  host.EndBar();
  if (o.timings) PrintTimings(times);

  // Warnings are printed even for a cancelled or failed job, because they come before the outcome
  // checks.
  if (!host.warnings_.empty()) {
    std::fprintf(stderr, "%s\n",
                 Text("%1 topic page(s) could not be converted; their headings stand alone:",
                      {std::to_string(host.warnings_.size())})
                     .c_str());
    for (const auto& w : host.warnings_) std::fprintf(stderr, "  %s\n", w.c_str());
  }
  // Cancellation is checked before Done, so a stopped job is reported as cancelled and not as
  // failed.
  if (job.Cancelled()) return {Outcome::Cancelled, Text("cancelled; nothing was written")};
  if (!job.Done()) return {Outcome::Failed, Text("conversion failed: %1", {ToUtf8(job.FailureMessage())})};
  for (const auto& n : job.Notices()) std::fprintf(stderr, "%s\n", ToUtf8(n).c_str());
  // The job's SavedFile is returned, and that is the path Run prints.
  return {Outcome::Written, ToNativePath(job.SavedFile()).string()};
}

// Parses every argument, checks the combinations, works out each output path, then converts the
// files one after another with SIGINT routed to g_interrupted.
int Run(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> inputs;
  std::optional<std::string> output, outputDir;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // Takes the following argument as this option's value and advances i. An option needing a
      // value that comes last throws "needs a value".
      auto value = [&]() -> std::string {
        if (i + 1 >= args.size()) throw UsageError(Text("%1 needs a value", {a}));
        return args[++i];
      };
      // --help ends parsing at once, so arguments after it are never checked.
      if (a == "--help" || a == "-h") {
        std::fputs(Text(kUsage).c_str(), stdout);
        return kExitOk;
      } else if (a == "-o" || a == "--output") {
        output = value();
      } else if (a == "--output-dir") {
        outputDir = value();
      } else if (a == "--title") {
        o.title = value();
      } else if (a == "--codepage") {
        o.codepage = ParseInt(a, value(), 0, 65535);
      } else if (a == "--language") {
        std::string id = value();
        // The code page is taken from the table, but it is used only if the identifier's index is
        // found; otherwise the option is refused.
        int cp = LanguageTable().GetCodepageById(FromUtf8(id));
        if (LanguageTable().GetIndexById(FromUtf8(id)) < 0)
          throw UsageError(Text("unknown language identifier '%1' (use the form 0x0804)", {id}));
        o.codepage = cp;
      } else if (a == "--paper") {
        // The number becomes the job's PaperSize. "custom" gives 41, which makes ConvertOne pass
        // --width and --height.
        static const std::map<std::string, int> sizes = {{"letter", 2}, {"tabloid", 23}, {"legal", 4}, {"a3", 6},
                                                         {"a4", 7},     {"b5", 11},      {"custom", 41}};
        std::string v = value();
        auto it = sizes.find(v);
        if (it == sizes.end())
          throw UsageError(Text("--paper takes letter, tabloid, legal, a3, a4, b5 or custom"));
        o.paper = it->second;
      } else if (a == "--width") {
        o.width = ParseInt(a, value(), 1, 9999);
      } else if (a == "--height") {
        o.height = ParseInt(a, value(), 1, 9999);
      } else if (a == "--margins") {
        std::string v = value();
        size_t start = 0;
        // Each of the first three parts must be followed by a comma and the last must not be.
        // "25,25,30,30" gives four numbers; "1,2,3" fails at k = 2 and "1,2,3,4,5" at k = 3. An
        // empty part such as "1,,3,4" fails in ParseInt.
        for (int k = 0; k < 4; ++k) {
          size_t comma = v.find(',', start);
          if ((k < 3) != (comma != std::string::npos))
            throw UsageError(Text("--margins takes four numbers: T,B,L,R"));
          o.margins[k] = ParseInt(
              a, v.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 0, 999);
          start = comma + 1;
        }
      } else if (a == "--cover" || a == "--no-cover") {
        o.cover = a == "--cover";
      } else if (a == "--header" || a == "--no-header") {
        o.header = a == "--header";
      } else if (a == "--footer" || a == "--no-footer") {
        o.footer = a == "--footer";
      } else if (a == "--toc" || a == "--no-toc") {
        o.toc = a == "--toc";
      } else if (a == "--toc-levels") {
        o.showLevel = ParseInt(a, value(), 1, 9);
      } else if (a == "--toc-caption") {
        o.tocCaption = value();
      } else if (a == "--chapter-numbers" || a == "--no-chapter-numbers") {
        o.numbers = a == "--chapter-numbers";
      } else if (a == "--hints" || a == "--no-hints") {
        o.hints = a == "--hints";
      } else if (a == "--hint-format") {
        o.hintFormat = value();
      } else if (a == "--new-page") {
        std::string v = value();
        if (v == "none") o.newPage = 0;
        else if (v == "chapter") o.newPage = 1;
        else if (v == "topic") o.newPage = 2;
        else throw UsageError(Text("--new-page takes none, chapter or topic"));
      } else if (a == "--outside") {
        std::string v = value();
        if (v == "discard") o.discard = true;
        else if (v == "append") o.discard = false;
        else throw UsageError(Text("--outside takes discard or append"));
      } else if (a == "--index" || a == "--no-index") {
        o.index = a == "--index";
      } else if (a == "--index-caption") {
        o.indexCaption = value();
      } else if (a == "--page-numbers" || a == "--no-page-numbers") {
        o.pageNumbers = a == "--page-numbers";
      } else if (a == "--pdf-panes" || a == "--pdf-magnification" || a == "--pdf-layout") {
        static const std::map<std::string, std::vector<std::string>> choices = {
            {"--pdf-panes", {"pages", "bookmarks", "thumbnails"}},
            {"--pdf-magnification", {"default", "window", "width", "visible", "100"}},
            {"--pdf-layout", {"default", "single", "continuous", "facing"}}};
        // at finds its key, since a is one of the three names tested just above.
        const auto& names = choices.at(a);
        std::string v = value();
        auto it = std::find(names.begin(), names.end(), v);
        if (it == names.end()) {
          std::string list;
          for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
          throw UsageError(Text("%1 takes one of %2", {a, list}));
        }
        (a == "--pdf-panes" ? o.pdfView[0] : a == "--pdf-layout" ? o.pdfView[2] : o.pdfView[1]) =
            int(it - names.begin());
      } else if (a == "--repeats") {
        std::string v = value();
        if (v == "link") o.fullRepeats = false;
        else if (v == "full") o.fullRepeats = true;
        else throw UsageError(Text("--repeats takes link or full"));
      } else if (a == "--addenda") {
        o.addenda = value();
      } else if (a == "--open") {
        o.open = true;
      } else if (a == "--keep-work") {
        o.keepWork = value();
      } else if (a == "--quiet" || a == "-q") {
        o.quiet = true;
      } else if (a == "--threads") {
        o.threads = ParseInt(a, value(), 1, 64);
      } else if (a == "--timings") {
        o.timings = true;
      } else if (!a.empty() && a[0] == '-') {
        throw UsageError(Text("unknown option %1 (see quillmere convert --help)", {a}));
      } else {
        inputs.push_back(a);
      }
    }
    // These checks run after every argument, so options and files may come in any order.
    if (inputs.empty()) throw UsageError(Text("no help file given (see quillmere convert --help)"));
    if (output && outputDir) throw UsageError(Text("-o and --output-dir exclude each other"));
    if (inputs.size() > 1) {
      // Options that name one document or one folder cannot serve several help files.
      if (output)
        throw UsageError(Text("-o names one document; for several help files use --output-dir DIR"));
      if (o.title)
        throw UsageError(Text("--title names one document; it cannot be used with several help files"));
      if (o.keepWork) throw UsageError(Text("--keep-work takes one help file"));
    }
  } catch (const UsageError& e) {
    PrintError(e.what());
    return kExitUsage;
  }

  std::error_code ec;
  // Each help file's document: -o, else in --output-dir, else beside the help file.
  std::vector<std::filesystem::path> ins, outs;
  for (const std::string& input : inputs) {
    const std::filesystem::path in = std::filesystem::absolute(input, ec);
    // By default the output sits beside the help file with its stem and .docx: docs/Help.chm
    // becomes <cwd>/docs/Help.docx. With --output-dir only the file name is kept: DIR/Help.docx.
    std::filesystem::path out = std::filesystem::path(in).replace_extension(".docx");
    if (output)
      out = std::filesystem::absolute(*output, ec);
    else if (outputDir)
      out = std::filesystem::absolute(*outputDir, ec) / out.filename();
    ins.push_back(in);
    // Normalised so that out/./Help.docx and out/Help.docx compare equal in the check below.
    outs.push_back(out.lexically_normal());
  }
  // Two help files of one name would write the same document, the second over the first.
  for (size_t i = 0; i < outs.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (outs[i] == outs[k]) {
        // Names the earlier and the later input that collide, and stops before anything is
        // converted.
        PrintError(
            Text("'%1' and '%2' would both be written to %3", {inputs[k], inputs[i], outs[i].string()}));
        return kExitUsage;
      }
  if (o.keepWork) {
    std::filesystem::path dir = std::filesystem::absolute(*o.keepWork, ec);
    // Checked before any conversion starts, since --keep-work is allowed with only one help file.
    if (!IsNewOrEmptyFolder(dir)) {
      PrintError(Text("--keep-work: %1 exists and is not an empty folder", {dir.string()}));
      return kExitUsage;
    }
  }

  // SIGINT is caught only while converting. The previous handler is saved and restored after the
  // loop, and the flag is reset once the new handler is in place.
  struct sigaction sa {};
  sa.sa_handler = OnSigint;
  sigemptyset(&sa.sa_mask);
  struct sigaction old {};
  sigaction(SIGINT, &sa, &old);
  g_interrupted = false;

  const bool batch = inputs.size() > 1;
  std::vector<Result> results;
  for (size_t i = 0; i < inputs.size(); ++i) {
    // After an interrupt, each remaining file is recorded as cancelled without being started.
    if (g_interrupted) {
      results.push_back({Outcome::Cancelled, Text("not started: cancelled")});
      continue;
    }
    if (batch && !o.quiet)
      std::fprintf(
          stderr, "%s\n",
          Text("[%1/%2] %3", {std::to_string(i + 1), std::to_string(inputs.size()), inputs[i]}).c_str());
    results.push_back(ConvertOne(ins[i], inputs[i], outs[i], o));
    const Result& r = results.back();
    if (r.outcome == Outcome::Written) {
      if (!o.quiet) std::fprintf(stderr, "%s\n", Text("Wrote %1", {r.message}).c_str());
      // Standard output gets only the written path, one line per document and flushed each time.
      // Progress and errors stay on standard error.
      std::printf("%s\n", r.message.c_str());
      std::fflush(stdout);
    } else if (!batch) {
      PrintError(r.message);
    }
  }
  sigaction(SIGINT, &old, nullptr);

  // One line per help file, then the exit status of the worst outcome.
  if (batch) {
    std::fprintf(stderr, "%s\n", Text("Summary:").c_str());
    for (size_t i = 0; i < results.size(); ++i) {
      const Result& r = results[i];
      const std::string line =
          r.outcome == Outcome::Written  ? Text("  written  %1 -> %2", {inputs[i], r.message})
          : r.outcome == Outcome::Failed ? Text("  FAILED   %1: %2", {inputs[i], r.message})
                                         : Text("  stopped  %1: %2", {inputs[i], r.message});
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  int rc = kExitOk;
  // Cancelled returns at once, so it outranks failures: results Written, Failed, Cancelled give
  // kExitCancelled.
  for (const Result& r : results) {
    if (r.outcome == Outcome::Cancelled) return kExitCancelled;
    if (r.outcome == Outcome::Failed) rc = kExitFailed;
  }
  return rc;
}

// Registers "convert" with Run when namespace-scope objects are initialised.
const CommandRegistrar reg(
    {"convert", QM_TR_NOOP("qm::cli", "convert HELP.chm... [-o OUT | --output-dir DIR] [options]"),
     QM_TR_NOOP("qm::cli", "converts help files into Word documents, one each"), Run});

}  // namespace
}  // namespace qm::cli
