/*
 * Finds the office program and runs it headless as a converter, with a private profile in a
 * scratch folder, to produce converted files or bookmark page numbers. Convert and BookmarkPages
 * both go through Run. Run sizes a time bound from the document's unpacked size, retries the
 * restart the program asks for through IOleMessageFilter, and checks the exit status and the
 * produced file. BookmarkPages then lists the PDF's named destinations with pdfinfo and parses
 * them with ParseDestinations. Each scratch folder is deleted by its destructor, also when an
 * exception leaves the method.
 */
#include "OutputWord/Office.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include <zip.h>

#include <algorithm>

#include "OutputWord/OLEMessageFilter.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/TempFiles.h"
#include "platform/Tr.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// A temporary folder removed with everything in it when the run ends, however it ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix) : folder_(MakeTempFolder(prefix)), path_(ToNativePath(folder_)) {}
  ~ScratchFolder() { DeleteFolder(folder_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  std::u16string folder_;
  fs::path path_;
};

// Walks PATH split at colons, skipping empty entries, and returns the first candidate that is a
// regular file the process may execute. Returns nullopt when PATH is unset or nothing matches.
std::optional<fs::path> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    fs::path p = fs::path(dir) / name;
    std::error_code ec;
    if (fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

// The last lines LibreOffice wrote, for a message.
std::string Tail(const std::string& out) {
  // Trailing blanks and line ends are removed first so the 400-character cut keeps real text; for
  // example, 1000 characters of output become "..." plus the last 400, on one line.
  std::string s = out;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  if (s.size() > 400) s = "..." + s.substr(s.size() - 400);
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s.empty() ? std::string("no message") : s;
}

// LibreOffice asks to be started again after it has made a new profile.
constexpr int kRestartRequested = 81;

}  // namespace

std::optional<fs::path> Office::Find() {
  // A set variable decides alone: a path with a folder must be that exact executable, a bare name
  // is searched on PATH, and neither falls back to soffice.
  if (const char* own = std::getenv("QUILLMERE_SOFFICE"); own && *own) {
    if (std::string(own) == "none") return std::nullopt;  // as if it were not installed
    fs::path p(own);
    if (p.has_parent_path()) {
      std::error_code ec;
      if (fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p;
      return std::nullopt;
    }
    return FindOnPath(own);
  }
  if (auto p = FindOnPath("soffice")) return p;
  return FindOnPath("libreoffice");
}

Office::Office(fs::path program, std::function<bool()> cancelled)
    : program_(std::move(program)), cancelled_(std::move(cancelled)) {}

std::chrono::milliseconds Office::BoundFor(std::uintmax_t documentBytes) {
  // Measured here: 36 MB of document XML (830 pages) took LibreOffice 47 s of processor time
  // and 2 minutes on a busy machine; allow about eight times that, on top of a minute for
  // starting.
  const std::uintmax_t mb = documentBytes / (1u << 20);
  // Counts whole MiB only, rounded down: 36 MiB gives 60 000 + 360 000 ms = 7 minutes, and
  // anything under 1 MiB gets the bare 60 s.
  return std::chrono::milliseconds(60'000 + mb * 10'000);
}

std::uintmax_t Office::UnpackedSize(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return 0;
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  if (!z) return size;  // not a package: its own size
  std::uintmax_t total = 0;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) total += st.size;
  }
  zip_discard(z);
  // Returns the larger of the entries' total and the file's own size, so entries that report no
  // size still count as the bytes on disk. Returns 0 when the file cannot be sized.
  return std::max(total, size);
}

fs::path Office::Run(const fs::path& docx, const std::string& filter, const std::string& extension,
                     const fs::path& outDir) {
  std::error_code ec;
  const std::chrono::milliseconds bound = bound_ ? *bound_ : BoundFor(UnpackedSize(docx));
  const auto start = std::chrono::steady_clock::now();
  // The converter names its output after the input's stem inside outDir; for example, book.docx
  // with extension pdf gives outDir/book.pdf.
  const fs::path made = outDir / (docx.stem().string() + "." + extension);

  // A profile of its own for this run: nothing of the user's LibreOffice or of an earlier run
  // can interfere. A restart LibreOffice asks for after making it reuses it.
  ScratchFolder profile("quillmere-office-");
  IOleMessageFilter policy(bound);
  ProcessResult last;
  policy.Call("LibreOffice", [&]() {
    ProcessOptions o;
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Each attempt gets only what is left of the shared bound, at least 1 ms, so all attempts
    // together stay within it.
    o.Timeout = bound > used ? bound - used : std::chrono::milliseconds(1);
    o.Cancelled = cancelled_;
    // HOME points into the scratch folder, so whatever the program keeps under HOME lands there
    // and is deleted with it.
    o.Environment = {"HOME=" + profile.Path().string(), "SAL_USE_VCLPLUGIN=svp"};
    const std::vector<std::string> args = {
        program_.string(),
        "-env:UserInstallation=file://" + (profile.Path() / "profile").string(),
        "--headless", "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
        "--convert-to", extension + ":" + filter, "--outdir", outDir.string(), docx.string()};
    last = RunHidden(args, o);
    if (last.Cancelled)
      throw OfficeError(ToUtf8(Tr("Job", "LibreOffice was stopped: the conversion was cancelled.")));
    if (last.TimedOut)
      throw OfficeError(ToUtf8(Arg(Tr("Job", "LibreOffice did not finish within %1 s and was stopped."),
                                   {FromUtf8(std::to_string(bound.count() / 1000))})));
    // The restart request makes the policy wait its delay and start the program again with the
    // same profile; last keeps the final attempt's result for the checks below.
    if (last.ExitCode == kRestartRequested) return CallOutcome::RetryLater;
    return CallOutcome::Done;
  });
  if (last.ExitCode != 0)
    throw OfficeError(ToUtf8(Arg(Tr("Job", "LibreOffice failed (exit status %1): %2"),
                                 {FromUtf8(std::to_string(last.ExitCode)), FromUtf8(Tail(last.Output))})));
  // A zero exit status is not enough: the named output file must also exist and be non-empty.
  if (!fs::is_regular_file(made, ec) || fs::file_size(made, ec) == 0)
    throw OfficeError(ToUtf8(
        Arg(Tr("Job", "LibreOffice could not convert the document: %1"), {FromUtf8(Tail(last.Output))})));
  return made;
}

void Office::Convert(const fs::path& docx, const fs::path& out, const PdfView& view) {
  std::string ext = out.extension().string();
  // The extension is lower-cased so .PDF or .Odt pick the same filter; any other extension, .docx
  // included, is refused.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string filter, extension;
  if (ext == ".doc") {
    extension = "doc";
    filter = "MS Word 97";
  } else if (ext == ".odt") {
    extension = "odt";
    filter = "writer8";
  } else if (ext == ".pdf") {
    extension = "pdf";
    filter = "writer_pdf_Export:" + PdfFilterOptions(view, false);
  } else {
    throw OfficeError("LibreOffice is not asked for files of the type " + ext + ".");
  }
  ScratchFolder outDir("quillmere-convert-");
  const fs::path made = Run(docx, filter, extension, outDir.Path());
  std::error_code ec;
  // A rename moves the finished file in one step. When it fails, for instance across file systems,
  // the file is first copied to a hidden .partial file beside the target, so out is only ever
  // replaced by a complete file.
  fs::rename(made, out, ec);
  if (ec) {
    // Another file system: copy beside the target, then rename over it.
    const fs::path partial = out.parent_path() / ("." + out.filename().string() + ".partial");
    fs::copy_file(made, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(partial, out, ec);
    if (ec) {
      fs::remove(partial, ec);
      throw OfficeError("Cannot write " + out.string() + ": " + ec.message());
    }
  }
}

std::map<std::string, int> Office::BookmarkPages(const fs::path& docx) {
  ScratchFolder outDir("quillmere-layout-");
  // Destinations are exported so that each bookmark becomes a named destination that pdfinfo can
  // list.
  const fs::path pdf = Run(docx, "writer_pdf_Export:" + PdfFilterOptions(PdfView{}, true), "pdf", outDir.Path());
  ProcessOptions o;
  o.Timeout = std::chrono::minutes(5);
  o.Cancelled = cancelled_;
  o.MaxOutput = std::size_t(1) << 30;
  ProcessResult r;
  try {
    // Any exception from running pdfinfo becomes an OfficeError that names the package providing
    // it.
    r = RunHidden({"pdfinfo", "-dests", pdf.string()}, o);
  } catch (const std::exception& e) {
    throw OfficeError(std::string("Cannot read the laid-out pages (pdfinfo, package poppler-utils): ") + e.what());
  }
  if (r.Cancelled) throw OfficeError("Reading the laid-out pages was cancelled.");
  if (r.ExitCode != 0 || r.TimedOut) throw OfficeError("Cannot read the laid-out pages: " + Tail(r.Output));
  return ParseDestinations(r.Output);
}

// Builds the JSON option object and clamps out-of-range view values; for example, Panes 5 gives
// InitialView 2. For Panes 1, Magnification 4, PageLayout 2 the result holds InitialView 1,
// Magnification 4, Zoom 100 and PageLayout 2.
std::string PdfFilterOptions(const PdfView& view, bool destinations) {
  auto num = [](const char* name, int v) {
    return std::string("\"") + name + "\":{\"type\":\"long\",\"value\":\"" + std::to_string(v) + "\"}";
  };
  auto flag = [](const char* name, bool v) {
    return std::string("\"") + name + "\":{\"type\":\"boolean\",\"value\":\"" + (v ? "true" : "false") + "\"}";
  };
  auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  std::string s = "{" + flag("ExportBookmarks", true) + "," + flag("ExportBookmarksToPDFDestination", destinations);
  s += "," + num("InitialView", clamp(view.Panes, 2));
  const int mag = clamp(view.Magnification, 4);
  s += "," + num("Magnification", mag);
  if (mag == 4) s += "," + num("Zoom", 100);
  // The window's "continuous facing" is two columns side by side, the cover alone as in a book.
  static const int layouts[] = {0, 1, 2, 3};
  s += "," + num("PageLayout", layouts[clamp(view.PageLayout, 3)]);
  return s + "}";
}

// Only lines whose first non-blank character is a digit count. The page is that number, and the
// name lies between the first quote after ']' and the line's last quote, so the sample line gives
// 5FToc00000001 on page 3. A name listed twice keeps its lowest page.
std::map<std::string, int> ParseDestinations(const std::string& out) {
  // Lines look like:  "   3 [ XYZ   86  753 null      ] "5FToc00000001""
  std::map<std::string, int> pages;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[i]))) continue;
    int page = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) page = page * 10 + (line[i++] - '0');
    const size_t close = line.find(']', i);
    if (close == std::string::npos) continue;
    const size_t q1 = line.find('"', close);
    const size_t q2 = line.rfind('"');
    if (q1 == std::string::npos || q2 <= q1) continue;
    const std::string name = line.substr(q1 + 1, q2 - q1 - 1);
    auto [it, fresh] = pages.emplace(name, page);
    if (!fresh && page < it->second) it->second = page;
  }
  return pages;
}

// Each byte that std::isalnum rejects becomes two upper-case hex digits, so "a b" gives "a20b",
// and every byte of a multi-byte character is encoded on its own.
std::string DestinationName(const std::string& bookmark) {
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bookmark) {
    if (std::isalnum(c)) {
      s += char(c);
    } else {
      s += hex[c >> 4];
      s += hex[c & 15];
    }
  }
  return s;
}

}  // namespace qm
