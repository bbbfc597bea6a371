#pragma once
// The outside office process (LibreOffice, headless): what needs a page layout or a format this
// engine does not write. Every run starts its own LibreOffice with a private profile in a fresh
// temporary folder (a LibreOffice the user has open is never asked, and none of its settings
// are touched), through the process runner with an argument vector, bounded in time, and
// leaves nothing behind: the process and its children are stopped, the profile and the
// temporary files removed, on failure and on cancel too. A start the office turns away because
// it is busy (the restart it asks for after making a new profile) is retried every 99 ms
// within the same bound.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace qm {

// The opening view of a PDF, as the window's "PDF" group offers it.
struct PdfView {
  int Panes = 0;          // 0 pages only, 1 bookmarks and pages, 2 thumbnails and pages
  int Magnification = 0;  // 0 default, 1 fit window, 2 fit width, 3 fit visible, 4 zoom 100 %
  int PageLayout = 0;     // 0 default, 1 single page, 2 continuous, 3 continuous facing
};

// Raised when the office process fails, hangs past its bound or cannot be found.
class OfficeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Office {
 public:
  // The Debian package that provides it, for messages.
  static constexpr const char* kPackage = "libreoffice-writer-nogui";

  // The LibreOffice program: $QUILLMERE_SOFFICE when set ("none": as if not installed), else
  // soffice or libreoffice on PATH.
  static std::optional<std::filesystem::path> Find();

  // cancelled is asked while the office works; true stops it (OfficeError "cancelled").
  explicit Office(std::filesystem::path program, std::function<bool()> cancelled = {});

  // The time one run may take for a document of that many bytes (unpacked): a minute to start,
  // plus what large documents need to be laid out.
  static std::chrono::milliseconds BoundFor(std::uintmax_t documentBytes);
  // The size of a package's parts unpacked (of the file itself when it is not a zip).
  static std::uintmax_t UnpackedSize(const std::filesystem::path& file);
  // Overrides the bound of every run (tests).
  void SetBound(std::chrono::milliseconds bound) { bound_ = bound; }

  // Converts a .docx into `out`, in the format its extension names (.doc Word 97-2003, .odt,
  // .pdf with the headings as its outline and `view` as its opening view). `out` is replaced
  // only when the conversion has succeeded.
  void Convert(const std::filesystem::path& docx, const std::filesystem::path& out,
               const PdfView& view = {});

  // Lays the .docx out and returns, for every bookmark, the page it is on (counted from 1 at the
  // first page of the document).
  std::map<std::string, int> BookmarkPages(const std::filesystem::path& docx);

 private:
  // Runs LibreOffice's converter on docx into a temporary folder with the given filter and
  // returns the file it made (inside `outDir`).
  std::filesystem::path Run(const std::filesystem::path& docx, const std::string& filter,
                            const std::string& extension, const std::filesystem::path& outDir);

  std::filesystem::path program_;
  std::function<bool()> cancelled_;
  std::optional<std::chrono::milliseconds> bound_;
};

// The PDF export filter's options for a view (LibreOffice's JSON form).
std::string PdfFilterOptions(const PdfView& view, bool destinations);

// Parses `pdfinfo -dests` output: page of every named destination (LibreOffice's names, where
// characters other than letters and digits are written as two hex digits).
std::map<std::string, int> ParseDestinations(const std::string& pdfinfoOutput);

// The name a bookmark gets as a PDF destination.
std::string DestinationName(const std::string& bookmark);

}  // namespace qm
