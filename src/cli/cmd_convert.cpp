// quillmere convert HELP.chm [-o OUT] [options]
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
#include "cli/Commands.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/TempFiles.h"

namespace qm::cli {
namespace {

const char* kUsage =
    "Usage: quillmere convert HELP.chm [-o OUT] [options]\n"
    "Converts a compiled HTML Help file into one Word document (OUT, default HELP.docx;\n"
    "an OUT ending in .docx is written as Word XML; .odt, .pdf and any other name, written as\n"
    ".doc, are converted by LibreOffice, which also fills in the contents' page numbers).\n\n"
    "  -o, --output OUT          the document to write\n"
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
    "  --toc-caption TEXT        caption above the table of contents (default 目录)\n"
    "  --[no-]chapter-numbers    chapter numbers in headings (default on)\n"
    "  --[no-]hints              a hint after each link to another topic (default on)\n"
    "  --hint-format TEXT        the hint; [Title No.] stands for the chapter number\n"
    "                            (default 查看 [标题编号])\n"
    "  --new-page WHEN           none|chapter|topic: where topics start a new page (default none)\n"
    "  --outside WHAT            discard|append: pages the contents do not list (default append)\n"
    "  --addenda TEXT            heading of the appended pages (default Addenda)\n"
    "  --repeats HOW             link|full: a page the contents name again gets one line\n"
    "                            linking to where it is printed, or is printed again (default link)\n"
    "  --[no-]index              an index at the end from the help file's keywords (default on)\n"
    "  --index-caption TEXT      caption above the index (default 索引)\n"
    "  --[no-]page-numbers       contents with page numbers laid out by LibreOffice (default on;\n"
    "                            off, or without LibreOffice, Word fills them in on opening)\n"
    "  --pdf-panes WHAT          pages|bookmarks|thumbnails: what a .pdf opens with (default pages)\n"
    "  --pdf-magnification M     default|window|width|visible|100: its zoom (default default)\n"
    "  --pdf-layout L            default|single|continuous|facing: its page layout (default default)\n"
    "  --open                    open the document when done\n"
    "  --keep-work DIR           copy the work folder to DIR (for inspection)\n"
    "  --quiet                   no progress output\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int ParseInt(const std::string& opt, const std::string& v, int lo, int hi) {
  size_t pos = 0;
  long n = 0;
  try {
    n = std::stol(v, &pos, 0);
  } catch (...) {
    pos = 0;
  }
  if (pos != v.size() || v.empty() || n < lo || n > hi)
    throw UsageError(opt + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                     ", not '" + v + "'");
  return int(n);
}

std::atomic<bool> g_interrupted{false};
void OnSigint(int) { g_interrupted = true; }

class ConsoleHost final : public IJobHost {
 public:
  explicit ConsoleHost(bool quiet) : quiet_(quiet), tty_(isatty(2)) {}

  void UpdateProgress(const JobReport& r) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (r.OK) finished_ = true;
    if (!r.ErrorMsg.empty()) lastError_ = r.ErrorMsg;
    if (!r.Msg.empty() && !quiet_) Line(ToUtf8(r.Msg));
    if (quiet_) return;
    if (r.position == pos_ && r.info == info_) return;
    pos_ = r.position;
    info_ = r.info;
    std::string text = ToUtf8(r.info);
    if (tty_) {
      const int width = 30;
      int fill = pos_ * width / 100;
      std::fprintf(stderr, "\r\033[K[%s%s] %3d%% %s", std::string(size_t(fill), '#').c_str(),
                   std::string(size_t(width - fill), ' ').c_str(), pos_, text.substr(0, 80).c_str());
      std::fflush(stderr);
      barShown_ = true;
    } else {
      std::fprintf(stderr, "%3d%% %s\n", pos_, text.c_str());
    }
  }

  bool AskDeniedFile(const String& message) override {
    // No one to answer at a terminal that is not interactive: give up at once.
    std::lock_guard<std::mutex> lock(mu_);
    Line(ToUtf8(message));
    if (!isatty(0)) return false;
    std::fprintf(stderr, "Retry? [y/N] ");
    std::fflush(stderr);
    char buf[16] = {0};
    if (!std::fgets(buf, sizeof buf, stdin)) return false;
    return buf[0] == 'y' || buf[0] == 'Y';
  }

  void Warning(const String& message) override {
    std::lock_guard<std::mutex> lock(mu_);
    warnings_.push_back(ToUtf8(message));
  }

  void OpenDocument(const String& file) override {
    try {
      ProcessOptions o;
      o.Timeout = std::chrono::seconds(20);
      RunHidden({"xdg-open", ToNativePath(file).string()}, o);
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(mu_);
      Line(std::string("could not open the document: ") + e.what());
    }
  }

  bool Finished() {
    std::lock_guard<std::mutex> lock(mu_);
    return finished_;
  }
  void EndBar() {
    std::lock_guard<std::mutex> lock(mu_);
    if (barShown_) std::fprintf(stderr, "\n");
    barShown_ = false;
  }
  std::vector<std::string> warnings_;

 private:
  void Line(const std::string& s) {
    if (barShown_) std::fprintf(stderr, "\n");
    barShown_ = false;
    std::fprintf(stderr, "%s\n", s.c_str());
  }
  std::mutex mu_;
  bool quiet_;
  bool tty_;
  bool finished_ = false;
  bool barShown_ = false;
  int pos_ = -1;
  String info_;
  String lastError_;
};

int Run(const std::vector<std::string>& args) {
  std::optional<std::string> input, output, title, keepWork, hintFormat, tocCaption, addenda, indexCaption;
  std::optional<int> codepage;
  int paper = 7, width = 220, height = 280, showLevel = 3, newPage = 0;
  int margins[4] = {25, 25, 30, 30};
  int pdfView[3] = {0, 0, 0};  // panes, magnification, layout of a .pdf
  bool cover = true, header = true, footer = true, toc = true, numbers = true, hints = true;
  bool discard = false, open = false, quiet = false, pageNumbers = true, index = true, fullRepeats = false;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
        return args[++i];
      };
      if (a == "--help" || a == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
      } else if (a == "-o" || a == "--output") {
        output = value();
      } else if (a == "--title") {
        title = value();
      } else if (a == "--codepage") {
        codepage = ParseInt(a, value(), 0, 65535);
      } else if (a == "--language") {
        std::string id = value();
        int cp = LanguageTable().GetCodepageById(FromUtf8(id));
        if (LanguageTable().GetIndexById(FromUtf8(id)) < 0)
          throw UsageError("unknown language identifier '" + id + "' (use the form 0x0804)");
        codepage = cp;
      } else if (a == "--paper") {
        static const std::map<std::string, int> sizes = {{"letter", 2}, {"tabloid", 23}, {"legal", 4}, {"a3", 6},
                                                         {"a4", 7},     {"b5", 11},      {"custom", 41}};
        std::string v = value();
        auto it = sizes.find(v);
        if (it == sizes.end()) throw UsageError("--paper takes letter, tabloid, legal, a3, a4, b5 or custom");
        paper = it->second;
      } else if (a == "--width") {
        width = ParseInt(a, value(), 1, 9999);
      } else if (a == "--height") {
        height = ParseInt(a, value(), 1, 9999);
      } else if (a == "--margins") {
        std::string v = value();
        size_t start = 0;
        for (int k = 0; k < 4; ++k) {
          size_t comma = v.find(',', start);
          if ((k < 3) != (comma != std::string::npos)) throw UsageError("--margins takes four numbers: T,B,L,R");
          margins[k] = ParseInt(a, v.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 0, 999);
          start = comma + 1;
        }
      } else if (a == "--cover" || a == "--no-cover") {
        cover = a == "--cover";
      } else if (a == "--header" || a == "--no-header") {
        header = a == "--header";
      } else if (a == "--footer" || a == "--no-footer") {
        footer = a == "--footer";
      } else if (a == "--toc" || a == "--no-toc") {
        toc = a == "--toc";
      } else if (a == "--toc-levels") {
        showLevel = ParseInt(a, value(), 1, 9);
      } else if (a == "--toc-caption") {
        tocCaption = value();
      } else if (a == "--chapter-numbers" || a == "--no-chapter-numbers") {
        numbers = a == "--chapter-numbers";
      } else if (a == "--hints" || a == "--no-hints") {
        hints = a == "--hints";
      } else if (a == "--hint-format") {
        hintFormat = value();
      } else if (a == "--new-page") {
        std::string v = value();
        if (v == "none") newPage = 0;
        else if (v == "chapter") newPage = 1;
        else if (v == "topic") newPage = 2;
        else throw UsageError("--new-page takes none, chapter or topic");
      } else if (a == "--outside") {
        std::string v = value();
        if (v == "discard") discard = true;
        else if (v == "append") discard = false;
        else throw UsageError("--outside takes discard or append");
      } else if (a == "--index" || a == "--no-index") {
        index = a == "--index";
      } else if (a == "--index-caption") {
        indexCaption = value();
      } else if (a == "--page-numbers" || a == "--no-page-numbers") {
        pageNumbers = a == "--page-numbers";
      } else if (a == "--pdf-panes" || a == "--pdf-magnification" || a == "--pdf-layout") {
        static const std::map<std::string, std::vector<std::string>> choices = {
            {"--pdf-panes", {"pages", "bookmarks", "thumbnails"}},
            {"--pdf-magnification", {"default", "window", "width", "visible", "100"}},
            {"--pdf-layout", {"default", "single", "continuous", "facing"}}};
        const auto& names = choices.at(a);
        std::string v = value();
        auto it = std::find(names.begin(), names.end(), v);
        if (it == names.end()) {
          std::string list;
          for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
          throw UsageError(a + " takes one of " + list);
        }
        (a == "--pdf-panes" ? pdfView[0] : a == "--pdf-layout" ? pdfView[2] : pdfView[1]) = int(it - names.begin());
      } else if (a == "--repeats") {
        std::string v = value();
        if (v == "link") fullRepeats = false;
        else if (v == "full") fullRepeats = true;
        else throw UsageError("--repeats takes link or full");
      } else if (a == "--addenda") {
        addenda = value();
      } else if (a == "--open") {
        open = true;
      } else if (a == "--keep-work") {
        keepWork = value();
      } else if (a == "--quiet" || a == "-q") {
        quiet = true;
      } else if (!a.empty() && a[0] == '-') {
        throw UsageError("unknown option " + a + " (see quillmere convert --help)");
      } else if (!input) {
        input = a;
      } else {
        throw UsageError("more than one help file given ('" + *input + "' and '" + a + "')");
      }
    }
    if (!input) throw UsageError("no help file given (see quillmere convert --help)");
  } catch (const UsageError& e) {
    PrintError(e.what());
    return kExitUsage;
  }

  std::error_code ec;
  std::filesystem::path in = std::filesystem::absolute(*input, ec);
  if (!std::filesystem::is_regular_file(in, ec)) {
    PrintError("cannot read '" + *input + "': no such file");
    return kExitFailed;
  }
  std::filesystem::path out = output ? std::filesystem::absolute(*output, ec)
                                     : std::filesystem::path(in).replace_extension(".docx");

  // Title and code page come from the help file unless given.
  Tchm info;
  try {
    info.LoadFromCHM(FromNativePath(in));
  } catch (const std::exception& e) {
    PrintError("cannot read '" + *input + "': " + e.what());
    return kExitFailed;
  }
  int cp = codepage ? *codepage : info.rCodePage;

  ConsoleHost host(quiet);
  TOutputWord job(host);
  job.chm = FromNativePath(in);
  job.SourceChm = job.chm;
  job.Codepage = cp;
  job.pdf = FromNativePath(out);
  job.Title = title ? FromUtf8(*title) : (codepage ? AnsiToWide(info.rTitle, cp) : info.Title);
  job.PaperSize = paper;
  job.Width = paper == 41 ? width : 0;
  job.Height = paper == 41 ? height : 0;
  job.Top = margins[0];
  job.Bottom = margins[1];
  job.Left = margins[2];
  job.Right = margins[3];
  job.Cover = cover;
  job.Header = header;
  job.Footer = footer;
  job.Toc = toc;
  job.ShowLevel = showLevel;
  job.TOCCaption = tocCaption ? FromUtf8(*tocCaption) : u"目录";
  job.TitleNumber = numbers;
  job.AddHint = hints;
  job.HintFormat = hintFormat ? FromUtf8(*hintFormat) : u"查看 [标题编号]";
  job.StartNewPage = newPage;
  job.Discard = discard;
  job.FullRepeats = fullRepeats;
  job.Addenda = addenda ? FromUtf8(*addenda) : u"Addenda";
  job.OpenResult = open;
  job.PageNumbers = pageNumbers;
  job.Index = index;
  job.IndexCaption = indexCaption ? FromUtf8(*indexCaption) : u"索引";
  job.Panes = pdfView[0];
  job.Magnification = pdfView[1];
  job.PageLayout = pdfView[2];
  if (keepWork) {
    std::filesystem::path dir = std::filesystem::absolute(*keepWork, ec);
    if (!IsNewOrEmptyFolder(dir)) {
      PrintError("--keep-work: " + dir.string() + " exists and is not an empty folder");
      return kExitUsage;
    }
    job.KeepWork = FromNativePath(dir);
  }

  struct sigaction sa {};
  sa.sa_handler = OnSigint;
  sigemptyset(&sa.sa_mask);
  struct sigaction old {};
  sigaction(SIGINT, &sa, &old);
  g_interrupted = false;
  job.Start();
  while (!host.Finished()) {
    if (g_interrupted) {
      job.StopIt();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  job.Wait();
  sigaction(SIGINT, &old, nullptr);
  host.EndBar();

  if (!host.warnings_.empty()) {
    std::fprintf(stderr, "%zu topic page(s) could not be converted; their headings stand alone:\n",
                 host.warnings_.size());
    for (const auto& w : host.warnings_) std::fprintf(stderr, "  %s\n", w.c_str());
  }
  if (job.Cancelled()) {
    PrintError("cancelled; nothing was written");
    return kExitCancelled;
  }
  if (!job.Done()) {
    PrintError("conversion failed: " + ToUtf8(job.FailureMessage()));
    return kExitFailed;
  }
  for (const auto& n : job.Notices()) std::fprintf(stderr, "%s\n", ToUtf8(n).c_str());
  if (!quiet) std::fprintf(stderr, "Wrote %s\n", ToNativePath(job.SavedFile()).string().c_str());
  std::printf("%s\n", ToNativePath(job.SavedFile()).string().c_str());
  return kExitOk;
}

const CommandRegistrar reg({"convert", "convert HELP.chm [-o OUT] [options]",
                            "converts the help file into a Word document", Run});

}  // namespace
}  // namespace qm::cli
