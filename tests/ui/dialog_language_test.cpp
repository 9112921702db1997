// SPDX-License-Identifier: GPL-3.0-or-later
// The window in the user's language: German rows, buttons, questions and
// Qt's own buttons, the same behaviour as in English, and a pseudo-language
// in which every text taken from the catalogue is wrapped in brackets, so a
// text shown without it stands out.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "base/translation.h"
#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/about_dlg.h"
#include "ui/dialog/translated.h"

namespace dialog_test {
namespace {

class CLanguageTest : public CTransferTest {
 protected:
  ~CLanguageTest() override {
    qunsetenv("LANGUAGE");
    dotlink::SetUpTranslation(DOTLINK_LOCALE_TREE);
    LoadQtTranslation();
  }
  static void UseLanguage(const char* language) {
    qputenv("LANGUAGE", language);
    dotlink::SetUpTranslation(DOTLINK_LOCALE_TREE);
    LoadQtTranslation();
  }
  QString Row0() const { return Port(*m_dlg).List()->topLevelItem(0)->text(0); }
};

// The texts of a window a user sees or a screen reader reads: titles,
// buttons, labels, accessible names, column headers and column 0 of the
// rows (column 1 and the path box hold the display's names).
QStringList VisibleTexts(QWidget& window) {
  QStringList texts{window.windowTitle()};
  QList<QWidget*> widgets = window.findChildren<QWidget*>();
  for (QWidget* widget : widgets) {
    texts << widget->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
    if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
      for (int column = 0; column < tree->columnCount(); ++column)
        texts << tree->headerItem()->text(column);
      for (int row = 0; row < tree->topLevelItemCount(); ++row)
        texts << tree->topLevelItem(row)->text(0);
    }
  }
  texts.removeAll(QString());
  return texts;
}

// The texts that did not come through the catalogue.
QStringList Bypassing(const QStringList& texts) {
  QStringList bypassing;
  for (const QString& text : texts)
    if (!text.startsWith(QLatin1Char('[')) || !text.contains(QLatin1Char(']'))) bypassing << text;
  return bypassing;
}

TEST_F(CLanguageTest, GermanRowsButtonsAndQuestionsWithTheSameBehaviour) {
  UseLanguage("de");
  CDotlinkDlg& dlg = Start();
  EXPECT_EQ(Row0(), QStringLiteral("Nicht geöffnet!"));
  EXPECT_EQ(Port(dlg).RowKind(0), "Not Open!");
  EXPECT_EQ(Port(dlg).ConnectButton()->text(), QStringLiteral("Verbinden"));
  EXPECT_EQ(Port(dlg).List()->accessibleName(), QStringLiteral("Dateien"));

  AddTransferDisplay();
  Port(dlg).OnBnClickedConnect();
  EXPECT_EQ(Row0(), QStringLiteral("Wird geöffnet..."));
  EXPECT_TRUE(Port(dlg).IsBusy());
  ASSERT_TRUE(Settle());
  // The rows are read in German; what they are is the same in any language.
  EXPECT_EQ(Rows(), (Rows_t{"Verzeichnis|U Disk", "Verzeichnis|SD Card"}));
  EXPECT_EQ(Port(dlg).RowKind(0), "directory");
  EXPECT_EQ(RowAccessibleText(Port(dlg).List(), 0), QStringLiteral("Verzeichnis U Disk"));
  Open("U Disk");
  EXPECT_EQ(Rows(), (Rows_t{"Verzeichnis|BOOKS", "Datei|BOOK.TXT", "Datei|EMPTY.TXT"}));

  // A copy: the busy row keeps its percentage, and the outcome is German.
  m_files.savePath = m_folder.filePath(QStringLiteral("BOOK.TXT"));
  Select("BOOK.TXT");
  Port(dlg).CopyToPcButton()->click();
  EXPECT_EQ(Row0(), QStringLiteral("Wird kopiert..."));
  Port(dlg).SetProgressText(35);
  EXPECT_EQ(Row0(), QStringLiteral("Wird kopiert...35%"));
  EXPECT_EQ(Port(dlg).RowKind(0), "Copying...35%");
  EXPECT_TRUE(Port(dlg).IsBusy());
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text, QStringLiteral("Datei erfolgreich kopiert!"));
  EXPECT_EQ(m_boxes.asked[0].caption, QStringLiteral("Erfolg"));
  ASSERT_TRUE(Settle());

  // A file that cannot be written: the outcome, then the reason.
  m_files.savePath = m_folder.filePath(QStringLiteral("no-such-folder/BOOK.TXT"));
  Select("BOOK.TXT");
  Port(dlg).CopyToPcButton()->click();
  ASSERT_TRUE(UntilAsked(2));
  EXPECT_TRUE(
      m_boxes.asked[1].text.startsWith(QStringLiteral("Datei konnte nicht angelegt werden! (")))
      << m_boxes.asked[1].text.toStdString();
  EXPECT_EQ(m_boxes.asked[1].caption, QStringLiteral("Fehler"));
  ASSERT_TRUE(Settle());

  m_boxes.answer = IDNO;
  EXPECT_FALSE(Port(dlg).OnClose());
  ASSERT_EQ(m_boxes.asked.size(), 3u);
  EXPECT_EQ(m_boxes.asked[2].text, QStringLiteral("Wirklich beenden?"));
  EXPECT_EQ(m_boxes.asked[2].caption, QStringLiteral("Bitte wählen"));
  EXPECT_EQ(m_boxes.asked[2].buttons, MB_YESNO);

  Port(dlg).OnBnClickedClose();
  EXPECT_EQ(Row0(), QStringLiteral("Getrennt!"));
}

TEST_F(CLanguageTest, QtsOwnButtonsSpeakTheLanguageOfTheCatalogue) {
  struct Case {
    const char* language;
    QStringList buttons;  // of a yes/no question
  };
  const Case cases[] = {
      {"de", {QStringLiteral("&Ja"), QStringLiteral("&Nein")}},
      {"fr", {QStringLiteral("&Oui"), QStringLiteral("&Non")}},
      {"xx", {QStringLiteral("&Yes"), QStringLiteral("&No")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    UseLanguage(c.language);
    QStringList shown;
    QTimer::singleShot(0, [&shown] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      for (QAbstractButton* button : box->buttons()) shown << button->text();
      box->reject();
    });
    CQtMessageBoxes().Ask(nullptr, QTr(kExitQuestion), QTr(kExitCaption), MB_YESNO);
    shown.sort();
    QStringList expected = c.buttons;
    expected.sort();
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(CLanguageTest, EveryTextOfTheWindowComesFromTheCatalogue) {
  UseLanguage("en@pseudo");
  CDotlinkDlg& dlg = Start();
  QStringList texts = VisibleTexts(dlg);  // no display: "Not Open!"
  AddTransferDisplay();
  Port(dlg).OnBnClickedConnect();
  texts << VisibleTexts(dlg);  // "Opening..."
  ASSERT_TRUE(Settle());
  texts << VisibleTexts(dlg);  // the storages
  Open("U Disk");
  texts << VisibleTexts(dlg);  // directories and files
  // A copy that succeeds, one whose file cannot be written, a replacement
  // question and the question on closing.
  for (const char* target : {"BOOK.TXT", "no-such-folder/BOOK.TXT"}) {
    m_files.savePath = m_folder.filePath(QString::fromLatin1(target));
    Select("BOOK.TXT");
    Port(dlg).CopyToPcButton()->click();
    Port(dlg).SetProgressText(35);
    texts << VisibleTexts(dlg);  // busy, with its percentage
    ASSERT_TRUE(PumpUntil([&] { return !m_boxes.asked.empty(); }));
    ASSERT_TRUE(Settle());
  }
  m_boxes.answer = IDNO;
  m_files.openPath = m_folder.filePath(QStringLiteral("BOOK.TXT"));
  Port(dlg).PasteFromPcButton()->click();
  Port(dlg).OnClose();
  Port(dlg).OnBnClickedClose();
  texts << VisibleTexts(dlg);  // "Closed!"
  ASSERT_GE(m_boxes.asked.size(), 4u);
  for (const auto& question : m_boxes.asked) texts << question.text << question.caption;
  CAboutDlg about(&dlg);
  texts << VisibleTexts(about);
  EXPECT_EQ(Bypassing(texts), QStringList());
  EXPECT_GT(texts.size(), 40);
}

}  // namespace
}  // namespace dialog_test
