// quillmere-gui [HELP.chm] [--convert OUT] [--screenshot FILE]
// The desktop window, in the user's language. A help file named on the command line fills the
// source field.
// --convert presses Convert with OUT as the output, closes the progress dialog when the job
// has ended and quits (exit 0 when the document was saved, 1 otherwise); the document is not
// opened. --screenshot saves a picture of the window once shown (and, with --convert, of the
// progress dialog at the end, as FILE with "-progress" before its extension).
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "LanguageProcess/LanguageProcess.h"
#include "app/GuiHost.h"
#include "app/MainWindow.h"
#include "app/Progress.h"
#include "app/basicinfo.h"
#include "i18n/Catalogue.h"
#include "platform/Tr.h"

namespace {

QString ProgressShotName(const QString& file) {
  const QFileInfo fi(file);
  return fi.dir().filePath(fi.completeBaseName() + QStringLiteral("-progress.") +
                           (fi.suffix().isEmpty() ? QStringLiteral("png") : fi.suffix()));
}

bool Save(QWidget* w, const QString& file) {
  const bool ok = w->grab().save(file);
  if (!ok)
    std::fprintf(stderr, "%s\n",
                 qPrintable(QCoreApplication::translate("main", "cannot write %1").arg(file)));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Shared tables first, read-only afterwards (also from the job thread).
  qm::LanguageTable();
  qm::CharsetMap();

  QApplication app(argc, argv);
  QApplication::setOrganizationName(qm::app::SettingsOrganisation);
  QApplication::setApplicationName(qm::app::SettingsApplication);
  QApplication::setApplicationVersion(qm::app::AppVersion);
  QApplication::setDesktopFileName(QStringLiteral("quillmere"));
  qm::i18n::InstallLanguage(qm::UserLanguage());

  QCommandLineParser cl;
  cl.setApplicationDescription(
      QCoreApplication::translate("main", "Turns a compiled HTML Help file into a Word document."));
  cl.addHelpOption();
  cl.addVersionOption();
  cl.addPositionalArgument(QStringLiteral("HELP.chm"),
                           QCoreApplication::translate("main", "help file to put in the source field"));
  QCommandLineOption convert(QStringLiteral("convert"),
                             QCoreApplication::translate("main", "convert unattended to OUT, then quit"),
                             QStringLiteral("OUT"));
  QCommandLineOption shot(QStringLiteral("screenshot"),
                          QCoreApplication::translate("main", "save a picture of the window to FILE"),
                          QStringLiteral("FILE"));
  cl.addOption(convert);
  cl.addOption(shot);
  cl.process(app);
  if (cl.positionalArguments().size() > 1) {
    std::fprintf(stderr, "%s\n", qPrintable(QCoreApplication::translate("main", "one help file at most")));
    return 2;
  }

  qm::app::ScopedGuiUserHost userHost;
  qm::app::TfrmMain w;
  if (!cl.positionalArguments().isEmpty())
    w.edtSourceFile->setText(QDir::toNativeSeparators(QFileInfo(cl.positionalArguments().first()).absoluteFilePath()));
  w.show();

  const QString shotFile = cl.value(shot);
  if (!cl.isSet(convert)) {
    if (shotFile.isEmpty()) return app.exec();
    QTimer::singleShot(300, &w, [&] { QApplication::exit(Save(&w, shotFile) ? 0 : 1); });
    return app.exec();
  }

  w.OpenDocuments = false;
  w.edtPDF->setText(QDir::toNativeSeparators(QFileInfo(cl.value(convert)).absoluteFilePath()));
  QObject::connect(&w, &qm::app::TfrmMain::conversionStarted, &w, [&](qm::app::TfrmProgress* p) {
    QObject::connect(p, &qm::app::TfrmProgress::jobEnded, p, [p, shotFile] {
      // Let the last report paint before the picture and the click.
      QTimer::singleShot(100, p, [p, shotFile] {
        if (!shotFile.isEmpty()) Save(p, ProgressShotName(shotFile));
        p->btnCancel->click();
      });
    });
  });
  QTimer::singleShot(300, &w, [&] {
    if (!shotFile.isEmpty()) Save(&w, shotFile);
    if (!w.btnConvert->isEnabled()) {
      std::fprintf(stderr, "%s\n",
                   qPrintable(QCoreApplication::translate(
                       "main", "nothing to convert: name a help file and an output")));
      QApplication::exit(2);
      return;
    }
    w.btnConvertClick();
    QApplication::exit(w.LastConversionDone() ? 0 : 1);
  });
  return app.exec();
}
