/*
 * Provides the settings store on top of QSettings. DefaultSettings builds the table of names,
 * kinds and default values, and FindSetting looks a name up in it. The readers check the stored
 * type strictly and report a failed read as nullopt, so the caller can fall back to a default. The
 * writers store Booleans as 1 and 0, which ReadBool reads back through ReadInteger.
 */
#include "app/Settings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <limits>
#include <stdexcept>

#include "OutputWord/OutputWord.h"
#include "app/basicinfo.h"

namespace qm::app {
namespace {

// Each instance opens QSettings under the program's organisation and application names. QSettings
// saves pending changes at the latest when it is destroyed, so a key should not outlive the load
// or save that opened it.
class QtSettingsKey final : public ISettingsKey {
 public:
  QtSettingsKey() : s_(SettingsOrganisation, SettingsApplication) {}
  // QSettings::value gives an invalid QVariant for a missing name, which is how the readers tell
  // missing from present.
  QVariant Value(const QString& name) const override { return s_.value(name); }
  void SetValue(const QString& name, const QVariant& value) override { s_.setValue(name, value); }

 private:
  QSettings s_;
};

// Only integer types count as numbers here: a stored bool, double or string is not one, so
// ReadInteger rejects a bool and ReadString rejects none of these.
bool IsNumberType(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<ISettingsKey> OpenUserSettings() { return std::make_unique<QtSettingsKey>(); }

const std::vector<SettingDefault>& DefaultSettings() {
  // The texts come from the catalogue of the language running now, so they are built anew on
  // each call (GUI thread only; a reference stays good until the next call).
  const auto text = [](String s) { return QVariant(QString::fromStdU16String(s)); };
  // The one static table is reassigned on every call, so a reference from an earlier call,
  // including one returned by FindSetting, then refers to the new contents.
  static std::vector<SettingDefault> table;
  table = {
      {"PaperSize", SettingKind::Integer, 4},
      {"Height", SettingKind::Integer, 0},
      {"Width", SettingKind::Integer, 0},
      {"Top", SettingKind::Integer, 25},
      {"Bottom", SettingKind::Integer, 25},
      {"Left", SettingKind::Integer, 30},
      {"Right", SettingKind::Integer, 30},
      {"Cover", SettingKind::Boolean, true},
      {"Header", SettingKind::Boolean, true},
      {"Footer", SettingKind::Boolean, true},
      {"Toc", SettingKind::Boolean, true},
      {"ShowLevel", SettingKind::Integer, 3},
      {"TOCCaption", SettingKind::Text, text(DefaultTOCCaption())},
      {"Panes", SettingKind::Integer, 1},
      {"Magnification", SettingKind::Integer, 4},
      {"PageLayout", SettingKind::Integer, 0},
      {"TitleNumber", SettingKind::Boolean, true},
      {"AddHint", SettingKind::Boolean, true},
      {"HintFormat", SettingKind::Text, text(DefaultHintFormat())},
      {"StartNewPage", SettingKind::Integer, 0},
      {"Discard", SettingKind::Boolean, false},
      {"Addenda", SettingKind::Text, text(DefaultAddenda())},
      {"Index", SettingKind::Boolean, true},
      {"FullRepeats", SettingKind::Boolean, false},
  };
  return table;
}

// Linear, case-sensitive match on the exact name; an unknown name throws rather than returning a
// default.
const SettingDefault& FindSetting(const QString& name) {
  for (const auto& d : DefaultSettings())
    if (name == QLatin1String(d.name)) return d;
  throw std::out_of_range("no setting named " + name.toStdString());
}

// A valid value must be an integer type or a text of 1 to 10 digits with an optional leading
// minus. "-5" reads as -5, while " 4", "4.0" and an 11-digit text all fail.
std::optional<int> ReadInteger(const ISettingsKey& key, const QString& name) {
  const QVariant v = key.Value(name);
  if (!v.isValid()) return std::nullopt;
  qlonglong n = 0;
  if (IsNumberType(v)) {
    bool ok = false;
    n = v.toLongLong(&ok);
    if (!ok) return std::nullopt;
  } else if (v.typeId() == QMetaType::QString) {
    // A text file keeps no types: a number is a text of digits and nothing else.
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,10}$"));
    const QString s = v.toString();
    if (!digits.match(s).hasMatch()) return std::nullopt;
    n = s.toLongLong();
  } else {
    return std::nullopt;
  }
  // Stored as 32-bit numbers; a registry number above the signed range reads as negative.
  if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<quint32>::max()) return std::nullopt;
  // Example: 4294967295 passes the range check, becomes quint32 0xFFFFFFFF and then qint32 -1, so
  // the result is -1.
  return int(qint32(quint32(n)));
}

std::optional<bool> ReadBool(const ISettingsKey& key, const QString& name) {
  const auto n = ReadInteger(key, name);
  if (!n) return std::nullopt;
  // Any nonzero integer is true; the text "true" fails, because ReadInteger accepts only digits.
  return *n != 0;
}

std::optional<QString> ReadString(const ISettingsKey& key, const QString& name) {
  const QVariant v = key.Value(name);
  // Unlike the number readers, a missing string is a successful read of empty text.
  if (!v.isValid()) return QString();
  if (IsNumberType(v)) return std::nullopt;
  QString s;
  if (v.typeId() == QMetaType::QStringList)
    s = v.toStringList().join(QLatin1Char(','));  // a hand-edited INI line with commas
  else if (v.canConvert<QString>())
    s = v.toString();
  else
    return std::nullopt;
  // Anything from the first NUL on is dropped, so "ab\0cd" reads as "ab".
  const qsizetype nul = s.indexOf(QChar(0));
  if (nul >= 0) s.truncate(nul);
  return s;
}

void WriteInteger(ISettingsKey& key, const QString& name, int value) { key.SetValue(name, value); }
// 1 and 0 keep Booleans readable by ReadInteger, which rejects a stored bool type.
void WriteBool(ISettingsKey& key, const QString& name, bool value) { key.SetValue(name, value ? 1 : 0); }
void WriteString(ISettingsKey& key, const QString& name, const QString& value) { key.SetValue(name, value); }

}  // namespace qm::app
