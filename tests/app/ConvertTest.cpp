// Conversions driven through the window: the progress dialog as the job's host, Cancel and
// the close box, failures, the locked-output prompt, and what happens after the dialog closes.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/MainWindow.h"
#include "app/Progress.h"
#include "platform/Files.h"
#include "support/Docx.h"

using namespace qm::app;
using qm::apptest::BoxWatcher;
using qm::apptest::QPath;
using qm::apptest::SettingsFolder;
namespace fs = std::filesystem;

namespace {

// What one conversion through the window showed.
struct Outcome {
  QString info;          // the stage text when the dialog closed
  int position = -1;
  QString button;
  // Set only if the job had ended and its OutputWord reported OK by the time the dialog finished.
  bool endedBeforeClose = false;
  fs::path copy;         // the help file's private copy given to the job
  // Pages the dialog listed as skipped when it closed.
  QStringList skipped;
};

// Presses Convert; the dialog is closed by `act` (given the dialog at its first report), or by
// its Close button once the job has ended.
Outcome Convert(TfrmMain& w, std::function<void(TfrmProgress*)> act = nullptr) {
  Outcome run;
  w.OpenDocuments = false;
  // The captures by reference hold because btnConvertClick returns only after the dialog has
  // finished; the hook is removed before run goes out of scope.
  auto c = QObject::connect(&w, &TfrmMain::conversionStarted, &w, [&](TfrmProgress* p) {
    run.copy = qm::ToNativePath(p->OutputWord->chm);
    // The fields are copied when the dialog finishes, so each shows the dialog as it closed.
    QObject::connect(p, &QDialog::finished, p, [&run, p] {
      run.info = p->lbInfo->text();
      run.position = p->Gauge1->value();
      run.button = p->btnCancel->text();
      run.endedBeforeClose = p->JobEnded() && p->OutputWord && p->OutputWord->OK();
      run.skipped = p->Skipped();
    });
    if (act) {
      // act runs at the first progress report only; the flag sits in a shared_ptr because the slot
      // is copied into the connection and must share it.
      auto once = std::make_shared<bool>(false);
      QObject::connect(p, &TfrmProgress::progressUpdated, p, [p, act, once] {
        if (!*once) {
          *once = true;
          act(p);
        }
      });
    }
    QObject::connect(p, &TfrmProgress::jobEnded, p, [p] {
      // Deferring the click lets the dialog finish handling the end first; if act already closed
      // it, nothing is pressed.
      QTimer::singleShot(0, p, [p] {
        if (p->isVisible()) p->btnCancel->click();
      });
    });
  });
  w.btnConvertClick();
  // Removes the hook so a later conversion on the same window cannot write into this run after it
  // is gone.
  QObject::disconnect(c);
  return run;
}

// Gathers the text of the document body, used to find the title in the output.
std::string DocumentText(const fs::path& docx) {
  qm::test::DocxPackage pkg(docx);
  return qm::test::TextOf(pkg.Xml("word/document.xml")->document_element());
}

}  // namespace

TEST(WindowConversion, WritesTheDocumentThenSavesTheSettingsAndDropsTheCopy) {
  SettingsFolder s;
  qm::test::TempDir t;
  TfrmMain w;
  w.edtSourceFile->setText(QPath(qm::test::FixtureChm("job-site")));
  const fs::path out = t.path() / "out put.docx";
  w.edtPDF->setText(QPath(out));
  // A title with non-ASCII characters, and a space in the output name, check that both come
  // through.
  w.edtTitle->setText(QStringLiteral("Window Title 窗口"));
  w.seTop->setValue(17);
  BoxWatcher boxes;
  const Outcome run = Convert(w);

  EXPECT_TRUE(w.LastConversionDone());
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(run.info, QStringLiteral("确定"));
  EXPECT_EQ(run.position, 100);
  EXPECT_EQ(run.button, QStringLiteral("关闭"));
  EXPECT_TRUE(w.Progress->Label1->text().startsWith(QStringLiteral("文档已写入：")))
      << w.Progress->Label1->text().toStdString();
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(qm::test::ValidateDocx(out), "");
  EXPECT_NE(DocumentText(out).find("Window Title 窗口"), std::string::npos);
  // Read back from the stored settings, not from the window.
  EXPECT_EQ(s.Stored("Top").toInt(), 17);
  EXPECT_FALSE(run.copy.empty());
  // The job's private copy of the help file is gone once the run ends.
  EXPECT_FALSE(fs::exists(run.copy));
}

TEST(WindowConversion, CancelAndTheCloseBoxStopTheJobAndCloseOnlyAfterItEnded) {
  const struct {
    const char* how;
    std::function<void(TfrmProgress*)> act;
  } ways[] = {
      {"Cancel button", [](TfrmProgress* p) { p->btnCancel->click(); }},
      {"close box", [](TfrmProgress* p) { p->close(); }},
      {"Escape", [](TfrmProgress* p) { QTest::keyClick(p, Qt::Key_Escape); }},
  };
  // Each way gets its own settings, folder and window so nothing carries between them.
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    SettingsFolder s;
    qm::test::TempDir t;
    TfrmMain w;
    w.edtSourceFile->setText(QPath(qm::test::FixtureChm("job-site")));
    const fs::path out = t.path() / "out.docx";
    w.edtPDF->setText(QPath(out));
    w.seBottom->setValue(33);
    BoxWatcher boxes;
    const Outcome run = Convert(w, way.act);
    EXPECT_FALSE(w.LastConversionDone());
    // The dialog closed only after the job had ended, whichever way the stop was asked for.
    EXPECT_TRUE(run.endedBeforeClose);
    EXPECT_EQ(run.info, QStringLiteral("失败。"));
    EXPECT_TRUE(boxes.seen().empty()) << boxes.seen().front().text.toStdString();
    EXPECT_FALSE(fs::exists(out));
    // Settings are saved even though the conversion was stopped.
    EXPECT_EQ(s.Stored("Bottom").toInt(), 33);
    EXPECT_FALSE(fs::exists(run.copy));
  }
}

TEST(WindowConversion, AFailedJobShowsItsErrorAndWritesNothing) {
  SettingsFolder s;
  qm::test::TempDir t;
  // A file with the help-file extension but plain text content makes the job fail.
  qm::test::WriteFile(t.path() / "notes.chm", "plain text, not a help file");
  TfrmMain w;
  w.edtSourceFile->setText(QPath(t.path() / "notes.chm"));
  w.edtPDF->setText(QPath(t.path() / "notes.docx"));
  BoxWatcher boxes;
  const Outcome run = Convert(w);
  EXPECT_FALSE(w.LastConversionDone());
  EXPECT_EQ(run.info, QStringLiteral("失败。"));
  EXPECT_EQ(run.button, QStringLiteral("关闭"));
  // Exactly one error box, with the Critical icon and some text, reports the failure.
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
  EXPECT_FALSE(boxes.seen()[0].text.isEmpty());
  EXPECT_EQ(w.Progress->Label1->text(), QStringLiteral("没有写入文档。"));
  EXPECT_FALSE(fs::exists(t.path() / "notes.docx"));
}

TEST(WindowConversion, ALockedOutputIsRetriedOrGivenUp) {
  for (bool giveUp : {false, true}) {
    SCOPED_TRACE(giveUp ? "ignore" : "retry");
    SettingsFolder s;
    qm::test::TempDir t;
    const fs::path out = t.path() / "locked.docx";
    qm::test::WriteFile(out, "held by another program");
    // An exclusive flock held through a separate descriptor keeps the output busy until it is
    // closed.
    int fd = ::open(out.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    TfrmMain w;
    w.edtSourceFile->setText(QPath(qm::test::FixtureChm("job-site")));
    w.edtPDF->setText(QPath(out));
    int prompts = 0;
    // Boxes other than the access-denied prompt are answered Ok; each prompt is counted.
    BoxWatcher boxes([&](const BoxWatcher::Seen& b) {
      if (!b.text.contains(QStringLiteral("拒绝访问"))) return QMessageBox::Ok;  // "access denied"
      ++prompts;
      if (giveUp) return QMessageBox::Ignore;
      // The first Retry finds the file still held; release it before the second.
      if (prompts == 2) {
        ::close(fd);
        // Marks the descriptor closed so it is not closed a second time after the conversion.
        fd = -1;
      }
      return QMessageBox::Retry;
    });
    const Outcome run = Convert(w);
    if (fd >= 0) ::close(fd);
    ASSERT_FALSE(boxes.seen().empty());
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("locked.docx")));
    if (giveUp) {
      EXPECT_EQ(prompts, 1);
      EXPECT_FALSE(w.LastConversionDone());
      EXPECT_EQ(run.info, QStringLiteral("失败。"));
      // Giving up leaves the file just as the other holder wrote it.
      EXPECT_EQ(qm::test::ReadFile(out), "held by another program");
    } else {
      // One Retry with the file still held, then one after release, so two prompts in all.
      EXPECT_EQ(prompts, 2);
      EXPECT_TRUE(w.LastConversionDone());
      EXPECT_EQ(qm::test::ValidateDocx(out), "");
    }
  }
}

TEST(ProgressDialog, TheEndListsSkippedPagesAndTurnsCancelIntoClose) {
  qm::apptest::App();
  // The dialog is driven directly, with no window or job behind it.
  TfrmProgress p(nullptr);
  EXPECT_EQ(p.btnCancel->text(), QStringLiteral("取消"));
  // A warning before the end is collected but stays hidden until the job ends.
  p.Warning(u"sub/broken.htm: cannot be opened");
  qm::JobReport r;
  r.position = 42;
  r.info = u"Processing (3 of 7) a.htm...";
  p.UpdateProgress(r);
  EXPECT_EQ(p.Gauge1->value(), 42);
  EXPECT_EQ(p.lbInfo->text(), QStringLiteral("Processing (3 of 7) a.htm..."));
  EXPECT_EQ(p.btnCancel->text(), QStringLiteral("取消"));
  EXPECT_TRUE(p.lstSkipped->isHidden());
  // OK marks the end: the button takes the close caption and the skipped list shows.
  r.OK = true;
  p.UpdateProgress(r);
  EXPECT_EQ(p.btnCancel->text(), QStringLiteral("关闭"));
  EXPECT_TRUE(p.JobEnded());
  EXPECT_FALSE(p.lstSkipped->isHidden());
  ASSERT_EQ(p.lstSkipped->count(), 1);
  EXPECT_EQ(p.lstSkipped->item(0)->text(), QStringLiteral("sub/broken.htm: cannot be opened"));
}

TEST(WindowConversion, ADocWithoutLibreOfficeStopsBeforeAnyDialog) {
  SettingsFolder s;
  qm::test::TempDir t;
  TfrmMain w;
  w.edtSourceFile->setText(QPath(qm::test::FixtureChm("job-site")));
  const fs::path out = t.path() / "old.doc";
  w.edtPDF->setText(QPath(out));
  w.seTop->setValue(19);
  const QByteArray path = qgetenv("PATH");
  // With PATH at an empty folder no converter can be found; a .docx needs none, a .doc does.
  qputenv("PATH", QByteArray::fromStdString(t.path().string()));  // nothing to run in there
  EXPECT_TRUE(IsWordInstalled(QPath(t.path() / "new.docx")));
  EXPECT_FALSE(IsWordInstalled(QPath(out)));
  bool started = false;
  QObject::connect(&w, &TfrmMain::conversionStarted, &w, [&] { started = true; });
  BoxWatcher boxes;
  w.btnConvertClick();
  // PATH is restored right after the click, before any assertion can return early.
  qputenv("PATH", path);
  // The job never started, so no progress dialog was shown.
  EXPECT_FALSE(started);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("libreoffice-writer-nogui")));
  EXPECT_NE(s.Stored("Top").toInt(), 19);  // no settings written
  EXPECT_FALSE(fs::exists(out));
}
