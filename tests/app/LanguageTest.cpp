// The window in English and in Chinese: every caption in the chosen language, nothing cut off
// at the window's own size, the default texts of a first run; and the desktop's ways in: a help
// file dropped on the window, the Help menu's viewer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QUrl>
#include <chrono>
#include <thread>

#include "AppTestSupport.h"
#include "app/MainWindow.h"
#include "app/Progress.h"

using namespace qm::app;
using qm::apptest::Language;
using qm::apptest::QPath;
using qm::apptest::SettingsFolder;
namespace fs = std::filesystem;

namespace {

struct Caption {
  QString where;
  QString text;
};

// Every text the window shows or can show: captions, group titles, list items, menus.
// The language list's names after "[Automatic]" are the language table's data, not captions.
std::vector<Caption> Captions(const TfrmMain& w) {
  std::vector<Caption> out{{QStringLiteral("window title"), w.windowTitle()}};
  const auto add = [&](const QObject* o, const QString& text) {
    if (!text.isEmpty())
      out.push_back(
          {o->objectName().isEmpty() ? QLatin1String(o->metaObject()->className()) : o->objectName(), text});
  };
  for (const QLabel* l : w.findChildren<QLabel*>()) add(l, l->text());
  for (const QAbstractButton* b : w.findChildren<QAbstractButton*>()) add(b, b->text());
  for (const QGroupBox* g : w.findChildren<QGroupBox*>()) add(g, g->title());
  for (const QMenu* m : w.findChildren<QMenu*>()) add(m, m->title());
  for (const QAction* a : w.findChildren<QAction*>()) add(a, a->text());
  for (const QComboBox* c : w.findChildren<QComboBox*>())
    for (int i = 0; i < (c == w.cbLanguage ? 1 : c->count()); ++i) add(c, c->itemText(i));
  return out;
}

bool HasChinese(const QString& s) {
  static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
  return cjk.match(s).hasMatch();
}

// English words left in a Chinese text, names of products and formats aside.
QString EnglishWords(QString s) {
  static const QRegularExpression names(QStringLiteral("\\b(Korvane|Quillmere|CHM|Word|TOC|PDF|mm)\\b"));
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
  s.remove(names);
  const auto m = word.match(s);
  return m.hasMatch() ? m.captured() : QString();
}

// A widget that shows a text gets at least the size it asks for (a push button: room for its
// text; their own hint asks for a width of 80 even for "..").
void ExpectNothingClipped(const QWidget& root, const std::vector<const QWidget*>& exempt, int atLeast) {
  int checked = 0;
  for (const QWidget* w : root.findChildren<QWidget*>()) {
    if (!w->isVisible() || std::find(exempt.begin(), exempt.end(), w) != exempt.end()) continue;
    if (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractButton*>(w) &&
        !qobject_cast<const QComboBox*>(w) && !qobject_cast<const QGroupBox*>(w) &&
        !qobject_cast<const QSpinBox*>(w))
      continue;
    ++checked;
    const QSize hint = w->sizeHint();
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
    if (auto* c = qobject_cast<const QComboBox*>(w)) text = c->currentText();
    const int wanted =
        qobject_cast<const QPushButton*>(w) ? w->fontMetrics().horizontalAdvance(text) + 8 : hint.width();
    EXPECT_GE(w->width(), wanted) << w->metaObject()->className() << " \"" << text.toStdString() << "\"";
    EXPECT_GE(w->height(), hint.height())
        << w->metaObject()->className() << " \"" << text.toStdString() << "\"";
  }
  EXPECT_GE(checked, atLeast);
}

void Show(QWidget& w) {
  w.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

TEST(Languages, EveryCaptionIsInTheChosenLanguageAndNothingIsCutOff) {
  for (const std::string lang : {"en", "zh"}) {
    SCOPED_TRACE(lang);
    SettingsFolder s;
    Language language(lang);
    TfrmMain w;
    Show(w);
    const std::vector<Caption> captions = Captions(w);
    ASSERT_GT(captions.size(), 60u);
    for (const Caption& c : captions) {
      if (lang == "en")
        EXPECT_FALSE(HasChinese(c.text)) << c.where.toStdString() << ": " << c.text.toStdString();
      else
        EXPECT_EQ(EnglishWords(c.text), QString()) << c.where.toStdString() << ": " << c.text.toStdString();
    }
    ExpectNothingClipped(w, {}, 40);

    // Qt's own texts (standard buttons, file dialogs) follow from Qt's catalogue.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Cancel})
      EXPECT_EQ(HasChinese(box.button(b)->text()), lang == "zh") << box.button(b)->text().toStdString();

    // The progress window: Cancel in the same language, the red line says where the document
    // goes and fits the fixed width, however long the path.
    for (const QString& path : {QStringLiteral("/home/user/out.docx"),
                                QStringLiteral("/home/user/") + QString(40, QLatin1Char('x')) +
                                    QStringLiteral("/a very long name of a document.docx")}) {
      TfrmProgress p(&w);
      p.ShowOutput(path);
      Show(p);
      EXPECT_EQ(p.btnCancel->text(), lang == "en" ? QStringLiteral("Cancel") : QStringLiteral("取消"));
      EXPECT_EQ(p.windowTitle(), w.windowTitle());
      const QString line = p.Label1->text();
      EXPECT_TRUE(line.contains(lang == "en" ? QStringLiteral("written to") : QStringLiteral("正在写入文档")))
          << line.toStdString();
      EXPECT_LE(p.Label1->fontMetrics().horizontalAdvance(line), p.Label1->contentsRect().width())
          << line.toStdString();
      EXPECT_TRUE(line.contains(QStringLiteral("out.docx")) || line.contains(QStringLiteral("document.docx")))
          << line.toStdString();
      ExpectNothingClipped(p, {p.lbInfo, p.Label1}, 1);
      p.hide();
    }
  }
}

TEST(Languages, DefaultTextsComeFromTheFirstRunsLanguageAndStayWhenItChanges) {
  const struct {
    const char* lang;
    const char* toc;
    const char* hint;
  } cases[] = {{"en", "Contents", "see [Title No.]"}, {"zh", "目录", "查看 [标题编号]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    SettingsFolder s;
    const char* other = std::string(c.lang) == "en" ? "zh" : "en";
    {
      Language first(c.lang);
      TfrmMain w;
      EXPECT_EQ(w.edtTableOfContents->text(), QString::fromUtf8(c.toc));
      EXPECT_EQ(w.edtHintFormat->text(), QString::fromUtf8(c.hint));
      EXPECT_EQ(w.edtAddenda->text(), QStringLiteral("Addenda"));
      EXPECT_EQ(s.Stored(QStringLiteral("TOCCaption")).toString(), QString::fromUtf8(c.toc));
    }
    // The next start in the other language shows and keeps what is stored ...
    Language then(other);
    {
      TfrmMain w;
      EXPECT_EQ(w.edtTableOfContents->text(), QString::fromUtf8(c.toc));
      EXPECT_EQ(w.edtHintFormat->text(), QString::fromUtf8(c.hint));
      w.SaveSettings();
      EXPECT_EQ(s.Stored(QStringLiteral("HintFormat")).toString(), QString::fromUtf8(c.hint));
    }
    // ... until the user loads the initial settings, which are those of the language running.
    TfrmMain w;
    w.Loaddefaultsetting1Click();
    EXPECT_NE(w.edtTableOfContents->text(), QString::fromUtf8(c.toc));
    EXPECT_EQ(w.edtTableOfContents->text(), QString::fromStdU16String(qm::DefaultTOCCaption()));
    EXPECT_EQ(s.Stored(QStringLiteral("TOCCaption")).toString(), w.edtTableOfContents->text());
  }
}

TEST(MainWindow, AHelpFileDroppedOnTheWindowBecomesTheSource) {
  SettingsFolder s;
  qm::test::TempDir t;
  const fs::path chm = t.path() / "Dropped Guide.CHM";
  const fs::path txt = t.path() / "notes.txt";
  fs::copy_file(qm::test::FixtureChm("job-site"), chm);
  qm::test::WriteFile(txt, "not a help file");
  TfrmMain w;
  Show(w);

  // Only a local .chm is offered the drop.
  QMimeData other;
  other.setUrls({QUrl::fromLocalFile(QPath(txt)), QUrl(QStringLiteral("https://example.org/a.chm"))});
  QDragEnterEvent refused(QPoint(20, 20), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &refused);
  EXPECT_FALSE(refused.isAccepted());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QPath(txt)), QUrl::fromLocalFile(QPath(chm))});
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(w.edtSourceFile->text(), QPath(chm));
  EXPECT_FALSE(w.edtTitle->text().isEmpty());  // read from the dropped file
  EXPECT_EQ(w.edtPDF->text(), QPath(t.path() / "Dropped Guide.docx"));
}

TEST(MainWindow, HelpOpensTheHelpFileInAViewerOrNamesThePackageToInstall) {
  SettingsFolder s;
  qm::test::TempDir bin;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(QPath(bin.path())));  // no viewer, no xdg-mime
  TfrmMain w;
  w.HelpFile = QPath(qm::test::FixtureChm("job-site"));
  {
    qm::apptest::BoxWatcher boxes;
    w.Help1Click();
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("xchm"))) << boxes.seen()[0].text.toStdString();
  }
  EXPECT_EQ(HelpViewerFor(QString()), QString());

  // An installed viewer is given the help file; the desktop's own choice wins unless it is
  // this program, which offers itself for .chm files to convert them.
  const fs::path opened = bin.path() / "opened";
  qm::test::WriteFile(bin.path() / "xchm", "#!/bin/sh\necho \"$1\" > '" + opened.string() + "'\n");
  fs::permissions(bin.path() / "xchm", fs::perms::owner_all);
  EXPECT_EQ(HelpViewerFor(QStringLiteral("quillmere.desktop")), QStringLiteral("xchm"));
  EXPECT_EQ(HelpViewerFor(QStringLiteral("kchmviewer.desktop")), QStringLiteral("xdg-open"));
  {
    qm::apptest::BoxWatcher boxes;
    w.Help1Click();
    for (int i = 0; i < 100 && !fs::exists(opened); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(boxes.seen().empty());
  }
  qputenv("PATH", path);
  ASSERT_TRUE(fs::exists(opened));
  EXPECT_EQ(qm::test::ReadFile(opened), w.HelpFile.toStdString() + "\n");
}
