// The settings store as the window uses it: first run, strict reads, resets, saving.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <map>

#include "AppTestSupport.h"
#include "app/MainWindow.h"
#include "app/Settings.h"

using namespace qm::app;
using qm::apptest::SettingsFolder;

namespace {

// The stored form of a default: numbers and Booleans as numbers, strings as they are.
QString StoredForm(const SettingDefault& d) {
  // Integers and Booleans are compared as decimal text, with a Boolean written as "1" or "0"; text
  // is compared as it is.
  switch (d.kind) {
    case SettingKind::Integer:
      return QString::number(d.value.toInt());
    case SettingKind::Boolean:
      return d.value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case SettingKind::Text:
      return d.value.toString();
  }
  return {};
}

QVariant AsControlValue(const SettingDefault& d) {
  // A check box reports a bool through ControlValue, so a Boolean default is turned into a bool
  // before it is compared; the other kinds are compared as they are.
  return d.kind == SettingKind::Boolean ? QVariant(d.value.toBool()) : d.value;
}

void ExpectDefaultsShownAndStored(const TfrmMain& w, const SettingsFolder& s) {
  // For every default, checks both sides: the value the control shows and the string the store
  // holds.
  for (const SettingDefault& d : DefaultSettings()) {
    const QString name = QLatin1String(d.name);
    EXPECT_EQ(w.ControlValue(name), AsControlValue(d)) << d.name;
    EXPECT_EQ(s.Stored(name).toString(), StoredForm(d)) << d.name;
  }
}

// A complete set with no value at its default.
const std::map<QString, QVariant>& Custom() {
  // Every value differs from its default, so any reset shows up. Header 7 is a nonzero Boolean: it
  // reads back as checked but stays stored as "7".
  static const std::map<QString, QVariant> m = {{"PaperSize", 6},
                                                {"Height", 300},
                                                {"Width", 200},
                                                {"Top", 10},
                                                {"Bottom", 11},
                                                {"Left", 12},
                                                {"Right", 13},
                                                {"Cover", 0},
                                                {"Header", 7},
                                                {"Footer", 0},
                                                {"Toc", 0},
                                                {"ShowLevel", 5},
                                                {"TOCCaption", "Contents"},
                                                {"Panes", 2},
                                                {"Magnification", 1},
                                                {"PageLayout", 3},
                                                {"TitleNumber", 0},
                                                {"AddHint", 0},
                                                {"HintFormat", "see [Title No.]"},
                                                {"StartNewPage", 2},
                                                {"Discard", 1},
                                                {"Addenda", "More"}};
  return m;
}

void StoreCustom(const SettingsFolder& s) { s.StoreAll(Custom()); }

}  // namespace

TEST(SettingsStore, FirstRunWritesEveryDefaultAndShowsIt) {
  SettingsFolder s;
  ASSERT_FALSE(s.Exists());
  // Building the window with an empty settings folder creates the store and writes every default
  // into it.
  TfrmMain w;
  EXPECT_TRUE(s.Exists());
  ExpectDefaultsShownAndStored(w, s);
  // What a first run shows, control by control.
  EXPECT_EQ(w.cbPaperSize->currentText(), QStringLiteral("A4"));
  EXPECT_EQ(w.seLeft->value(), 30);
  EXPECT_EQ(w.seRight->value(), 30);
  EXPECT_EQ(w.edtAddenda->text(), QStringLiteral("Addenda"));
  EXPECT_TRUE(w.rbIntergrate->isChecked());
  EXPECT_FALSE(w.seWidth->isEnabled());
}

TEST(SettingsStore, StoredValuesComeBackWithTheirRules) {
  SettingsFolder s;
  StoreCustom(s);
  TfrmMain w;
  for (const auto& [k, v] : Custom()) {
    const bool isBool = FindSetting(k).kind == SettingKind::Boolean;
    // Booleans are compared as v.toInt() != 0, so Header 7 shows as true. The second check expects
    // the stored string unchanged ("7", not "1"): values read without error are not written back
    // in another form.
    EXPECT_EQ(w.ControlValue(k), isBool ? QVariant(v.toInt() != 0) : v) << k.toStdString();
    EXPECT_EQ(s.Stored(k).toString(), v.toString()) << "rewritten: " << k.toStdString();
  }
  // Custom paper keeps the stored size and can be edited.
  EXPECT_EQ(w.seWidth->value(), 200);
  EXPECT_EQ(w.seHeight->value(), 300);
  EXPECT_TRUE(w.seWidth->isEnabled());
  EXPECT_TRUE(w.seHeight->isEnabled());
  // Discard checked: no heading for the appended pages; no numbers: no hints.
  EXPECT_TRUE(w.rbDiscard->isChecked());
  EXPECT_FALSE(w.edtAddenda->isEnabled());
  // TitleNumber 0 disables the hint box and its format edit; Toc 0 disables the show-level box.
  EXPECT_FALSE(w.cbHint->isEnabled());
  EXPECT_FALSE(w.edtHintFormat->isEnabled());
  EXPECT_FALSE(w.seShowLevel->isEnabled());
}

TEST(SettingsStore, AMissingOrMistypedNumberResetsEverything) {
  struct Case {
    const char* name;
    QVariant value;  // invalid: the value is removed
  };
  // Each case spoils a single number: it is removed, made non-numeric ("yes", "3x"), made empty,
  // or made too big for an int. In every case all settings go back to their defaults, not only the
  // bad one.
  const Case cases[] = {{"PaperSize", {}},       {"Top", {}},     {"Cover", QStringLiteral("yes")},
                        {"ShowLevel", "3x"},     {"Discard", {}}, {"PageLayout", QStringLiteral("")},
                        {"Width", "99999999999"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so a reset in one case cannot hide a failure in the next.
    SettingsFolder s;
    StoreCustom(s);
    if (c.value.isValid())
      s.Store(c.name, c.value);
    else
      s.Remove(c.name);
    TfrmMain w;
    ExpectDefaultsShownAndStored(w, s);
  }
}

TEST(SettingsStore, AMissingStringReadsEmptyAndAStringEndsAtItsFirstNul) {
  struct Case {
    const char* name;
    QVariant value;
    QString shown;
  };
  const Case cases[] = {
      {"Addenda", {}, QString()},
      {"HintFormat", QString(), QString()},
      {"TOCCaption", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), QStringLiteral("ab")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFolder s;
    StoreCustom(s);
    if (c.value.isValid())
      s.Store(c.name, c.value);
    else
      s.Remove(c.name);
    TfrmMain w;
    EXPECT_EQ(w.ControlValue(c.name).toString(), c.shown);
    // Nothing else was reset.
    EXPECT_EQ(w.ControlValue("PaperSize"), Custom().at("PaperSize"));
    EXPECT_EQ(s.Stored("Top").toInt(), Custom().at("Top").toInt());
  }
}

TEST(SettingsStore, AnIndexOutsideItsListLeavesNoSelection) {
  SettingsFolder s;
  StoreCustom(s);
  // 9 is past the seven paper items and -3 is below 0. Both leave the list with no selection (-1)
  // instead of a reset, and a job filled with no paper selected gets PaperSize 0.
  s.Store("PaperSize", 9);
  s.Store("StartNewPage", -3);
  TfrmMain w;
  EXPECT_EQ(w.cbPaperSize->currentIndex(), -1);
  EXPECT_EQ(w.cbStartNewPage->currentIndex(), -1);
  EXPECT_EQ(w.seTop->value(), Custom().at("Top").toInt());  // not a reset
  qm::apptest::NullHost host;
  qm::TOutputWord job(host);
  w.FillJob(job);
  EXPECT_EQ(job.PaperSize, 0);
}

TEST(SettingsStore, SaveWritesTheControlsAndTheNextStartReadsThem) {
  SettingsFolder s;
  std::map<QString, QVariant> shown;
  {
    TfrmMain w;
    // Custom paper enables the width box. The height is left alone and comes back as the first-run
    // 280.
    w.cbPaperSize->setCurrentIndex(kCustomPaperIndex);
    emit w.cbPaperSize->activated(kCustomPaperIndex);
    w.seWidth->setValue(150);
    w.seBottom->setValue(40);
    // One click turns off Footer, which is on by default, so the store holds "0".
    w.cbFooter->click();
    w.cbTitleNumber->click();
    w.edtHintFormat->setText(QStringLiteral("→ [Title No.]"));
    w.cbStartNewPage->setCurrentIndex(1);
    w.rbDiscard->click();
    // An empty Addenda is saved and read back as empty, not replaced by the default "Addenda", and
    // Discard keeps the edit disabled.
    w.edtAddenda->setText(QString());
    w.SaveSettings();
    for (const SettingDefault& d : DefaultSettings()) shown[d.name] = w.ControlValue(d.name);
    EXPECT_EQ(s.Stored("Footer").toString(), QStringLiteral("0"));
    EXPECT_EQ(s.Stored("Discard").toString(), QStringLiteral("1"));
  }
  TfrmMain again;
  // Every value the controls showed when saved comes back after a restart.
  for (const auto& [k, v] : shown) EXPECT_EQ(again.ControlValue(k), v) << k.toStdString();
  EXPECT_EQ(again.seWidth->value(), 150);
  EXPECT_EQ(again.seHeight->value(), 280);
  EXPECT_EQ(again.seBottom->value(), 40);
  EXPECT_EQ(again.cbStartNewPage->currentIndex(), 1);
  EXPECT_EQ(again.edtHintFormat->text(), QStringLiteral("→ [Title No.]"));
  EXPECT_FALSE(again.cbFooter->isChecked());
  EXPECT_FALSE(again.cbHint->isEnabled());
  EXPECT_TRUE(again.edtAddenda->text().isEmpty());
  EXPECT_FALSE(again.edtAddenda->isEnabled());
}

TEST(SettingsStore, LoadingTheInitialSettingsRewritesAndShowsTheDefaults) {
  SettingsFolder s;
  StoreCustom(s);
  TfrmMain w;
  ASSERT_EQ(w.ControlValue("Top"), Custom().at("Top"));
  // Triggering the menu action rewrites the store and the controls. The enabled states follow the
  // defaults: A4 disables the size boxes, and title numbers and Integrate enable the hint box and
  // the Addenda edit.
  w.Loaddefaultsetting1->trigger();
  ExpectDefaultsShownAndStored(w, s);
  EXPECT_FALSE(w.seWidth->isEnabled());  // A4 again: no custom size
  EXPECT_TRUE(w.cbHint->isEnabled());
  EXPECT_TRUE(w.edtAddenda->isEnabled());
}

TEST(SettingsStore, AKeyThatKeepsNothingEndsWithTheDefaultsInMemory) {
  qm::apptest::App();
  // Opens, but every write is lost: each read fails as the first one did.
  class Forgetful final : public ISettingsKey {
   public:
    // Every read returns an invalid QVariant and every write is dropped, so each read fails the
    // same way after the store has been reset.
    QVariant Value(const QString&) const override { return {}; }
    void SetValue(const QString&, const QVariant&) override {}
  };
  int opens = 0;
  // The window takes a function that opens the settings key, so the test can count the opens. At
  // most 4 opens shows that a store which never keeps a value does not make the window retry
  // forever; the defaults still end up in the controls.
  TfrmMain w([&] {
    ++opens;
    return std::make_unique<Forgetful>();
  });
  EXPECT_LE(opens, 4);
  for (const SettingDefault& d : DefaultSettings())
    EXPECT_EQ(w.ControlValue(d.name), AsControlValue(d)) << d.name;
}

TEST(SettingsStore, SettingsFromBeforeTheIndexAndRepeatOptionsKeepTheirValues) {
  SettingsFolder s;
  StoreCustom(s);  // written by a version without "Index" and "FullRepeats"
  {
    // Index and FullRepeats are missing from the store but do not reset it: Top keeps 10, Index
    // starts checked and FullRepeats unchecked.
    TfrmMain w;
    EXPECT_EQ(w.seTop->value(), 10) << "the older settings were reset";
    EXPECT_TRUE(w.cbIndex->isChecked());
    EXPECT_FALSE(w.cbFullRepeats->isChecked());
  }
  // Once stored, both values are shown and passed to the job, along with the stored Panes 2,
  // Magnification 1 and PageLayout 3.
  s.Store("Index", 0);
  s.Store("FullRepeats", 1);
  TfrmMain w;
  EXPECT_FALSE(w.cbIndex->isChecked());
  EXPECT_TRUE(w.cbFullRepeats->isChecked());
  qm::apptest::NullHost host;
  qm::TOutputWord job(host);
  w.FillJob(job);
  EXPECT_FALSE(job.Index);
  EXPECT_TRUE(job.FullRepeats);
  EXPECT_EQ(job.Panes, 2);
  EXPECT_EQ(job.Magnification, 1);
  EXPECT_EQ(job.PageLayout, 3);
}
