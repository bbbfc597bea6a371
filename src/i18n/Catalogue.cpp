/*
 * Keeps one process-wide set of installed translators and switches it by language. InstallLanguage
 * first unhooks the core's Tr() and removes the previous translators from Qt. It then loads our
 * catalogue, plus Qt's own when the language is Chinese, installs both into the application if one
 * exists, and points the core's Tr() at ours. State() owns both translators, so they live as long
 * as Qt or the core can reach them.
 */
#include "i18n/Catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "platform/Tr.h"

namespace qm::i18n {
namespace {

struct Installed {
  std::string lang = "en";
  std::unique_ptr<QTranslator> ours;
  std::unique_ptr<QTranslator> qt;
};

Installed& State() {
  static Installed s;
  return s;
}

// Answers an empty string when our catalogue is not loaded.
String TranslateForCore(const char* context, const char* source) {
  const QTranslator* t = State().ours.get();
  if (!t) return {};
  return t->translate(context, source).toStdU16String();
}

// The folder the program runs from, without needing an application object.
QString ProgramFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  // The canonical path resolves symlinks, so this is the folder of the real binary.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

QString TranslationsFolder() {
  return QDir::cleanPath(ProgramFolder() + QStringLiteral("/../share/quillmere/translations"));
}

bool InstallLanguage(const std::string& lang, const QString& folder) {
  Installed& s = State();
  // The hook is cleared before the translators it reads are destroyed below.
  SetTranslator(nullptr);
  if (QCoreApplication::instance()) {
    if (s.ours) QCoreApplication::removeTranslator(s.ours.get());
    if (s.qt) QCoreApplication::removeTranslator(s.qt.get());
  }
  s.ours.reset();
  s.qt.reset();
  // Any language but "zh" becomes "en", e.g. "fr" gives "en".
  s.lang = lang == "zh" ? "zh" : "en";

  const bool zh = s.lang == "zh";
  const QLocale locale =
      zh ? QLocale(QLocale::Chinese, QLocale::China) : QLocale(QLocale::English, QLocale::UnitedStates);
  QLocale::setDefault(locale);

  auto ours = std::make_unique<QTranslator>();
  const bool loaded = ours->load(
      QStringLiteral("quillmere_") + (zh ? QStringLiteral("zh_CN") : QStringLiteral("en")), folder);
  if (loaded) s.ours = std::move(ours);
  if (zh) {
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      s.qt = std::move(qt);
  }
  if (QCoreApplication::instance()) {
    // Qt searches the translator installed last first, so ours take precedence over qtbase.
    if (s.qt) QCoreApplication::installTranslator(s.qt.get());
    if (s.ours) QCoreApplication::installTranslator(s.ours.get());
  }
  if (s.ours) SetTranslator(TranslateForCore);
  // Only our catalogue decides the result; a missing qtbase catalogue still returns true.
  return loaded;
}

std::string InstalledLanguage() { return State().lang; }

}  // namespace qm::i18n
