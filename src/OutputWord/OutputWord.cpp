#include "OutputWord/OutputWord.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "ChmTo/ChmTo.h"
#include "platform/Files.h"

namespace qm {

namespace {

// A fresh, private work folder under the temporary folder (never a guessed name that might
// already hold someone else's files).
String MakeWorkFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillmere-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("Cannot create a work folder in " +
                                                      std::filesystem::temp_directory_path().string());
  return FromNativePath(tmpl) + u"\\";
}

void RemoveWorkFolder(const String& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(ToNativePath(folder), ec);
}

}  // namespace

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
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TOutputWord::Check() const {
  if (WantToExit) throw EUserCancel();
}

void TOutputWord::Report(int position, const String* info) {
  if (position >= 0) r_.position = position;
  if (info) r_.info = *info;
  host_.UpdateProgress(r_);
  r_.Msg.clear();
  r_.ErrorMsg.clear();
}

String TOutputWord::WorkFolder() const {
  std::lock_guard<std::mutex> lock(mu_);
  return workFolder_;
}

void TOutputWord::Execute() {
  WantToExit = WantToExit.load();  // a StopIt before the start still counts
  r_ = JobReport{};
  ok_ = false;
  std::unique_ptr<Tchm2word> conv;
  String work;
  try {
    conv = std::make_unique<Tchm2word>();
    conv->LoadFromCHM(chm);
    work = MakeWorkFolder();
    {
      std::lock_guard<std::mutex> lock(mu_);
      workFolder_ = work;
    }
    conv->rootFolder = work;
    conv->AddHint = AddHint && TitleNumber;
    conv->HintFormat = HintFormat;
    conv->Discard = Discard;
    conv->Addenda = Addenda;
    conv->CodePage = Codepage;
    conv->SourceChmFile = SourceChm.empty() ? chm : SourceChm;

    Report(1, u"Decompiling...");
    Check();
    conv->decompile();
    if (conv->List.Count() == 0) {
      // No contents file: the default topic becomes the one first-level topic.
      if (conv->DefaultPage.empty())
        throw std::runtime_error("The help file has no table of contents and no default topic: nothing to convert.");
      auto e = std::make_unique<TTitleList>();
      e->Topic = conv->Title.empty() ? conv->DefaultPage : conv->Title;
      e->Url = conv->DefaultPage;
      e->Status = 0;
      conv->List.Add(std::move(e));
    }

    Report(5, u"Analyzing...");
    Check();
    conv->ProcessTocLink();
    conv->FillFileList();
    conv->ChangeCSS();

    Report(10, u"Preparing to distill pages...");
    Check();
    conv->RemoveSame();
    conv->NonTocFileToToc();
    conv->GetChapterNumber();
    conv->GetBookmark();
    conv->List.initializeUrls();

    Report(15, u"Distilling pages...");
    Check();
    conv->DistillPages();
    conv->ProcessTocLink2();

    Report(20);
    Check();

    RunWordStages(*conv);
  } catch (const EUserCancel&) {
    r_.info = u"Failed.";
    cancelled_ = true;
  } catch (const std::exception& e) {
    r_.info = u"Failed.";
    r_.ErrorMsg = FromUtf8(e.what());
    failure_ = r_.ErrorMsg;
  }
  Report();

  // Clean-up on every path.
  if (!KeepWork.empty() && !work.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(ToNativePath(KeepWork), ec);
    std::filesystem::create_directories(ToNativePath(KeepWork), ec);
    std::filesystem::copy(ToNativePath(work), ToNativePath(KeepWork), std::filesystem::copy_options::recursive, ec);
  }
  RemoveWorkFolder(work);
  Report();

  if (done_) {
    Report(u"Opening the document...");
    Report(100);
    if (OpenResult) host_.OpenDocument(savedFile_);
    r_.info = u"确定";
  } else {
    Report();
  }
  conv.reset();
  ok_ = true;
  r_.OK = true;
  Report();
}

}  // namespace qm
