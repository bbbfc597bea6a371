/*
 * Runs one conversion job on its own thread. Start launches Execute; StopIt and RequestStop set
 * the flag that Check turns into EUserCancel at each check point. Report merges a position and a
 * stage text into the shared report and hands it to the host. Execute first makes sure a needed
 * office program exists, runs the analysis with a set-up callback and a progress callback, then
 * the document stages, and afterwards always removes the work folder and ends with a report marked
 * OK.
 */
#include "OutputWord/OutputWord.h"

#include <filesystem>

#include "ChmTo/Analysis.h"
#include "ChmTo/ChmTo.h"
#include "OutputWord/Office.h"
#include "platform/Files.h"
#include "platform/TempFiles.h"
#include "platform/Tr.h"

namespace qm {

String DefaultTOCCaption() { return Tr("Defaults", "Contents"); }
String DefaultHintFormat() { return Tr("Defaults", "see [Title No.]"); }
String DefaultAddenda() { return Tr("Defaults", "Addenda"); }
String DefaultIndexCaption() { return Tr("Defaults", "Index"); }

TOutputWord::TOutputWord(IJobHost& host) : host_(host) {}

TOutputWord::~TOutputWord() { Wait(); }

void TOutputWord::Start() {
  if (thread_.joinable()) throw std::logic_error("a conversion job runs once");
  thread_ = std::thread([this] { Execute(); });
}

void TOutputWord::StopIt() {
  WantToExit = true;
  Wait();
}

void TOutputWord::Wait() {
  // Joining from the job thread itself would throw, so a Wait or a destructor run on that thread
  // returns at once.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TOutputWord::Check() const {
  if (WantToExit) throw EUserCancel();
}

void TOutputWord::Report(int position, const String* info) {
  if (position >= 0) r_.position = position;
  if (info) r_.info = *info;
  host_.UpdateProgress(r_);
  // Messages are cleared after each hand-over so the host shows each one once; a position of -1 or
  // a null info keeps the previous value.
  r_.Msg.clear();
  r_.ErrorMsg.clear();
}

String TOutputWord::WorkFolder() const {
  std::lock_guard<std::mutex> lock(mu_);
  return workFolder_;
}

void TOutputWord::Execute() {
  // WantToExit is not cleared here: a stop asked for before the thread ran still counts.
  r_ = JobReport{};
  ok_ = false;
  std::unique_ptr<Tchm2word> conv;
  String work;
  try {
    // A format only LibreOffice writes fails at once when it is not there, not after the work.
    if (NeedsOffice(OutputFileName(pdf)) && !Office::Find())
      throw std::runtime_error(NeedsOfficeMessage(ToNativePath(OutputFileName(pdf))));
    conv = std::make_unique<Tchm2word>();
    RunAnalysis(
        *conv, chm,
        [&](Tchm2word& c) {
          work = MakeTempFolder();
          {
            std::lock_guard<std::mutex> lock(mu_);
            workFolder_ = work;
          }
          c.rootFolder = work;
          c.AddHint = AddHint && TitleNumber;
          c.HintFormat = HintFormat;
          c.Discard = Discard;
          c.FullRepeats = FullRepeats;
          c.Addenda = Addenda;
          c.CodePage = Codepage;
          c.SourceChmFile = SourceChm.empty() ? chm : SourceChm;
        },
        [&](int position, const String& info) {
          Report(position, info);
          // Checking after each progress report lets a stop take effect during the analysis.
          Check();
        });
    RunWordStages(*conv);
  } catch (const EUserCancel&) {
    r_.info = Tr("Job", "Failed.");
    cancelled_ = true;
  } catch (const std::exception& e) {
    r_.info = Tr("Job", "Failed.");
    r_.ErrorMsg = FromUtf8(e.what());
    failure_ = r_.ErrorMsg;
  }
  Report();

  // Clean-up on every path.
  if (!KeepWork.empty() && !work.empty()) {
    std::string error = CopyFolderInto(work, ToNativePath(KeepWork));
    if (!error.empty()) host_.Warning(FromUtf8(error));
  }
  // The work folder is deleted on success, failure and cancel alike, after the optional copy into
  // KeepWork; a failed copy only raises a warning.
  if (!work.empty()) DeleteFolder(work);
  Report();

  if (done_) {
    Report(Tr("Job", "Opening the document..."));
    Report(100);
    if (OpenResult) host_.OpenDocument(savedFile_);
    r_.info = Tr("Job", "Done.");
  } else {
    Report();
  }
  conv.reset();
  // ok_ and OK mean the job has ended, not that it succeeded; Done and Cancelled tell the outcome.
  ok_ = true;
  r_.OK = true;
  Report();
}

}  // namespace qm
