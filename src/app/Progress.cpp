#include "app/Progress.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/GuiHost.h"
#include "platform/Files.h"
#include "platform/Tr.h"

namespace qm::app {

TfrmProgress::TfrmProgress(QWidget* owner) : QDialog(owner) {
  setWindowTitle(owner ? owner->windowTitle() : QString());
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  Label1 = new QLabel(this);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setMinimumWidth(1);
  Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lbInfo = new QLabel(QStringLiteral(" "), this);
  lbInfo->setTextFormat(Qt::PlainText);
  // A long page path must not widen the dialog.
  lbInfo->setMinimumWidth(1);
  lbInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Gauge1 = new QProgressBar(this);
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  btnCancel = new QPushButton(tr("Cancel"), this);
  btnCancel->setDefault(true);
  btnCancel->setAutoDefault(true);
  lbSkipped = new QLabel(tr("These pages could not be converted:"), this);
  lstSkipped = new QListWidget(this);
  lbSkipped->hide();
  lstSkipped->hide();

  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  v->addWidget(lbInfo);
  v->addWidget(Gauge1);
  v->addWidget(lbSkipped);
  v->addWidget(lstSkipped, 1);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  h->addWidget(btnCancel);
  v->addLayout(h);
  setFixedSize(581, 133);
  ShowOutput(QString());

  connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);
}

TfrmProgress::~TfrmProgress() = default;

void TfrmProgress::ShowOutput(const QString& path) {
  outputPath_ = path;
  SetOutputLine(path.isEmpty() ? tr("The document is being written.")
                               : tr("The document is being written to %1").arg(path),
                true);
}

void TfrmProgress::SetOutputLine(const QString& line, bool red) {
  QPalette p = palette();
  if (red) p.setColor(QPalette::WindowText, Qt::red);
  Label1->setPalette(p);
  // The whole path when it fits, else its middle left out: the dialog keeps its size.
  const int room = width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
  Label1->setText(Label1->fontMetrics().elidedText(line, Qt::ElideMiddle, room));
  Label1->setToolTip(outputPath_);
}

void TfrmProgress::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!started_) FormShow();
}

void TfrmProgress::FormShow() {
  started_ = true;
  if (!OutputWord) return;
  ShowOutput(QString::fromStdU16String(ToNativePath(OutputFileName(OutputWord->pdf)).u16string()));
  OutputWord->OpenResult = OpenDocuments;
  try {
    OutputWord->Start();
  } catch (const std::exception& ex) {
    // The thread could not be started: nothing runs, so the dialog can only be closed.
    ended_ = true;
    lbInfo->setText(QString::fromStdU16String(Tr("Job", "Failed.")));
    btnCancel->setText(tr("Close"));
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(ex.what()), QMessageBox::Ok);
  }
}

void TfrmProgress::btnCancelClick() {
  if (ended_ || !OutputWord || !started_) {
    accept();
    return;
  }
  // Ask the job to stop and let this dialog's own event loop keep serving its calls; the
  // dialog closes when the job reports its end (ShowReport), so the window saves the settings
  // and deletes the help file's copy only after the job is gone.
  cancelling_ = true;
  btnCancel->setEnabled(false);
  OutputWord->RequestStop();
}

// The close box and Esc end up here: while the job runs they act as Cancel.
void TfrmProgress::reject() {
  if (started_ && !ended_ && OutputWord) {
    if (!cancelling_) btnCancelClick();
    return;
  }
  QDialog::reject();
}

void TfrmProgress::UpdateProgress(const JobReport& r) {
  RunOn(this, [&] { ShowReport(r); });
}

void TfrmProgress::ShowReport(const JobReport& r) {
  if (!r.Msg.empty())
    QMessageBox::question(this, windowTitle(), QString::fromStdU16String(r.Msg),
                          QMessageBox::StandardButtons(QMessageBox::Ok));
  if (!r.ErrorMsg.empty())
    QMessageBox::critical(this, windowTitle(), QString::fromStdU16String(r.ErrorMsg), QMessageBox::Ok);
  Gauge1->setValue(r.position);
  lbInfo->setText(QString::fromStdU16String(r.info));
  const bool endsNow = r.OK && !ended_;
  if (r.OK) {
    ended_ = true;
    // The line now says what became of the document.
    if (OutputWord && OutputWord->Done())
      SetOutputLine(tr("The document was written to %1").arg(outputPath_), false);
    else if (OutputWord)
      SetOutputLine(tr("No document was written."), true);
    btnCancel->setText(tr("Close"));
    btnCancel->setEnabled(true);
    ShowSkipped();
  }
  emit progressUpdated(lbInfo->text(), r.position);
  if (endsNow) {
    emit jobEnded();
    if (cancelling_) accept();
  }
}

void TfrmProgress::ShowSkipped() {
  if (skipped_.isEmpty()) return;
  lstSkipped->clear();
  lstSkipped->addItems(skipped_);
  lbSkipped->show();
  lstSkipped->show();
  setFixedSize(581, 133 + 200);
}

bool TfrmProgress::AskDeniedFile(const String& message) {
  bool retry = false;
  RunOn(this, [&] {
    const auto answer = QMessageBox::critical(this, windowTitle(), QString::fromStdU16String(message),
                                              QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry);
    retry = answer == QMessageBox::Retry;
  });
  return retry;
}

void TfrmProgress::Warning(const String& message) {
  RunOn(this, [&] { skipped_.append(QString::fromStdU16String(message)); });
}

void TfrmProgress::OpenDocument(const String& file) {
  RunOn(this, [&] {
    const QString path = QString::fromStdU16String(ToNativePath(file).u16string());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
      QMessageBox::warning(this, windowTitle(), tr("Cannot open %1: no program is set to open it.").arg(path),
                           QMessageBox::Ok);
  });
}

}  // namespace qm::app
