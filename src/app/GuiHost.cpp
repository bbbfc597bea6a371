/*
 * Shows the analysis code's error boxes and save-file prompts on the GUI thread. Each call goes
 * through RunOn, so a caller on another thread blocks until the dialog is answered.
 */
#include "app/GuiHost.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

#include "app/basicinfo.h"
#include "platform/Files.h"

namespace qm::app {

void RunOn(QObject* ctx, const std::function<void()>& f) {
  if (QThread::currentThread() == ctx->thread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(ctx, f, Qt::BlockingQueuedConnection);
}

void GuiUserHost::ShowError(const std::u16string& message) {
  RunOn(qApp, [&] {
    QMessageBox::critical(QApplication::activeWindow(), AppTitle,
                          QString::fromStdU16String(message), QMessageBox::Ok);
  });
}

std::optional<std::u16string> GuiUserHost::AskSaveFileName(const std::u16string& failedFile) {
  std::optional<std::u16string> result;
  // The lambda may fill result through a reference because RunOn returns only after it has run; a
  // cancelled dialog gives an empty name and leaves result unset.
  RunOn(qApp, [&] {
    const QString start = QString::fromStdU16String(ToNativePath(failedFile).u16string());
    const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), start);
    if (!chosen.isEmpty()) result = FromNativePath(std::filesystem::path(chosen.toStdU16String()));
  });
  return result;
}

}  // namespace qm::app
