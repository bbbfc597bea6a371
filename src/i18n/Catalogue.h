#pragma once
// The catalogues of the user's language for the window and the command line: our own (texts of
// the window, the command line and the core's messages) and Qt's (standard buttons, file
// dialogs).
#include <QString>
#include <string>

namespace qm::i18n {

// Where our catalogues are: share/quillmere/translations beside the program's bin folder
// (the build tree keeps the same shape).
QString TranslationsFolder();

// Installs the catalogues of a language ("zh" or "en") for this process, replacing those
// installed before: Qt's tr() and the core's Tr() answer in that language from then on.
// Works without an application object too (only the core's Tr() is served then). Returns
// false when our catalogue could not be loaded; the English source texts are shown then.
bool InstallLanguage(const std::string& lang, const QString& folder = TranslationsFolder());

// The language installed last ("en" before any).
std::string InstalledLanguage();

}  // namespace qm::i18n
