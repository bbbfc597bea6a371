#pragma once
// The product's basic information: set once at start-up, read-only afterwards.
#include <QString>

namespace qm::app {

// Product name as window captions show it (maker and product).
extern const QString AppTitle;
// Version text shown after AppTitle.
extern const QString AppVersion;
// About box: the maker's notice line (its English source text, shown through the catalogue),
// the home page and the support address.
extern const char* const AppNotice;
extern const QString AppHomePage;
extern const QString AppSupport;
// Where the settings live: organisation and application of QSettings (on Windows the key
// HKEY_CURRENT_USER\Software\Korvane\Quillmere, elsewhere an INI file in the user's config folder).
extern const QString SettingsOrganisation;
extern const QString SettingsApplication;

// The program's own help file, looked for in the program's folder.
extern const QString HelpFileName;

}  // namespace qm::app
