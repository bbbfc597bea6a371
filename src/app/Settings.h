#pragma once
// The settings store: the window's conversion options, kept between runs under the key
// Korvane/Quillmere. Reads are strict for numbers and Booleans (missing or mistyped fails the
// read); a missing string reads as empty text.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm::app {

// One opened settings key. Opened anew for every load, save or reset: nothing is cached.
class ISettingsKey {
 public:
  virtual ~ISettingsKey() = default;
  // The stored value, or an invalid QVariant when there is none.
  virtual QVariant Value(const QString& name) const = 0;
  virtual void SetValue(const QString& name, const QVariant& value) = 0;
};

using SettingsOpener = std::function<std::unique_ptr<ISettingsKey>()>;

// The user's key (QSettings, organisation "Korvane", application "Quillmere").
std::unique_ptr<ISettingsKey> OpenUserSettings();

enum class SettingKind { Integer, Boolean, Text };

struct SettingDefault {
  const char* name;
  SettingKind kind;
  QVariant value;  // int, bool or QString
};

// Every value with its default, in the order the defaults are written.
const std::vector<SettingDefault>& DefaultSettings();
const SettingDefault& FindSetting(const QString& name);  // throws std::out_of_range

// Strict readers. A number (or Boolean) must be present and stored as a number; a string is
// read up to its first NUL and reads as empty when missing; a number where a string is expected
// fails. nullopt means the read failed.
std::optional<int> ReadInteger(const ISettingsKey& key, const QString& name);
std::optional<bool> ReadBool(const ISettingsKey& key, const QString& name);
std::optional<QString> ReadString(const ISettingsKey& key, const QString& name);

// Writers: integers as numbers, Booleans as the numbers 1 and 0, strings as strings.
void WriteInteger(ISettingsKey& key, const QString& name, int value);
void WriteBool(ISettingsKey& key, const QString& name, bool value);
void WriteString(ISettingsKey& key, const QString& name, const QString& value);

}  // namespace qm::app
