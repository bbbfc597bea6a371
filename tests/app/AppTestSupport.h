#pragma once
// Shared by the window tests: one offscreen QApplication, settings in a private folder, a
// watcher that answers message boxes, and a job host that does nothing.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <ostream>
#include <vector>

#include "OutputWord/OutputWord.h"
#include "i18n/Catalogue.h"
#include "support/TestSupport.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qm::apptest {

inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "quillmere-gui-test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    // The window's tests read the Chinese captions of the catalogue unless they choose.
    qm::i18n::InstallLanguage("zh", QStringLiteral(QM_TRANSLATIONS_DIR));
    return a;
  }();
  return *app;
}

// Runs the window in a language for the life of the object, then in Chinese again.
class Language {
 public:
  explicit Language(const std::string& lang) {
    App();
    qm::i18n::InstallLanguage(lang, QStringLiteral(QM_TRANSLATIONS_DIR));
  }
  ~Language() { qm::i18n::InstallLanguage("zh", QStringLiteral(QM_TRANSLATIONS_DIR)); }
};

// Points the user's settings at a fresh folder for the life of the object.
class SettingsFolder {
 public:
  SettingsFolder() {
    App();
    for (auto f : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(f, QSettings::UserScope, QString::fromStdString(dir_.path().string()));
  }
  // The settings as stored, read past the program's own readers.
  QVariant Stored(const QString& name) const { return Raw().value(name); }
  void Store(const QString& name, const QVariant& v) const { Raw().setValue(name, v); }
  void Remove(const QString& name) const { Raw().remove(name); }
  template <class Map>
  void StoreAll(const Map& values) const {
    QSettings raw = Raw();
    for (const auto& [k, v] : values) raw.setValue(k, v);
  }
  bool Exists() const { return std::filesystem::exists(dir_.path() / "Korvane" / "Quillmere.conf"); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  QSettings Raw() const {
    return QSettings(QString::fromStdString((dir_.path() / "Korvane" / "Quillmere.conf").string()),
                     QSettings::IniFormat);
  }
  qm::test::TempDir dir_;
};

// Answers every message box that shows up while it lives, recording what each said.
class BoxWatcher {
 public:
  struct Seen {
    QString text;
    QMessageBox::Icon icon;
  };
  // answer picks the button to press; by default the box's first button.
  explicit BoxWatcher(std::function<QMessageBox::StandardButton(const Seen&)> answer = nullptr)
      : answer_(std::move(answer)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  const std::vector<Seen>& seen() const { return seen_; }

 private:
  void Poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
      box->setProperty("answered", true);
      Seen s{box->text(), box->icon()};
      seen_.push_back(s);
      QAbstractButton* b = answer_ ? box->button(answer_(s)) : nullptr;
      if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
      if (b) b->click();
    }
  }
  std::function<QMessageBox::StandardButton(const Seen&)> answer_;
  std::vector<Seen> seen_;
  QTimer timer_;
};

class NullHost final : public IJobHost {
 public:
  void UpdateProgress(const JobReport&) override {}
  bool AskDeniedFile(const String&) override { return false; }
  void Warning(const String&) override {}
  void OpenDocument(const String&) override {}
};

inline QString QPath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace qm::apptest
