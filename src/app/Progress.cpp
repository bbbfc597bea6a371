#include "app/Progress.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/GuiHost.h"
#include "platform/Files.h"

namespace qm::app {
namespace {
const QString kCancelCaption = QStringLiteral("取消");
const QString kCloseCaption = QStringLiteral("Close");
}  // namespace

TfrmProgress::TfrmProgress(QWidget* owner) : QDialog(owner) {
  setWindowTitle(owner ? owner->windowTitle() : QString());
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  Label1 = new QLabel(QStringLiteral("同时，请不要用系统剪贴板。"), this);
  QPalette red = Label1->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label1->setPalette(red);
  lbInfo = new QLabel(QStringLiteral(" "), this);
  lbInfo->setTextFormat(Qt::PlainText);
  // A long page path must not widen the dialog.
  lbInfo->setMinimumWidth(1);
  lbInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Gauge1 = new QProgressBar(this);
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  btnCancel = new QPushButton(kCancelCaption, this);
  btnCancel->setDefault(true);
  btnCancel->setAutoDefault(true);
  lbSkipped = new QLabel(QStringLiteral("以下页面未能转换:"), this);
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

  connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);
}

TfrmProgress::~TfrmProgress() = default;

void TfrmProgress::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!started_) FormShow();
}

void TfrmProgress::FormShow() {
  started_ = true;
  if (!OutputWord) return;
  OutputWord->OpenResult = OpenDocuments;
  try {
    OutputWord->Start();
  } catch (const std::exception& ex) {
    // The thread could not be started: nothing runs, so the dialog can only be closed.
    ended_ = true;
    lbInfo->setText(QStringLiteral("Failed."));
    btnCancel->setText(kCloseCaption);
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(ex.what()), QMessageBox::Ok);
  }
}

void TfrmProgress::btnCancelClick() {
  if (btnCancel->text() != kCancelCaption || ended_ || !OutputWord || !started_) {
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
    btnCancel->setText(kCloseCaption);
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
      QMessageBox::warning(this, windowTitle(), QStringLiteral("Cannot open %1: no program is set to open it.").arg(path),
                           QMessageBox::Ok);
  });
}

}  // namespace qm::app
