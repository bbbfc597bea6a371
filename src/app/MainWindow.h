#pragma once
// The main window: the help file, the output document, the title and language, the page and
// document options, and Convert, which runs one job behind the modal progress dialog.
#include <QDialog>
#include <QMainWindow>
#include <memory>

#include "ChmTo/ChmTo.h"
#include "app/Settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qm {
class TOutputWord;
}

namespace qm::app {

class TfrmProgress;

// Word paper-size number for an index of the paper list; 0 for no or an unknown selection.
int PaperSizeNumber(int index);
inline constexpr int kCustomPaperIndex = 6;

// Whether the document can be written for this output path: .docx always; any other name is
// a Word 97-2003 .doc, which needs LibreOffice.
bool IsWordInstalled(const QString& outputPath);

// The program's own help file: beside the program (build tree) or in its share folder
// (installed); empty when there is none.
QString FindHelpFile();
// The program that opens the help file: "xdg-open" when the desktop's default for help files
// (desktopDefault, a .desktop name) is another program, else an installed viewer; empty when
// there is none.
QString HelpViewerFor(const QString& desktopDefault);
// The first local .chm file among dropped data; empty when there is none.
QString DroppedHelpFile(const QMimeData* data);

class TfrmMain final : public QMainWindow {
  Q_OBJECT

 public:
  // opener: where the settings live (the user's key unless a test says otherwise).
  explicit TfrmMain(SettingsOpener opener = OpenUserSettings, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // ---- Controls ----
  QLineEdit* edtSourceFile;
  QPushButton* Button7;
  QLineEdit* edtPDF;
  QPushButton* Button1;
  QLineEdit* edtTitle;
  QComboBox* cbLanguage;
  QComboBox* cbPaperSize;
  QSpinBox* seHeight;
  QSpinBox* seWidth;
  QSpinBox* seTop;
  QSpinBox* seBottom;
  QSpinBox* seLeft;
  QSpinBox* seRight;
  QCheckBox* cbCover;
  QCheckBox* cbHeader;
  QCheckBox* cbFooter;
  QCheckBox* cbTOC;
  QCheckBox* cbIndex;  // an index at the end from the help file's keywords
  QLabel* lblShowLevel;
  QSpinBox* seShowLevel;
  QLabel* lblTableOfContents;
  QLineEdit* edtTableOfContents;
  QCheckBox* cbTitleNumber;
  QCheckBox* cbHint;
  QLabel* lblHintFormat;
  QLineEdit* edtHintFormat;
  QComboBox* cbStartNewPage;
  QCheckBox* cbFullRepeats;  // a page the contents name again is printed again in full
  QRadioButton* rbDiscard;
  QRadioButton* rbIntergrate;
  QLabel* lblAddenda;
  QLineEdit* edtAddenda;
  QGroupBox* gbPdf;  // how a .pdf output opens
  QComboBox* cbPanes;
  QComboBox* cbMagnification;
  QComboBox* cbPageLayout;
  QPushButton* btnConvert;
  QAction* Loaddefaultsetting1;
  QAction* Exit1;
  QAction* Help1;
  QAction* About2;

  // The help file's system information while the source names an existing file.
  std::unique_ptr<Tchm> CurrentChm;
  // The progress dialog of the most recent conversion.
  TfrmProgress* Progress = nullptr;
  // Whether a saved document is handed to the desktop to open (off for unattended runs).
  bool OpenDocuments = true;
  // The help file the Help menu opens (FindHelpFile at creation).
  QString HelpFile;

  // ---- Handlers ----
  void Button7Click();
  void Button1Click();
  void edtSourceFileChange();
  void cbLanguageChange(int index);
  void cbPaperSizeChange(int index);
  void cbTOCClick();
  void cbTitleNumberClick();
  void rbDiscardClick();
  void Action1Update();
  void btnConvertClick();
  void Loaddefaultsetting1Click();
  void Help1Click();
  void About2Click();
  void Exit1Click();

  // ---- Settings ----
  void WriteDefaultSettings();
  void LoadSettings();
  void SaveSettings();

  // Copies the options of the controls into the job (everything but the help file itself).
  void FillJob(TOutputWord& job) const;
  // The code page passed to a job: the loaded help file's, else the chosen language's.
  int ChosenCodePage() const;
  // The value a setting takes from the controls (what SaveSettings writes).
  QVariant ControlValue(const QString& name) const;
  // Whether the last conversion saved its document.
  bool LastConversionDone() const { return lastDone_; }

 protected:
  // A .chm dropped on the window becomes the help file.
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 signals:
  // Right before the progress dialog of a conversion is shown.
  void conversionStarted(qm::app::TfrmProgress* progress);

 private:
  void BuildControls();
  void BuildMenus();
  bool TryLoadSettings();
  void SetControl(const QString& name, const QVariant& value);
  void ApplyEnableRules();

  SettingsOpener opener_;
  QString openFolder_;
  bool lastDone_ = false;
};

// The about box: product name and version, the maker's notice, home page and support links.
class TfrmAbout final : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent);
};

}  // namespace qm::app
