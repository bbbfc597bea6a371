/*
 * Builds and runs the converter's fixed-size main window, whose controls collect the help-file
 * path, the output name, and page, element, enhancement and PDF options. Choosing, typing or
 * dropping a help file loads it into CurrentChm to propose a title and an output name, and the
 * language box decodes that title again with another code page. ApplyEnableRules and Action1Update
 * keep dependent controls in step. Convert copies the controls into a TOutputWord job that runs
 * under the modal TfrmProgress dialog. Settings pass between the controls and the key from opener_
 * through SetControl and ControlValue, and the defaults are written whenever a read fails.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "HTMLProcess/HTMLProcess.h"
#include "LanguageProcess/LanguageProcess.h"
#include "OutputWord/Office.h"
#include "OutputWord/OutputWord.h"
#include "app/Progress.h"
#include "app/basicinfo.h"
#include "platform/Files.h"

namespace qm::app {
namespace {

// Indexed by position in the paper-size combo: entry i is what PaperSizeNumber returns for item i.
// The seven entries must follow that combo's seven items, the custom size included.
constexpr int kWordPaperNumbers[] = {2, 23, 4, 6, 7, 11, 41};

// Goes through std::filesystem::path so FromNativePath receives the UTF-16 text unchanged.
String ToInternal(const QString& nativePath) {
  return FromNativePath(std::filesystem::path(nativePath.toStdU16String()));
}
String Str(const QString& s) { return s.toStdU16String(); }

// QSpinBox clamps setValue to [lo, hi], so a stored setting outside the range comes back at the
// nearest bound.
QSpinBox* SpinEdit(QWidget* parent, int lo, int hi) {
  auto* s = new QSpinBox(parent);
  s->setRange(lo, hi);
  s->setAlignment(Qt::AlignRight);
  return s;
}

// A disabled edit shows the button face, an enabled one the window colour.
void UseFaceWhenDisabled(QWidget* w) {
  QPalette p = w->palette();
  // Only the Disabled group's Base role changes, so enabled edits keep their normal background.
  p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Button));
  w->setPalette(p);
}

}  // namespace

// Any out-of-range index, including -1 for no selection, gives 0 instead of reading past the
// table. For example, index 4 (A4 in the combo) gives the fifth entry.
int PaperSizeNumber(int index) {
  if (index < 0 || index >= int(std::size(kWordPaperNumbers))) return 0;
  return kWordPaperNumbers[index];
}

// A name ending in .docx, in any letter case, needs no office suite and passes without a search;
// any other suffix passes only when Office::Find finds an installation. "out.DOCX" returns true at
// once, while "out.pdf" depends on Find.
bool IsWordInstalled(const QString& outputPath) {
  if (QFileInfo(outputPath).suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0) return true;
  return qm::Office::Find().has_value();
}

TfrmMain::TfrmMain(SettingsOpener opener, QWidget* parent) : QMainWindow(parent), opener_(std::move(opener)) {
  // Controls must exist before the menus, the language list and LoadSettings touch them.
  BuildControls();
  BuildMenus();

  // FormCreate
  setWindowTitle(AppTitle + QLatin1Char(' ') + AppVersion);
  openFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  cbLanguage->addItem(tr("[Automatic]"));
  const TLanguages& langs = LanguageTable();
  for (int i = 0; i < langs.GetCount(); ++i)
    cbLanguage->addItem(QString::fromStdU16String(langs.GetItem(i).Name));
  cbLanguage->setCurrentIndex(0);
  // Called directly because the activated connection fires only on a user's choice. With A4
  // preselected (index 4) this zeroes and disables width and height.
  cbPaperSizeChange(cbPaperSize->currentIndex());
  ApplyEnableRules();
  // Left empty when neither location holds the file; Help1Click checks for that.
  HelpFile = FindHelpFile();
  setAcceptDrops(true);
  // LoadSettings comes after the defaults above and overwrites them, reapplying the enable rules.
  LoadSettings();

  // Fixed size (minimise and close only), centred on the screen.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  adjustSize();
  // The size is fixed only after adjustSize has laid out every group, so the form cannot be shrunk
  // below its content.
  setFixedSize(sizeHint());
  // Centres the whole frame, title bar included, in the primary screen's available area; without a
  // screen the window keeps the placement Qt gives it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
}

TfrmMain::~TfrmMain() = default;  // FormDestroy: CurrentChm goes with the window

void TfrmMain::BuildControls() {
  // Every control has the central widget or a group box as its parent, so Qt deletes it with the
  // window; the member pointers are not freed here. The top grid holds the paths, a second grid
  // the four option groups plus PDF across both columns, and a bottom row the Convert button.
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* top = new QGridLayout;

  edtSourceFile = new QLineEdit(central);
  Button7 = new QPushButton(QStringLiteral(".."), central);
  edtPDF = new QLineEdit(central);
  Button1 = new QPushButton(QStringLiteral(".."), central);
  edtTitle = new QLineEdit(central);
  cbLanguage = new QComboBox(central);
  // Wide enough for four dots in the current font plus 16 pixels of padding.
  for (QPushButton* b : {Button7, Button1})
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
  edtSourceFile->setMinimumWidth(420);
  top->addWidget(new QLabel(tr("Help file:"), central), 0, 0);
  top->addWidget(edtSourceFile, 0, 1);
  top->addWidget(Button7, 0, 2);
  top->addWidget(new QLabel(tr("Word document:"), central), 1, 0);
  top->addWidget(edtPDF, 1, 1);
  top->addWidget(Button1, 1, 2);
  top->addWidget(new QLabel(tr("Document title:"), central), 2, 0);
  top->addWidget(edtTitle, 2, 1, 1, 2);
  top->addWidget(new QLabel(tr("Language:"), central), 3, 0);
  top->addWidget(cbLanguage, 3, 1, 1, 2);

  // Page set-up: paper and margins.
  auto* gbPage = new QGroupBox(tr("Page setup"), central);
  auto* gPage = new QGridLayout(gbPage);
  cbPaperSize = new QComboBox(gbPage);
  cbPaperSize->addItems({tr("Letter"), tr("Tabloid"), tr("Legal"), QStringLiteral("A3"), QStringLiteral("A4"),
                         QStringLiteral("B5"), tr("Custom size...")});
  // A4 is preselected. cbPaperSizeChange enables width and height only when the index equals
  // kCustomPaperIndex.
  cbPaperSize->setCurrentIndex(4);
  // Paper sizes range from 0 to 9999 and margins from 0 to 999; the spin boxes clamp anything
  // beyond.
  seWidth = SpinEdit(gbPage, 0, 9999);
  seHeight = SpinEdit(gbPage, 0, 9999);
  seTop = SpinEdit(gbPage, 0, 999);
  seBottom = SpinEdit(gbPage, 0, 999);
  seLeft = SpinEdit(gbPage, 0, 999);
  seRight = SpinEdit(gbPage, 0, 999);
  gPage->addWidget(new QLabel(tr("Paper size:"), gbPage), 0, 0);
  gPage->addWidget(cbPaperSize, 0, 1, 1, 3);
  gPage->addWidget(new QLabel(tr("Width:"), gbPage), 1, 0);
  gPage->addWidget(seWidth, 1, 1);
  gPage->addWidget(new QLabel(tr("Height:"), gbPage), 1, 2);
  gPage->addWidget(seHeight, 1, 3);
  gPage->addWidget(new QLabel(tr("Margins (mm):"), gbPage), 2, 0, 1, 4);
  gPage->addWidget(new QLabel(tr("Top:"), gbPage), 3, 0);
  gPage->addWidget(seTop, 3, 1);
  gPage->addWidget(new QLabel(tr("Bottom:"), gbPage), 3, 2);
  gPage->addWidget(seBottom, 3, 3);
  gPage->addWidget(new QLabel(tr("Left:"), gbPage), 4, 0);
  gPage->addWidget(seLeft, 4, 1);
  gPage->addWidget(new QLabel(tr("Right:"), gbPage), 4, 2);
  gPage->addWidget(seRight, 4, 3);
  gPage->setRowStretch(5, 1);

  // Elements: cover, header, footer, table of contents.
  auto* gbElements = new QGroupBox(tr("Elements"), central);
  auto* gEl = new QGridLayout(gbElements);
  cbCover = new QCheckBox(tr("Cover"), gbElements);
  cbHeader = new QCheckBox(tr("Header"), gbElements);
  cbFooter = new QCheckBox(tr("Footer"), gbElements);
  cbTOC = new QCheckBox(tr("Table of contents"), gbElements);
  lblShowLevel = new QLabel(tr("Levels shown:"), gbElements);
  // At least one contents level is always shown.
  seShowLevel = SpinEdit(gbElements, 1, 9);
  lblTableOfContents = new QLabel(tr("Caption:"), gbElements);
  edtTableOfContents = new QLineEdit(gbElements);
  gEl->addWidget(cbCover, 0, 0, 1, 2);
  gEl->addWidget(cbHeader, 1, 0, 1, 2);
  gEl->addWidget(cbFooter, 2, 0, 1, 2);
  gEl->addWidget(cbTOC, 3, 0, 1, 2);
  gEl->addWidget(lblShowLevel, 4, 0);
  gEl->addWidget(seShowLevel, 4, 1);
  gEl->addWidget(lblTableOfContents, 5, 0);
  gEl->addWidget(edtTableOfContents, 5, 1);
  cbIndex = new QCheckBox(tr("Index from the help file's keywords"), gbElements);
  // Checked only until LoadSettings sets the stored or default value.
  cbIndex->setChecked(true);
  gEl->addWidget(cbIndex, 6, 0, 1, 2);
  gEl->setRowStretch(7, 1);

  // Enhancements: numbers, hints, page breaks.
  auto* gbEnh = new QGroupBox(tr("Enhancements"), central);
  auto* gEnh = new QGridLayout(gbEnh);
  cbTitleNumber = new QCheckBox(tr("Add title numbers"), gbEnh);
  cbHint = new QCheckBox(tr("Add hints after hyperlinks"), gbEnh);
  lblHintFormat = new QLabel(tr("Hint format:"), gbEnh);
  edtHintFormat = new QLineEdit(gbEnh);
  cbStartNewPage = new QComboBox(gbEnh);
  cbStartNewPage->addItems({tr("Continuous"), tr("For first-level topics"), tr("For every topic")});
  gEnh->addWidget(cbTitleNumber, 0, 0, 1, 2);
  gEnh->addWidget(cbHint, 1, 0, 1, 2);
  gEnh->addWidget(lblHintFormat, 2, 0);
  gEnh->addWidget(edtHintFormat, 2, 1);
  gEnh->addWidget(new QLabel(tr("Start new page:"), gbEnh), 3, 0);
  gEnh->addWidget(cbStartNewPage, 3, 1);
  cbFullRepeats = new QCheckBox(tr("Print pages the contents repeat in full"), gbEnh);
  gEnh->addWidget(cbFullRepeats, 4, 0, 1, 2);
  gEnh->setRowStretch(5, 1);

  // Pages the contents do not list.
  auto* gbToc = new QGroupBox(tr("Pages outside the contents"), central);
  auto* gToc = new QGridLayout(gbToc);
  rbDiscard = new QRadioButton(tr("Discard"), gbToc);
  rbIntergrate = new QRadioButton(tr("Integrate"), gbToc);
  // Both buttons share gbToc as parent, so Qt makes them exclusive and checking one clears the
  // other.
  rbIntergrate->setChecked(true);
  lblAddenda = new QLabel(tr("Heading:"), gbToc);
  edtAddenda = new QLineEdit(tr("Appendix"), gbToc);
  gToc->addWidget(rbDiscard, 0, 0);
  gToc->addWidget(rbIntergrate, 0, 1);
  gToc->addWidget(lblAddenda, 1, 0);
  gToc->addWidget(edtAddenda, 1, 1);
  gToc->setRowStretch(2, 1);

  // How a .pdf output opens (LibreOffice writes it).
  gbPdf = new QGroupBox(QStringLiteral("PDF"), central);
  auto* gPdf = new QGridLayout(gbPdf);
  cbPanes = new QComboBox(gbPdf);
  cbPanes->addItems({tr("Pages only"), tr("Bookmarks and pages"), tr("Thumbnails and pages")});
  cbMagnification = new QComboBox(gbPdf);
  cbMagnification->addItems(
      {tr("Default"), tr("Fit window"), tr("Fit width"), tr("Fit visible"), tr("Zoom (100%)")});
  cbPageLayout = new QComboBox(gbPdf);
  cbPageLayout->addItems({tr("Default"), tr("Single page"), tr("Continuous"), tr("Continuous facing")});
  gPdf->addWidget(new QLabel(tr("Panes:"), gbPdf), 0, 0);
  gPdf->addWidget(cbPanes, 0, 1);
  gPdf->addWidget(new QLabel(tr("Magnification:"), gbPdf), 0, 2);
  gPdf->addWidget(cbMagnification, 0, 3);
  gPdf->addWidget(new QLabel(tr("Page layout:"), gbPdf), 0, 4);
  gPdf->addWidget(cbPageLayout, 0, 5);
  gPdf->setColumnStretch(1, 1);
  gPdf->setColumnStretch(3, 1);
  gPdf->setColumnStretch(5, 1);

  btnConvert = new QPushButton(tr("Convert"), central);
  // As the default button, Enter anywhere in the form presses Convert.
  btnConvert->setDefault(true);
  btnConvert->setMinimumWidth(100);

  auto* groups = new QGridLayout;
  groups->addWidget(gbPage, 0, 0);
  groups->addWidget(gbElements, 0, 1);
  groups->addWidget(gbEnh, 1, 0);
  groups->addWidget(gbToc, 1, 1);
  groups->addWidget(gbPdf, 2, 0, 1, 2);
  groups->setColumnStretch(0, 1);
  groups->setColumnStretch(1, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btnConvert);

  auto* v = new QVBoxLayout(central);
  v->addLayout(top);
  v->addLayout(groups);
  v->addLayout(bottom);

  // Each edit and spin box that an enable rule can disable gets the button-face background.
  for (QWidget* w : std::initializer_list<QWidget*>{edtSourceFile, edtPDF, edtTitle, seHeight, seWidth, seTop,
                                                    seBottom, seLeft, seRight, seShowLevel,
                                                    edtTableOfContents, edtHintFormat, edtAddenda})
    UseFaceWhenDisabled(w);

  connect(Button7, &QPushButton::clicked, this, &TfrmMain::Button7Click);
  connect(Button1, &QPushButton::clicked, this, &TfrmMain::Button1Click);
  // textChanged also fires for setText from code, so Button7Click and dropEvent load the file
  // through here, as does every keystroke that names an existing file.
  connect(edtSourceFile, &QLineEdit::textChanged, this, &TfrmMain::edtSourceFileChange);
  // Only the user's choice runs these two, not a selection set by the program.
  connect(cbLanguage, &QComboBox::activated, this, &TfrmMain::cbLanguageChange);
  connect(cbPaperSize, &QComboBox::activated, this, &TfrmMain::cbPaperSizeChange);
  // toggled fires for setChecked as well, so LoadSettings's setChecked calls also update the
  // dependent controls.
  connect(cbTOC, &QCheckBox::toggled, this, &TfrmMain::cbTOCClick);
  connect(cbTitleNumber, &QCheckBox::toggled, this, &TfrmMain::cbTitleNumberClick);
  connect(rbDiscard, &QRadioButton::toggled, this, &TfrmMain::rbDiscardClick);
  connect(btnConvert, &QPushButton::clicked, this, &TfrmMain::btnConvertClick);
  // Everything Action1Update looks at, so its rules hold at every moment.
  connect(edtSourceFile, &QLineEdit::textChanged, this, &TfrmMain::Action1Update);
  connect(edtPDF, &QLineEdit::textChanged, this, &TfrmMain::Action1Update);
  connect(cbHint, &QCheckBox::toggled, this, &TfrmMain::Action1Update);
  // Connected after cbTitleNumberClick, so on a toggle it runs second and sees cbHint's new
  // enabled state.
  connect(cbTitleNumber, &QCheckBox::toggled, this, &TfrmMain::Action1Update);
}

void TfrmMain::BuildMenus() {
  // Each menu action is connected to the handler of the same name.
  QMenu* project = menuBar()->addMenu(tr("&Project"));
  Loaddefaultsetting1 = project->addAction(tr("Load the initial settings"));
  project->addSeparator();
  Exit1 = project->addAction(tr("E&xit"));
  QMenu* about = menuBar()->addMenu(tr("&About"));
  Help1 = about->addAction(tr("&Help"));
  about->addSeparator();
  About2 = about->addAction(tr("About"));
  connect(Loaddefaultsetting1, &QAction::triggered, this, &TfrmMain::Loaddefaultsetting1Click);
  connect(Exit1, &QAction::triggered, this, &TfrmMain::Exit1Click);
  connect(Help1, &QAction::triggered, this, &TfrmMain::Help1Click);
  connect(About2, &QAction::triggered, this, &TfrmMain::About2Click);
}

// ---- Handlers ---------------------------------------------------------------------------

void TfrmMain::Button7Click() {
  // Starts in openFolder_, the Documents folder at first and afterwards the folder of the last
  // file chosen. A cancel returns an empty name and changes nothing.
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), openFolder_, tr("Help files (*.chm)"));
  if (chosen.isEmpty()) return;
  // setText triggers edtSourceFileChange, which loads the file and proposes the title and output
  // name.
  edtSourceFile->setText(QDir::toNativeSeparators(chosen));
  openFolder_ = QFileInfo(chosen).absolutePath();
}

void TfrmMain::Button1Click() {
  const QString docx = tr("Word documents (*.docx)");
  const QString doc = tr("Word 97-2003 documents (*.doc)");
  QFileDialog dlg(this);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setNameFilters({docx, doc});
  dlg.setDefaultSuffix(QStringLiteral("docx"));
  dlg.setSizeGripEnabled(true);
  // A .doc name already in the edit preselects the .doc filter and suffix, so the extension is not
  // switched to .docx.
  const QString current = edtPDF->text().trimmed();
  if (!current.isEmpty()) {
    dlg.selectFile(current);
    if (QFileInfo(current).suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0) {
      dlg.selectNameFilter(doc);
      dlg.setDefaultSuffix(QStringLiteral("doc"));
    }
  }
  // The default suffix follows the chosen filter: typing "report" under the .doc filter saves
  // "report.doc". The lambda holds dlg by reference, which holds because dlg outlives exec and the
  // connection goes with it.
  connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString& f) {
    dlg.setDefaultSuffix(f == doc ? QStringLiteral("doc") : QStringLiteral("docx"));
  });
  // A cancel or an empty selection leaves the output edit unchanged.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  edtPDF->setText(QDir::toNativeSeparators(dlg.selectedFiles().first()));
}

void TfrmMain::edtSourceFileChange() {
  // Cleared first, so a file that fails to load leaves no stale CurrentChm for cbLanguageChange or
  // ChosenCodePage.
  CurrentChm.reset();
  const QString text = edtSourceFile->text();
  const String source = ToInternal(text);
  // A blank or missing path clears the proposed title and output name, which also disables Convert
  // through Action1Update.
  if (text.isEmpty() || !FileExists(source)) {
    edtTitle->clear();
    edtPDF->clear();
    return;
  }
  // Read from a private copy: the file may be in use by another program.
  const String copy = GetTempFile();
  bool copied = false;
  // GetTempFile may return an empty name, and the copy may fail; in either case the original file
  // is read directly.
  if (!copy.empty()) {
    std::error_code ec;
    std::filesystem::copy_file(ToNativePath(source), ToNativePath(copy),
                               std::filesystem::copy_options::overwrite_existing, ec);
    copied = !ec;
  }
  // The loaded object moves into CurrentChm only after LoadFromCHM returns, so an exception leaves
  // CurrentChm null.
  auto chm = std::make_unique<Tchm>();
  try {
    chm->LoadFromCHM(copied ? copy : source);
    CurrentChm = std::move(chm);
  } catch (const std::exception&) {
    // Not a help file (or not readable): no title to propose; Convert reports the reason.
  }
  // The temporary copy is removed whether or not loading succeeded; a removal error is ignored.
  if (!copy.empty()) {
    std::error_code ec;
    std::filesystem::remove(ToNativePath(copy), ec);
  }
  edtTitle->setText(CurrentChm ? QString::fromStdU16String(CurrentChm->Title) : QString());
  // The output name is the typed path with its extension replaced: "/tmp/guide.chm" becomes
  // "/tmp/guide.docx".
  edtPDF->setText(QString::fromStdU16String(
      std::filesystem::path(text.toStdU16String()).replace_extension(".docx").u16string()));
  // setCurrentIndex does not emit activated, so cbLanguageChange does not run and the title stays
  // as loaded.
  cbLanguage->setCurrentIndex(0);
}

void TfrmMain::cbLanguageChange(int index) {
  // Without a help file there is no title to decode; the choice stays and Convert uses it.
  if (!CurrentChm || index < 0) return;
  Tchm& c = *CurrentChm;
  // Row 0 is "[Automatic]" and restores the file's own rCodePage; row n uses table entry n-1. The
  // title is decoded again from the raw rTitle, replacing any title the user typed.
  c.CodePage = index == 0 ? c.rCodePage : LanguageTable().GetItem(index - 1).CodePage;
  c.Title = AnsiToWide(c.rTitle, c.CodePage);
  edtTitle->setText(QString::fromStdU16String(c.Title));
}

void TfrmMain::cbPaperSizeChange(int index) {
  // A custom size starts at 220 by 280 and can be edited; any named size shows 0 by 0 and is
  // locked. LoadSettings does not call this, so stored custom dimensions survive loading.
  const bool custom = index == kCustomPaperIndex;
  seWidth->setValue(custom ? 220 : 0);
  seHeight->setValue(custom ? 280 : 0);
  seWidth->setEnabled(custom);
  seHeight->setEnabled(custom);
}

void TfrmMain::cbTOCClick() {
  // The level count and caption matter only when a table of contents is made.
  const bool on = cbTOC->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{seShowLevel, lblShowLevel, edtTableOfContents, lblTableOfContents})
    w->setEnabled(on);
}

// Hints depend on title numbers, so the hint box is usable only while title numbers are on.
void TfrmMain::cbTitleNumberClick() { cbHint->setEnabled(cbTitleNumber->isChecked()); }

void TfrmMain::rbDiscardClick() {
  // The heading is used only when pages outside the contents are integrated.
  const bool on = !rbDiscard->isChecked();
  edtAddenda->setEnabled(on);
  lblAddenda->setEnabled(on);
}

void TfrmMain::Action1Update() {
  // The hint format is editable only when the hint box is both checked and enabled, that is, with
  // title numbers on as well.
  const bool hint = cbHint->isChecked() && cbHint->isEnabled();
  lblHintFormat->setEnabled(hint);
  edtHintFormat->setEnabled(hint);
  // Convert needs both paths to be non-blank after trimming; whether the files exist is not
  // checked here.
  btnConvert->setEnabled(!edtSourceFile->text().trimmed().isEmpty() && !edtPDF->text().trimmed().isEmpty());
}

// cbTitleNumberClick runs before Action1Update so the hint rule reads cbHint's current enabled
// state.
void TfrmMain::ApplyEnableRules() {
  cbTOCClick();
  cbTitleNumberClick();
  rbDiscardClick();
  Action1Update();
}

int TfrmMain::ChosenCodePage() const {
  // A loaded file's CodePage wins, and cbLanguageChange keeps it in step with the combo. Without a
  // file, row 0 gives 0 and row 3, for example, gives table entry 2's code page.
  if (CurrentChm) return CurrentChm->CodePage;
  const int index = cbLanguage->currentIndex();
  return index >= 1 ? LanguageTable().GetItem(index - 1).CodePage : 0;
}

void TfrmMain::FillJob(TOutputWord& job) const {
  // A relative output name such as "out.docx" becomes absolute against the process's working
  // directory.
  job.pdf = ToInternal(QFileInfo(edtPDF->text().trimmed()).absoluteFilePath());
  job.Title = Str(edtTitle->text());
  job.Codepage = ChosenCodePage();
  // The combo position maps to the number the job expects; a missing selection gives 0.
  job.PaperSize = PaperSizeNumber(cbPaperSize->currentIndex());
  job.Height = seHeight->value();
  job.Width = seWidth->value();
  job.Top = seTop->value();
  job.Bottom = seBottom->value();
  job.Left = seLeft->value();
  job.Right = seRight->value();
  job.Cover = cbCover->isChecked();
  job.Header = cbHeader->isChecked();
  job.Footer = cbFooter->isChecked();
  job.Toc = cbTOC->isChecked();
  job.ShowLevel = seShowLevel->value();
  job.TOCCaption = Str(edtTableOfContents->text());
  job.TitleNumber = cbTitleNumber->isChecked();
  job.AddHint = cbHint->isChecked();  // even when disabled: the job pairs it with TitleNumber
  job.HintFormat = Str(edtHintFormat->text());
  // Combo positions go to the job as they stand: 0 continuous, 1 first-level topics, 2 every
  // topic. The three PDF combos below are passed the same way.
  job.StartNewPage = cbStartNewPage->currentIndex();
  job.Discard = rbDiscard->isChecked();
  job.Addenda = Str(edtAddenda->text());
  job.IndexCaption = DefaultIndexCaption();  // no control of its own: the running language's
  job.Index = cbIndex->isChecked();
  job.FullRepeats = cbFullRepeats->isChecked();
  job.Panes = cbPanes->currentIndex();
  job.Magnification = cbMagnification->currentIndex();
  job.PageLayout = cbPageLayout->currentIndex();
}

void TfrmMain::btnConvertClick() {
  // The button may be pressed by its shortcut while the rule keeps it disabled.
  Action1Update();
  if (!btnConvert->isEnabled()) return;
  const QString output = edtPDF->text().trimmed();
  if (!IsWordInstalled(output)) {
    QMessageBox::critical(this, windowTitle(),
                          tr("LibreOffice has not been installed (Debian package libreoffice-writer-nogui), "
                             "so a .doc, .odt or .pdf document cannot be written. Unable to continue.\n"
                             "Choose a .docx name, or install LibreOffice."),
                          QMessageBox::Ok);
    return;
  }
  // The previous run's dialog is kept until now, so a signal receiver can still use it after the
  // run; the first run deletes null.
  delete Progress;
  Progress = new TfrmProgress(this);
  Progress->OpenDocuments = OpenDocuments;

  // The job reads from a private copy, while SourceChm keeps the original's absolute path.
  const String source = ToInternal(QFileInfo(edtSourceFile->text().trimmed()).absoluteFilePath());
  const String copy = GetTempFile();
  if (!copy.empty()) {
    std::error_code ec;
    std::filesystem::copy_file(ToNativePath(source), ToNativePath(copy),
                               std::filesystem::copy_options::overwrite_existing, ec);
  }

  // Stays false unless the job reports success below.
  lastDone_ = false;
  {
    // The job lives in this block, so it is destroyed before the settings are saved and the copy
    // is removed.
    TOutputWord job(*Progress);
    Progress->OutputWord = &job;
    // A source that could not be copied leaves the job the empty copy: it fails in its first
    // stage with the reader's message.
    job.chm = copy;
    job.SourceChm = source;
    FillJob(job);
    emit conversionStarted(Progress);
    // exec runs a nested event loop on the GUI thread, which serves the job's blocking calls
    // through RunOn while the dialog is open.
    Progress->exec();
    // The dialog closes only after the job has ended; should anything else close it, stop the
    // job and keep serving its calls until it has.
    if (!Progress->JobEnded()) {
      job.RequestStop();
      QEventLoop loop;
      connect(Progress, &TfrmProgress::jobEnded, &loop, &QEventLoop::quit);
      if (!Progress->JobEnded()) loop.exec();
    }
    // Reached only once the job has signalled its end, so Wait does not stall the GUI thread while
    // the job still needs it.
    job.Wait();
    lastDone_ = job.Done();
    // Cleared before the job is destroyed, so the dialog keeps no pointer to it.
    Progress->OutputWord = nullptr;
  }
  // The settings are saved after every attempt, failed or stopped ones included.
  SaveSettings();
  if (!copy.empty()) {
    std::error_code ec;
    std::filesystem::remove(ToNativePath(copy), ec);
  }
}

void TfrmMain::Loaddefaultsetting1Click() {
  // The defaults are written to the key and then read back, so both the key and the controls show
  // them.
  WriteDefaultSettings();
  LoadSettings();
}

QString FindHelpFile() {
  // Looks beside the executable first, then in ../share/quillmere/ relative to it. The first
  // regular file found wins, and cleanPath removes the "..". Returns empty when neither exists.
  const QDir bin(QCoreApplication::applicationDirPath());
  for (const QString& p :
       {bin.filePath(HelpFileName), bin.filePath(QStringLiteral("../share/quillmere/") + HelpFileName)})
    if (QFileInfo(p).isFile()) return QDir::cleanPath(p);
  return {};
}

QString HelpViewerFor(const QString& desktopDefault) {
  // The desktop's choice, unless it is this program (which offers itself for .chm files to
  // convert them, not to read them).
  if (!desktopDefault.isEmpty() && !desktopDefault.startsWith(QLatin1String("quillmere")))
    return QStringLiteral("xdg-open");
  // With no usable desktop default, takes the first of xchm and kchmviewer found on the PATH, or
  // returns empty when there is neither. A default of "xchm.desktop" gives xdg-open, while one
  // starting with "quillmere" falls through to this search.
  for (const char* viewer : {"xchm", "kchmviewer"})
    if (!QStandardPaths::findExecutable(QLatin1String(viewer)).isEmpty()) return QLatin1String(viewer);
  return {};
}

void TfrmMain::Help1Click() {
  // Checked again at click time, in case the file was removed after start-up.
  if (HelpFile.isEmpty() || !QFileInfo(HelpFile).isFile()) {
    QMessageBox::information(this, windowTitle(),
                             tr("The help file %1 is not installed with the program.").arg(HelpFileName),
                             QMessageBox::Ok);
    return;
  }
  QString desktopDefault;
  QProcess query;
  query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                           QStringLiteral("application/vnd.ms-htmlhelp")});
  // A query that fails or takes longer than 3 seconds leaves desktopDefault empty, and
  // HelpViewerFor then searches for a viewer itself.
  if (query.waitForFinished(3000))
    desktopDefault = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
  const QString viewer = HelpViewerFor(desktopDefault);
  // startDetached returns false when the viewer cannot be launched, which gives the same message
  // as having no viewer.
  if (viewer.isEmpty() || !QProcess::startDetached(viewer, {HelpFile}))
    QMessageBox::information(this, windowTitle(),
                             tr("No program to read help files is installed. Install the package xchm "
                                "(sudo apt install xchm) and choose Help again.\nThe help file is %1.")
                                 .arg(QDir::toNativeSeparators(HelpFile)),
                             QMessageBox::Ok);
}

QString DroppedHelpFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  // Takes the first URL that is a local .chm regular file. Non-local URLs give an empty path and
  // are skipped.
  for (const QUrl& url : data->urls()) {
    const QString path = url.toLocalFile();
    if (!path.isEmpty() && QFileInfo(path).suffix().compare(QLatin1String("chm"), Qt::CaseInsensitive) == 0 &&
        QFileInfo(path).isFile())
      return path;
  }
  return {};
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* e) {
  // Accepted only when a drop would succeed, so other drags show the refusal cursor.
  if (!DroppedHelpFile(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* e) {
  const QString path = DroppedHelpFile(e->mimeData());
  if (path.isEmpty()) return;
  // setText triggers edtSourceFileChange, as with Button7Click.
  edtSourceFile->setText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  e->acceptProposedAction();
}

void TfrmMain::About2Click() {
  TfrmAbout about(this);
  about.exec();
}

void TfrmMain::Exit1Click() { close(); }

// ---- Settings ---------------------------------------------------------------------------

void TfrmMain::SetControl(const QString& name, const QVariant& value) {
  // Unknown names are ignored. An out-of-range combo index sets -1, no selection, which
  // PaperSizeNumber turns into 0; spin boxes clamp out-of-range values.
  const auto setIndex = [](QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); };
  if (name == QLatin1String("PaperSize"))
    setIndex(cbPaperSize, value.toInt());
  else if (name == QLatin1String("Height"))
    seHeight->setValue(value.toInt());
  else if (name == QLatin1String("Width"))
    seWidth->setValue(value.toInt());
  else if (name == QLatin1String("Top"))
    seTop->setValue(value.toInt());
  else if (name == QLatin1String("Bottom"))
    seBottom->setValue(value.toInt());
  else if (name == QLatin1String("Left"))
    seLeft->setValue(value.toInt());
  else if (name == QLatin1String("Right"))
    seRight->setValue(value.toInt());
  else if (name == QLatin1String("Cover"))
    cbCover->setChecked(value.toBool());
  else if (name == QLatin1String("Header"))
    cbHeader->setChecked(value.toBool());
  else if (name == QLatin1String("Footer"))
    cbFooter->setChecked(value.toBool());
  else if (name == QLatin1String("Toc"))
    cbTOC->setChecked(value.toBool());
  else if (name == QLatin1String("ShowLevel"))
    seShowLevel->setValue(value.toInt());
  else if (name == QLatin1String("TOCCaption"))
    edtTableOfContents->setText(value.toString());
  else if (name == QLatin1String("Panes"))
    setIndex(cbPanes, value.toInt());
  else if (name == QLatin1String("Magnification"))
    setIndex(cbMagnification, value.toInt());
  else if (name == QLatin1String("PageLayout"))
    setIndex(cbPageLayout, value.toInt());
  else if (name == QLatin1String("TitleNumber"))
    cbTitleNumber->setChecked(value.toBool());
  else if (name == QLatin1String("AddHint"))
    cbHint->setChecked(value.toBool());
  else if (name == QLatin1String("HintFormat"))
    edtHintFormat->setText(value.toString());
  else if (name == QLatin1String("StartNewPage"))
    setIndex(cbStartNewPage, value.toInt());
  else if (name == QLatin1String("Discard")) {
    // Both are set because an exclusive radio button cannot be unchecked directly: false is
    // applied by checking rbIntergrate.
    rbDiscard->setChecked(value.toBool());
    rbIntergrate->setChecked(!value.toBool());
  } else if (name == QLatin1String("Addenda"))
    edtAddenda->setText(value.toString());
  else if (name == QLatin1String("Index"))
    cbIndex->setChecked(value.toBool());
  else if (name == QLatin1String("FullRepeats"))
    cbFullRepeats->setChecked(value.toBool());
}

QVariant TfrmMain::ControlValue(const QString& name) const {
  // The inverse of SetControl, name for name. An unknown name gives an invalid QVariant, which the
  // writers read as 0, false or empty text.
  if (name == QLatin1String("PaperSize")) return cbPaperSize->currentIndex();
  if (name == QLatin1String("Height")) return seHeight->value();
  if (name == QLatin1String("Width")) return seWidth->value();
  if (name == QLatin1String("Top")) return seTop->value();
  if (name == QLatin1String("Bottom")) return seBottom->value();
  if (name == QLatin1String("Left")) return seLeft->value();
  if (name == QLatin1String("Right")) return seRight->value();
  if (name == QLatin1String("Cover")) return cbCover->isChecked();
  if (name == QLatin1String("Header")) return cbHeader->isChecked();
  if (name == QLatin1String("Footer")) return cbFooter->isChecked();
  if (name == QLatin1String("Toc")) return cbTOC->isChecked();
  if (name == QLatin1String("ShowLevel")) return seShowLevel->value();
  if (name == QLatin1String("TOCCaption")) return edtTableOfContents->text();
  if (name == QLatin1String("Panes")) return cbPanes->currentIndex();
  if (name == QLatin1String("Magnification")) return cbMagnification->currentIndex();
  if (name == QLatin1String("PageLayout")) return cbPageLayout->currentIndex();
  if (name == QLatin1String("TitleNumber")) return cbTitleNumber->isChecked();
  if (name == QLatin1String("AddHint")) return cbHint->isChecked();
  if (name == QLatin1String("HintFormat")) return edtHintFormat->text();
  if (name == QLatin1String("StartNewPage")) return cbStartNewPage->currentIndex();
  if (name == QLatin1String("Discard")) return rbDiscard->isChecked();
  if (name == QLatin1String("Addenda")) return edtAddenda->text();
  if (name == QLatin1String("Index")) return cbIndex->isChecked();
  if (name == QLatin1String("FullRepeats")) return cbFullRepeats->isChecked();
  return {};
}

void TfrmMain::WriteDefaultSettings() {
  // Opens a fresh key for this call and writes each default with the writer for its kind.
  auto key = opener_();
  for (const SettingDefault& d : DefaultSettings()) {
    const QString name = QLatin1String(d.name);
    switch (d.kind) {
      case SettingKind::Integer:
        WriteInteger(*key, name, d.value.toInt());
        break;
      case SettingKind::Boolean:
        WriteBool(*key, name, d.value.toBool());
        break;
      case SettingKind::Text:
        WriteString(*key, name, d.value.toString());
        break;
    }
  }
}

namespace {
// Settings that TryLoadSettings reads leniently: both are booleans, and their absence does not
// count as a failed read.
const char* const kAddedLater[] = {"Index", "FullRepeats"};
}  // namespace

bool TfrmMain::TryLoadSettings() {
  // PaperSize comes before Width and Height. setCurrentIndex does not emit activated, so
  // cbPaperSizeChange cannot overwrite the stored dimensions.
  static const char* const kOrder[] = {
      "PaperSize",    "Height",     "Width",         "Top",        "Bottom",      "Left",
      "Right",        "Cover",      "Header",        "Footer",     "Toc",         "ShowLevel",
      "StartNewPage", "Panes",      "Magnification", "PageLayout", "TitleNumber", "TOCCaption",
      "AddHint",      "HintFormat", "Discard",       "Addenda"};
  auto key = opener_();
  for (const char* n : kOrder) {
    const QString name = QLatin1String(n);
    QVariant v;
    switch (FindSetting(name).kind) {
      case SettingKind::Integer:
        // The first missing or unreadable value returns false, and controls set before it keep the
        // values already read.
        if (auto x = ReadInteger(*key, name))
          v = *x;
        else
          return false;
        break;
      case SettingKind::Boolean:
        if (auto x = ReadBool(*key, name))
          v = *x;
        else
          return false;
        break;
      case SettingKind::Text:
        if (auto x = ReadString(*key, name))
          v = *x;
        else
          return false;
        break;
    }
    SetControl(name, v);
  }
  // Settings added later: a key written before they existed lacks them and keeps the rest.
  for (const char* n : kAddedLater) {
    const QString name = QLatin1String(n);
    const auto x = ReadBool(*key, name);
    // A value missing from an older key falls back to its default without failing the whole load.
    SetControl(name, x ? QVariant(*x) : FindSetting(name).value);
  }
  return true;
}

void TfrmMain::LoadSettings() {
  // A failed read writes the defaults and reads again. Should the second read fail too (a key
  // that cannot be written), the defaults are shown without going round again.
  if (!TryLoadSettings()) {
    // A second failure means the key cannot be written, so the defaults are put into the controls
    // directly.
    WriteDefaultSettings();
    if (!TryLoadSettings())
      for (const SettingDefault& d : DefaultSettings()) SetControl(QLatin1String(d.name), d.value);
  }
  // Enables width and height from the loaded paper index without changing their values, as
  // cbPaperSizeChange would.
  const bool custom = cbPaperSize->currentIndex() == kCustomPaperIndex;
  seWidth->setEnabled(custom);
  seHeight->setEnabled(custom);
  ApplyEnableRules();
}

void TfrmMain::SaveSettings() {
  // Includes Index and FullRepeats, so a key saved here always satisfies the strict part of
  // TryLoadSettings.
  static const char* const kOrder[] = {
      "PaperSize",  "Height",       "Width",         "Top",        "Bottom",      "Left",
      "Right",      "Cover",        "Header",        "Footer",     "Toc",         "ShowLevel",
      "TOCCaption", "Panes",        "Magnification", "PageLayout", "TitleNumber", "AddHint",
      "HintFormat", "StartNewPage", "Discard",       "Addenda",    "Index",       "FullRepeats"};
  auto key = opener_();
  for (const char* n : kOrder) {
    const QString name = QLatin1String(n);
    const QVariant v = ControlValue(name);
    // The setting's kind decides the writer; ControlValue's QVariant is converted to match it.
    switch (FindSetting(name).kind) {
      case SettingKind::Integer:
        WriteInteger(*key, name, v.toInt());
        break;
      case SettingKind::Boolean:
        WriteBool(*key, name, v.toBool());
        break;
      case SettingKind::Text:
        WriteString(*key, name, v.toString());
        break;
    }
  }
}

// ---- About box --------------------------------------------------------------------------

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  // Name and version are HTML-escaped because the label shows rich text.
  setWindowTitle(tr("About"));
  auto* v = new QVBoxLayout(this);
  auto* name = new QLabel(
      QStringLiteral("<b>%1</b> %2").arg(AppTitle.toHtmlEscaped(), AppVersion.toHtmlEscaped()), this);
  auto* notice = new QLabel(tr(AppNotice), this);
  notice->setWordWrap(true);
  // Each link is escaped, shown as rich text and opened by the desktop's handler when clicked.
  const auto link = [this](const QString& url, const QString& shown) {
    auto* l = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), shown.toHtmlEscaped()), this);
    l->setTextFormat(Qt::RichText);
    l->setOpenExternalLinks(true);  // through the desktop's handler for the link
    return l;
  };
  QString support = AppSupport;
  // Only the shown text loses a leading "mailto:" (seven characters); the link target keeps it.
  if (support.startsWith(QLatin1String("mailto:"))) support = support.mid(7);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  v->addWidget(name);
  v->addWidget(notice);
  v->addWidget(link(AppHomePage, AppHomePage));
  v->addWidget(link(AppSupport, support));
  v->addWidget(buttons);
  setMinimumWidth(380);
  // The dialog is fixed at its natural size, at least 380 pixels wide.
  setFixedSize(sizeHint().expandedTo(minimumSize()));
}

}  // namespace qm::app
