/*
 * Defines the product's fixed texts and the names under which QSettings stores its settings; the
 * notice is only marked for translation here and is translated where it is shown.
 */
#include "app/basicinfo.h"

#include <QCoreApplication>

#ifndef QM_VERSION
// Fallback version text for builds that define no QM_VERSION.
#define QM_VERSION "0.0.0"
#endif

namespace qm::app {

const QString AppTitle = QStringLiteral("Korvane Quillmere");
const QString AppVersion = QStringLiteral(QM_VERSION);
const char* const AppNotice = QT_TRANSLATE_NOOP(
    "qm::app::TfrmAbout", "Copyright © Korvane. Turns compiled HTML Help files into Word documents.");
const QString AppHomePage = QStringLiteral("https://quillmere.korvane.example/");
const QString AppSupport = QStringLiteral("mailto:support@korvane.example");
const QString SettingsOrganisation = QStringLiteral("Korvane");
const QString SettingsApplication = QStringLiteral("Quillmere");
const QString HelpFileName = QStringLiteral("quillmere.chm");

}  // namespace qm::app
