// The main window's rules: paper sizes, what enables what, the help file and its language,
// and how the controls fill a conversion job.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ChmTo/ChmTo.h"
#include "HTMLProcess/HTMLProcess.h"
#include "LanguageProcess/LanguageProcess.h"
#include "app/MainWindow.h"
#include "app/basicinfo.h"
#include "platform/Files.h"

using namespace qm::app;
using qm::apptest::QPath;
using qm::apptest::SettingsFolder;

namespace {

// Sets the index and then emits activated by hand, because setCurrentIndex emits only
// currentIndexChanged; activated is the signal Qt sends for a user's pick, so emitting it makes
// the window handle the change as if a user had chosen the item.
void ChoosePaper(TfrmMain& w, int index) {
  w.cbPaperSize->setCurrentIndex(index);
  emit w.cbPaperSize->activated(index);
}

// The same two steps for the language list. Index 0 is "[Automatic]", so the language table's
// entry i sits at list index i + 1.
void ChooseLanguage(TfrmMain& w, int index) {
  w.cbLanguage->setCurrentIndex(index);
  emit w.cbLanguage->activated(index);
}

// Loads the fixture apart from the window, so the tests can compare the window's title and code
// page with what the loader itself reads from the same file.
std::unique_ptr<qm::Tchm> Loaded(const std::filesystem::path& chm) {
  auto t = std::make_unique<qm::Tchm>();
  t->LoadFromCHM(qm::FromNativePath(chm));
  return t;
}

// The background an edit paints with in its current state.
QColor Background(const QWidget* w) {
  // Takes the colour group from the widget's own enabled state, so the returned colour is the one
  // the edit paints with now, not always the active one.
  return w->palette().color(w->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base);
}

}  // namespace

// The title is AppTitle, a space and AppVersion. The second check stops an empty version from
// passing as a title that only ends in a space.
TEST(MainWindow, CaptionIsTitleAndVersion) {
  SettingsFolder s;
  TfrmMain w;
  EXPECT_EQ(w.windowTitle(), AppTitle + " " + AppVersion);
  EXPECT_FALSE(AppVersion.isEmpty());
}

TEST(MainWindow, PaperIndexGivesTheWordNumberAndOnlyCustomTakesASize) {
  SettingsFolder s;
  TfrmMain w;
  qm::apptest::NullHost host;
  const struct {
    const char* item;
    int word;
  } papers[] = {{"信件", 2}, {"小报", 23}, {"法律", 4}, {"A3", 6}, {"A4", 7}, {"B5", 11}, {"自定义大小...", 41}};
  // Keeps the table and the list the same length, so papers[i] can never be read past its end.
  ASSERT_EQ(w.cbPaperSize->count(), int(std::size(papers)));
  for (int i = 0; i < w.cbPaperSize->count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.cbPaperSize->itemText(i), QString::fromUtf8(papers[i].item));
    ChoosePaper(w, i);
    qm::TOutputWord job(host);
    w.FillJob(job);
    EXPECT_EQ(job.PaperSize, papers[i].word);
    // Only the item paired with 41 counts as custom. For example, index 6 gives 41, both boxes
    // enabled and 220 by 280 in a fresh settings folder, while index 4 gives 7 and 0 by 0.
    const bool custom = papers[i].word == 41;
    EXPECT_EQ(w.seWidth->isEnabled(), custom);
    EXPECT_EQ(w.seHeight->isEnabled(), custom);
    EXPECT_EQ(job.Width, custom ? 220 : 0);
    EXPECT_EQ(job.Height, custom ? 280 : 0);
  }
  // A size typed for custom paper reaches the job; leaving custom clears it.
  w.seWidth->setValue(123);
  {
    qm::TOutputWord job(host);
    w.FillJob(job);
    EXPECT_EQ(job.Width, 123);
  }
  // Choosing A4 zeroes both boxes and disables them, so the 123 typed above does not last past
  // leaving custom paper.
  ChoosePaper(w, 4);
  EXPECT_EQ(w.seWidth->value(), 0);
  EXPECT_EQ(w.seHeight->value(), 0);
  EXPECT_FALSE(w.seWidth->isEnabled());
}

TEST(MainWindow, ControlsFillTheJob) {
  SettingsFolder s;
  TfrmMain w;
  w.edtPDF->setText(QStringLiteral("/tmp/some folder/out.docx"));
  w.edtTitle->setText(QStringLiteral("标题 Title"));
  w.seTop->setValue(11);
  w.seBottom->setValue(12);
  w.seLeft->setValue(13);
  w.seRight->setValue(14);
  // One click turns Cover and Header off, so a first run has them on; Footer and Toc keep their
  // defaults, which the job shows as on.
  w.cbCover->click();
  w.cbHeader->click();
  w.seShowLevel->setValue(7);
  w.edtTableOfContents->setText(QStringLiteral("Contents"));
  // Unchecking title numbers disables the hint box without unchecking it. The job takes the check
  // state, so AddHint stays true below.
  w.cbTitleNumber->click();  // hints are disabled but stay checked
  w.edtHintFormat->setText(QStringLiteral("see [Title No.]"));
  w.cbStartNewPage->setCurrentIndex(2);
  w.rbDiscard->click();
  w.edtAddenda->setText(QStringLiteral("Extra"));
  qm::apptest::NullHost host;
  qm::TOutputWord job(host);
  w.FillJob(job);
  // Forward slashes in the output path reach the job as backslashes.
  EXPECT_EQ(job.pdf, u"\\tmp\\some folder\\out.docx");
  EXPECT_EQ(job.Title, u"标题 Title");
  EXPECT_EQ(job.Top, 11);
  EXPECT_EQ(job.Bottom, 12);
  EXPECT_EQ(job.Left, 13);
  EXPECT_EQ(job.Right, 14);
  EXPECT_FALSE(job.Cover);
  EXPECT_FALSE(job.Header);
  EXPECT_TRUE(job.Footer);
  EXPECT_TRUE(job.Toc);
  EXPECT_EQ(job.ShowLevel, 7);
  EXPECT_EQ(job.TOCCaption, u"Contents");
  EXPECT_FALSE(job.TitleNumber);
  EXPECT_FALSE(w.cbHint->isEnabled());
  EXPECT_TRUE(job.AddHint);
  EXPECT_EQ(job.HintFormat, u"see [Title No.]");
  // StartNewPage is the list index itself, here 2.
  EXPECT_EQ(job.StartNewPage, 2);
  EXPECT_TRUE(job.Discard);
  EXPECT_EQ(job.Addenda, u"Extra");
}

TEST(MainWindow, EnableRules) {
  SettingsFolder s;
  TfrmMain w;
  struct Rule {
    const char* what;
    QAbstractButton* on;   // clicked to turn the option on
    QAbstractButton* off;  // clicked to turn it off (the same check box, or the other radio button)
    std::vector<QWidget*> follow;  // enabled exactly when the option is on
  };
  const Rule rules[] = {
      {"table of contents", w.cbTOC, w.cbTOC, {w.seShowLevel, w.lblShowLevel, w.edtTableOfContents, w.lblTableOfContents}},
      {"title numbers", w.cbTitleNumber, w.cbTitleNumber, {w.cbHint, w.edtHintFormat, w.lblHintFormat}},
      {"hints", w.cbHint, w.cbHint, {w.edtHintFormat, w.lblHintFormat}},
      {"integrate", w.rbIntergrate, w.rbDiscard, {w.edtAddenda, w.lblAddenda}},
  };
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.what);
    // Each rule starts on, is clicked off and then on again. The order of the table matters:
    // "title numbers" ends on, which enables cbHint again before "hints" clicks it, and click()
    // does nothing on a disabled button.
    ASSERT_TRUE(r.on->isChecked());  // the defaults have every option of the table on
    for (bool on : {false, true}) {
      (on ? r.on : r.off)->click();
      ASSERT_EQ(r.on->isChecked(), on);
      for (QWidget* f : r.follow) EXPECT_EQ(f->isEnabled(), on) << f->metaObject()->className();
    }
  }
  // The hint format needs the hint both checked and enabled.
  w.cbHint->setChecked(true);
  // setChecked still sends the toggled signal, so the hint format follows both boxes: checked hint
  // but no title numbers leaves it disabled.
  w.cbTitleNumber->setChecked(false);
  EXPECT_FALSE(w.edtHintFormat->isEnabled());
  w.cbTitleNumber->setChecked(true);
  EXPECT_TRUE(w.edtHintFormat->isEnabled());

  // A disabled edit shows the button face, an enabled one the window colour.
  w.rbDiscard->click();
  // A disabled edit paints with the window's Button colour and an enabled one with Base. With the
  // default A4 paper, seWidth is disabled and seTop enabled, so their backgrounds must differ.
  EXPECT_EQ(Background(w.edtAddenda), w.palette().color(QPalette::Active, QPalette::Button));
  w.rbIntergrate->click();
  EXPECT_EQ(Background(w.edtAddenda), w.palette().color(QPalette::Active, QPalette::Base));
  EXPECT_NE(Background(w.seWidth), Background(w.seTop));
}

TEST(MainWindow, ConvertNeedsASourceAndAnOutputThatAreNotBlank) {
  SettingsFolder s;
  TfrmMain w;
  const struct {
    const char* source;
    const char* output;
    bool enabled;
  } cases[] = {{"", "", false}, {"a.chm", "", false}, {"", "a.docx", false}, {"a.chm", "   ", false},
               {" \t", "a.docx", false}, {"a.chm", "a.docx", true}};
  for (const auto& c : cases) {
    w.edtSourceFile->setText(QString::fromUtf8(c.source));
    w.edtPDF->setText(QString::fromUtf8(c.output));
    EXPECT_EQ(w.btnConvert->isEnabled(), c.enabled) << "'" << c.source << "' '" << c.output << "'";
  }
}

TEST(MainWindow, ChoosingAHelpFileProposesItsTitleAndAnOutput) {
  SettingsFolder s;
  TfrmMain w;
  const auto chm = qm::test::FixtureChm("load-chinese");
  const auto loaded = Loaded(chm);
  const qm::Tchm& expect = *loaded;
  ASSERT_FALSE(expect.Title.empty());
  // A language is chosen before the file is named, to show that loading a file sets the list back
  // to Automatic (index 0) and the code page to the file's own.
  ChooseLanguage(w, 3);
  w.edtSourceFile->setText(QPath(chm));
  ASSERT_NE(w.CurrentChm, nullptr);
  EXPECT_EQ(w.edtTitle->text().toStdU16String(), expect.Title);
  EXPECT_EQ(w.edtPDF->text(), QPath(std::filesystem::path(chm).replace_extension(".docx")));
  EXPECT_EQ(w.cbLanguage->currentIndex(), 0);
  EXPECT_EQ(w.ChosenCodePage(), expect.rCodePage);

  // Every change that names the file again proposes the output again.
  w.edtPDF->setText(QStringLiteral("/elsewhere/mine.docx"));
  // The added "x" names a file that does not exist. The loaded help file, the title and the output
  // are all cleared, including the output typed by hand.
  w.edtSourceFile->setText(QPath(chm) + "x");
  EXPECT_EQ(w.CurrentChm, nullptr);
  EXPECT_TRUE(w.edtTitle->text().isEmpty());
  EXPECT_TRUE(w.edtPDF->text().isEmpty());
  w.edtSourceFile->setText(QPath(chm));
  EXPECT_EQ(w.edtPDF->text(), QPath(std::filesystem::path(chm).replace_extension(".docx")));

  // A file that is not a help file: an output is proposed, but no title.
  qm::test::TempDir t;
  // The name ends in .chm but the content is not a help file, so the output is still proposed from
  // the name while the title stays empty.
  qm::test::WriteFile(t.path() / "notes.chm", "plain text, not a help file");
  w.edtSourceFile->setText(QPath(t.path() / "notes.chm"));
  EXPECT_TRUE(w.edtTitle->text().isEmpty());
  EXPECT_EQ(w.edtPDF->text(), QPath(t.path() / "notes.docx"));
}

TEST(MainWindow, ALanguageReDecodesTheTitleAndAutomaticRestoresTheFilesOwn) {
  SettingsFolder s;
  TfrmMain w;
  const auto chm = qm::test::FixtureChm("load-chinese");
  const auto loaded = Loaded(chm);
  const qm::Tchm& expect = *loaded;
  w.edtSourceFile->setText(QPath(chm));
  const qm::TLanguages& langs = qm::LanguageTable();
  int western = -1;
  // Finds the first language with code page 1252. The list index is that position + 1 because of
  // the Automatic entry at 0.
  for (int i = 0; i < langs.GetCount() && western < 0; ++i)
    if (langs.GetItem(i).CodePage == 1252) western = i;
  ASSERT_GE(western, 0);
  // If the file already used 1252, decoding again would give the same title and the inequality
  // check below would prove nothing.
  ASSERT_NE(expect.rCodePage, 1252);

  ChooseLanguage(w, western + 1);
  // The title is decoded again from the file's raw bytes (rTitle) with the chosen code page, and
  // that code page also goes into the job.
  EXPECT_EQ(w.edtTitle->text().toStdU16String(), qm::AnsiToWide(expect.rTitle, 1252));
  EXPECT_NE(w.edtTitle->text().toStdU16String(), expect.Title);
  EXPECT_EQ(w.ChosenCodePage(), 1252);
  qm::apptest::NullHost host;
  {
    qm::TOutputWord job(host);
    w.FillJob(job);
    EXPECT_EQ(job.Codepage, 1252);
  }

  ChooseLanguage(w, 0);
  EXPECT_EQ(w.edtTitle->text().toStdU16String(), expect.Title);
  EXPECT_EQ(w.ChosenCodePage(), expect.rCodePage);

  // Without a help file the choice stays and its code page is what a conversion gets.
  w.edtSourceFile->clear();
  // With no help file the title stays empty, but the chosen code page is still what ChosenCodePage
  // returns.
  ChooseLanguage(w, western + 1);
  EXPECT_TRUE(w.edtTitle->text().isEmpty());
  EXPECT_EQ(w.ChosenCodePage(), 1252);
}
