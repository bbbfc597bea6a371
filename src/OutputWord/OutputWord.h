#pragma once
// The conversion job: one help file and one set of options, from decompiling to the saved
// document, on a thread of its own. It reports a stage text and a gauge position to its host
// and stops at fixed check points when asked to.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Text.h"

namespace qm {

class Tchm2word;

// Raised at a check point after StopIt.
class EUserCancel : public std::runtime_error {
 public:
  EUserCancel() : std::runtime_error("User canceled!") {}
};

// What the job hands its host on each report.
struct JobReport {
  int position = 0;     // gauge, 0..100
  String info;          // stage text
  String Msg;           // information message to show (question icon, OK), or empty
  String ErrorMsg;      // error message to show (error icon, OK), or empty
  bool OK = false;      // the job has ended; the button becomes "Close"
};

// The window or the command line. Every call is made from the job thread and returns when the
// host has dealt with it (the window runs it on its own thread and waits).
class IJobHost {
 public:
  virtual ~IJobHost() = default;
  virtual void UpdateProgress(const JobReport& r) = 0;
  // The output file is locked: true to check again, false to give up.
  virtual bool AskDeniedFile(const String& message) = 0;
  // A topic page could not be opened or pasted; the conversion goes on without it.
  virtual void Warning(const String& message) = 0;
  // Opens the saved document for the user (shell "open").
  virtual void OpenDocument(const String& file) = 0;
};

// Millimetres to points and the gauge formulas: x rounded to the nearest integer, halves to even.
int R(double x);

// Output file for a typed path: the path itself for ".docx", ".odt" and ".pdf" (any letter
// case), otherwise the extension replaced by ".doc".
String OutputFileName(const String& pdf);
// Whether saving that output file needs the office process (every format but .docx).
bool NeedsOffice(const String& outputFile);
// The one line a job without the office process fails with.
std::string NeedsOfficeMessage(const std::filesystem::path& out);

// The default texts of the options, in the user's language: the caption of the table of
// contents, the hint after a link to another topic, the heading of appended pages, the caption
// of the index.
String DefaultTOCCaption();
String DefaultHintFormat();
String DefaultAddenda();
String DefaultIndexCaption();

class TOutputWord {
 public:
  explicit TOutputWord(IJobHost& host);
  ~TOutputWord();  // waits for the thread

  // ---- Options, filled before Start ----
  String chm;             // the help file to convert (the window passes a private copy)
  String SourceChm;       // the file the user chose (for links naming it); empty = chm
  int Codepage = 0;
  String pdf;             // output path as typed
  String Title;
  int PaperSize = 7;      // Word paper-size number; 41 custom
  int Height = 0, Width = 0;                      // mm, custom paper only
  int Top = 25, Bottom = 25, Left = 30, Right = 30;  // mm
  bool Cover = true;
  bool Header = true;
  bool Footer = true;
  bool Toc = true;
  int ShowLevel = 3;
  String TOCCaption;
  bool TitleNumber = true;
  bool AddHint = true;
  String HintFormat;
  int StartNewPage = 0;   // 0 continuous, 1 first-level topics, 2 every topic
  bool Discard = false;
  String Addenda;
  bool FullRepeats = false;  // a page the contents name again is printed again in full
  bool OpenResult = true;  // ask the host to open the saved document
  String KeepWork;         // when set, the work folder is copied into it before it is deleted
  int Panes = 0, Magnification = 0, PageLayout = 0;  // opening view of a .pdf (PdfView)
  bool Index = true;        // an index at the end from the help file's keywords (when it has any)
  String IndexCaption = u"索引";  // its caption
  bool PageNumbers = true;  // lay the document out (LibreOffice) for the contents' page numbers
  int Threads = 0;         // threads that import pages (the job's own included); 0: one per core

  // ---- Running ----
  void Start();   // starts the thread
  void StopIt();  // asks the job to stop and waits until it has ended
  void RequestStop() { WantToExit = true; }  // asks the job to stop, without waiting
  void Wait();    // waits until the thread has ended

  // ---- Results (read after Wait) ----
  bool OK() const { return ok_; }
  bool Done() const { return done_; }          // the document was saved
  bool Cancelled() const { return cancelled_; }
  const String& SavedFile() const { return savedFile_; }
  const String& FailureMessage() const { return failure_; }
  const std::vector<String>& SkippedPages() const { return skipped_; }
  // Things the user should know about the document that are not failures (one line each).
  const std::vector<String>& Notices() const { return notices_; }

  // Check point: throws EUserCancel after StopIt.
  void Check() const;
  // Report: sets position (when >= 0) and info (when given), then hands the report over.
  void Report(int position = -1, const String* info = nullptr);
  void Report(int position, const String& info) { Report(position, &info); }
  void Report(const String& info) { Report(-1, &info); }

  // The work folder of the running job (backslash form), for tests and --keep-work.
  String WorkFolder() const;

 private:
  void Execute();
  void RunWordStages(Tchm2word& conv);

  IJobHost& host_;
  std::thread thread_;
  std::atomic<bool> WantToExit{false};
  JobReport r_;
  bool ok_ = false;
  bool done_ = false;
  bool cancelled_ = false;
  String savedFile_;
  String failure_;
  std::vector<String> skipped_;
  std::vector<String> notices_;
  mutable std::mutex mu_;
  String workFolder_;
  friend class WordStages;
};

}  // namespace qm
