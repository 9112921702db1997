// SPDX-License-Identifier: GPL-3.0-or-later
// Several rows and several files at once: the selection keys, copies of
// files and directories to the clipboard and to a folder, pastes from the
// clipboard, the open dialog and a drop, with one progress row, the replace
// question, Escape, and one summary at the end.
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <string>
#include <vector>

#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/dialog_resources.h"

namespace dialog_test {
namespace {

class CBatchTest : public CTransferTest {
 protected:
  QString Local(const QString& name, const std::string& content) {
    WriteLocal(m_folder.filePath(name), content);
    return m_folder.filePath(name);
  }
  void CopyToClipboard(const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    mime->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(mime);
  }
  QStringList ClipboardPaths() const {
    QStringList paths;
    if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData()) {
      for (const QUrl& url : mime->urls()) paths.append(url.toLocalFile());
    }
    return paths;
  }
  std::vector<std::string> SelectedNames() const {
    std::vector<std::string> names;
    for (const int row : Port(*m_dlg).SelectedRows()) names.push_back(Port(*m_dlg).RowName(row));
    return names;
  }
  // The five files of a paste, in a folder of their own: A<n>.TXT and
  // B<n>.BRL go, LONGNAME1.TXT is too long, PHOTOS is a folder, and the
  // display holds NOTES.TXT already.
  QStringList FiveFiles(int n) {
    const QString folder = QStringLiteral("case%1/").arg(n);
    QDir(m_folder.path()).mkpath(folder + QStringLiteral("PHOTOS"));
    return {Local(folder + QStringLiteral("A%1.TXT").arg(n), "a"),
            Local(folder + QStringLiteral("LONGNAME1.TXT"), "long"),
            m_folder.filePath(folder + QStringLiteral("PHOTOS")),
            Local(folder + QStringLiteral("NOTES.TXT"), "new notes"),
            Local(folder + QStringLiteral("B%1.BRL").arg(n), "b")};
  }
  // The list's focus is back on row 0, the only row selected.
  void ExpectFreshListing() {
    EXPECT_EQ(Port(*m_dlg).SelectionMark(), 0);
    EXPECT_EQ(Port(*m_dlg).List()->selectedItems().size(), 1);
    EXPECT_FALSE(Port(*m_dlg).IsBusy());
  }
};

// Shift+Down extends, Ctrl+Space toggles the current row, Ctrl+A takes every
// file and directory but ".."; a new directory starts with row 0 alone.
TEST_F(CBatchTest, SelectionKeys) {
  CDotlinkDlg& dlg = BrowseUDisk();
  m_uDisk->AddFile("\\BOOKS\\CHAPTER1.TXT", "chapter");
  QTreeWidget* list = Port(dlg).List();
  ASSERT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|BOOK.TXT", "file|EMPTY.TXT"}));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"BOOKS"}));
  QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"BOOKS", "BOOK.TXT"}));
  QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);  // moves without selecting
  QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"BOOKS", "BOOK.TXT", "EMPTY.TXT"}));
  QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"BOOKS", "BOOK.TXT"}));
  // Ctrl+Space neither starts the Space chord nor reaches the list as Space.
  EXPECT_FALSE(g_bSpaceDown);
  QTest::keyClick(list, Qt::Key_Up);  // a plain arrow: one row again
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"BOOK.TXT"}));

  Open("BOOKS");
  ASSERT_EQ(Port(dlg).RowName(0), "..");
  ExpectFreshListing();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"STORY.BRL", "CHAPTER1.TXT"}));
  EXPECT_FALSE(list->topLevelItem(0)->isSelected());  // ".."
  Port(dlg).GoBack();
  ASSERT_TRUE(Settle());
  ExpectFreshListing();
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"BOOKS"}));
}

// Ctrl+C of three files and a directory: the private folder holds the tree
// with the display's bytes, and the clipboard names the four top-level
// items in list order.
TEST_F(CBatchTest, CtrlCOfFilesAndADirectory) {
  CDotlinkDlg& dlg = BrowseUDisk();
  m_uDisk->AddFile("\\BOOKS\\OLD\\A.TXT", std::string("old\0a\xfe", 6));
  m_uDisk->AddFile("\\ZED.BRL", "zed");
  Port(dlg).RefreshList();
  ASSERT_TRUE(Settle());
  QTest::keyClick(Port(dlg).List(), Qt::Key_A, Qt::ControlModifier);
  Port(dlg).CopyToClipboard();
  EXPECT_TRUE(Port(dlg).IsBusy());
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text, "5 files copied.");
  EXPECT_EQ(m_boxes.asked[0].caption, "successful");
  const QStringList paths = ClipboardPaths();
  ASSERT_EQ(paths.size(), 4);
  const QDir batch = QFileInfo(paths[0]).dir();
  EXPECT_TRUE(batch.path().startsWith(ClipboardFolder() + QLatin1Char('/')));
  QStringList names;
  for (const QString& path : paths) {
    EXPECT_EQ(QFileInfo(path).dir(), batch);
    names.append(QFileInfo(path).fileName());
  }
  EXPECT_EQ(names, (QStringList{"BOOKS", "BOOK.TXT", "EMPTY.TXT", "ZED.BRL"}));
  EXPECT_TRUE(QFileInfo(paths[0]).isDir());
  EXPECT_EQ(ReadLocal(batch.filePath("BOOKS/STORY.BRL")), "story");
  EXPECT_EQ(ReadLocal(batch.filePath("BOOKS/OLD/A.TXT")), std::string("old\0a\xfe", 6));
  EXPECT_EQ(ReadLocal(batch.filePath("BOOK.TXT")), "a book");
  EXPECT_TRUE(QFileInfo(batch.filePath("EMPTY.TXT")).isFile());
  EXPECT_EQ(ReadLocal(batch.filePath("ZED.BRL")), "zed");
  ASSERT_TRUE(Settle());
  ExpectFreshListing();
}

// Copy To PC of several rows asks one folder, then about each name there
// already.
TEST_F(CBatchTest, CopyToPcAsksOneFolderAndAboutEachExistingName) {
  CDotlinkDlg& dlg = BrowseUDisk();
  QDir(m_folder.path()).mkdir(QStringLiteral("to"));
  m_files.folderPath = m_folder.filePath(QStringLiteral("to"));
  WriteLocal(m_folder.filePath(QStringLiteral("to/BOOK.TXT")), "mine");
  QTest::keyClick(Port(dlg).List(), Qt::Key_A, Qt::ControlModifier);
  m_boxes.replaceAnswers = {IDSKIP};
  Port(dlg).OnBnClickedCopyToPc();
  ASSERT_TRUE(UntilAsked(2));
  EXPECT_EQ(m_files.folderAsked, 1);
  EXPECT_EQ(m_files.saveAsked, 0);
  EXPECT_EQ(m_boxes.asked[0].text, "BOOK.TXT exists already. Replace it?");
  EXPECT_EQ(m_boxes.asked[0].caption, "please choice");
  EXPECT_EQ(m_boxes.asked[1].text, "2 files copied, 1 skipped: BOOK.TXT (not replaced).");
  EXPECT_EQ(ReadLocal(m_folder.filePath(QStringLiteral("to/BOOK.TXT"))), "mine");
  EXPECT_EQ(ReadLocal(m_folder.filePath(QStringLiteral("to/BOOKS/STORY.BRL"))), "story");
  ASSERT_TRUE(Settle());
  // Cancelling the folder starts nothing.
  m_files.folderPath.clear();
  QTest::keyClick(Port(dlg).List(), Qt::Key_A, Qt::ControlModifier);
  Port(dlg).OnBnClickedCopyToPc();
  EXPECT_FALSE(Port(dlg).IsBusy());
}

// Ctrl+V of five files: what cannot go is skipped with its reason, the
// existing name is replaced only after a yes; each answer.
TEST_F(CBatchTest, CtrlVOfFiveFiles) {
  struct Case {
    int answer;
    const char* summary;
    const char* notes;  // the display's NOTES.TXT afterwards
  };
  const Case cases[] = {
      {IDREPLACE,
       "3 files pasted, 2 failed: LONGNAME1.TXT (name does not fit 8.3), PHOTOS (a folder: the "
       "display cannot make folders).",
       "new notes"},
      {IDREPLACEALL,
       "3 files pasted, 2 failed: LONGNAME1.TXT (name does not fit 8.3), PHOTOS (a folder: the "
       "display cannot make folders).",
       "new notes"},
      {IDSKIP,
       "2 files pasted, 1 skipped: NOTES.TXT (not replaced); 2 failed: LONGNAME1.TXT (name does "
       "not "
       "fit 8.3), PHOTOS (a folder: the display cannot make folders).",
       "old notes"},
      {IDSKIPALL,
       "2 files pasted, 1 skipped: NOTES.TXT (not replaced); 2 failed: LONGNAME1.TXT (name does "
       "not "
       "fit 8.3), PHOTOS (a folder: the display cannot make folders).",
       "old notes"},
  };
  AddTransferDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const QStringList files = FiveFiles(++n);
    const std::string a = "A" + std::to_string(n) + ".TXT";
    const std::string b = "B" + std::to_string(n) + ".BRL";
    m_uDisk->AddFile("\\NOTES.TXT", "old notes");
    Port(dlg).RefreshList();
    ASSERT_TRUE(Settle());
    m_boxes.asked.clear();
    m_boxes.replaceAsked = 0;
    m_boxes.replaceAnswers = {c.answer};
    CopyToClipboard(files);
    Port(dlg).PasteFromClipboard();
    EXPECT_EQ(Port(dlg).RowKind(0), "Pasting 1 of 5: " + a + " 0%");
    ASSERT_TRUE(UntilAsked(2));
    EXPECT_EQ(m_boxes.asked[0].text, "NOTES.TXT exists already. Replace it?");
    EXPECT_EQ(m_boxes.asked[1].text, c.summary);
    EXPECT_EQ(m_boxes.asked[1].caption, "error");
    EXPECT_EQ(DisplayFile(a), "a");
    EXPECT_EQ(DisplayFile(b), "b");
    EXPECT_EQ(DisplayFile("NOTES.TXT"), c.notes);
    EXPECT_EQ(DisplayFile("LONGNAME.TXT"), "<missing>");
    ASSERT_TRUE(Settle());
    ExpectFreshListing();
    EXPECT_EQ(Port(dlg).RowName(0), "BOOKS");
  }
}

// One progress row for the batch, its number and the file's name, read at
// the pace of a single transfer over the whole batch.
TEST_F(CBatchTest, OneProgressRowForTheBatch) {
  CDotlinkDlg& dlg = BrowseUDisk();
  Activate(dlg);
  QStringList files;
  for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT", "FOUR.TXT"})
    files.append(Local(QString::fromLatin1(name), std::string(3000, 'x')));
  m_files.openPaths = files;
  Drain();
  m_announcer.announced.clear();
  Port(dlg).OnBnClickedPasteFromPc();
  EXPECT_EQ(Port(dlg).RowKind(0), "Pasting 1 of 4: ONE.TXT 0%");
  ASSERT_TRUE(PumpUntil([&] { return Port(dlg).RowKind(0).starts_with("Pasting 2 of 4"); }));
  EXPECT_EQ(Port(dlg).RowKind(0), "Pasting 2 of 4: TWO.TXT 0%");
  Port(dlg).OnTimer(kPasteTimer);
  Port(dlg).OnTimer(kPasteTimer);
  EXPECT_EQ(Port(dlg).RowKind(0), "Pasting 2 of 4: TWO.TXT 5%");
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text, "4 files pasted.");
  EXPECT_EQ(m_boxes.asked[0].caption, "successful");
  // The start was read once; no file's start was read after it (every
  // file took less than the pace's ten seconds).
  EXPECT_EQ(std::count_if(m_announcer.announced.begin(), m_announcer.announced.end(),
                          [](const std::string& row) { return row.starts_with("Pasting"); }),
            1);
  ASSERT_TRUE(Settle());
  ExpectFreshListing();
}

// Escape stops the batch after the request under way; what is done stays.
TEST_F(CBatchTest, EscapeStopsAfterTheFileUnderWay) {
  CDotlinkDlg& dlg = BrowseUDisk();
  QStringList files;
  for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT"})
    files.append(Local(QString::fromLatin1(name), "x"));
  CopyToClipboard(files);
  Port(dlg).PasteFromClipboard();
  QTest::keyClick(Port(dlg).List(), Qt::Key_Escape);
  EXPECT_EQ(Port(dlg).RowKind(0), "Stopping after ONE.TXT...");
  Port(dlg).OnTimer(kPasteTimer);
  EXPECT_EQ(Port(dlg).RowKind(0), "Stopping after ONE.TXT...");
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text, "1 file pasted, stopped, 2 not started.");
  EXPECT_EQ(m_boxes.asked[0].caption, "successful");
  EXPECT_EQ(DisplayFile("ONE.TXT"), "x");
  EXPECT_EQ(DisplayFile("TWO.TXT"), "<missing>");
  ASSERT_TRUE(Settle());
  ExpectFreshListing();
}

// Files dropped from a file manager are pasted as Ctrl+V pastes them; a drop
// while not connected is refused.
TEST_F(CBatchTest, DropOfFiles) {
  CDotlinkDlg& dlg = BrowseUDisk();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Local(QStringLiteral("ONE.TXT"), "one")),
                QUrl::fromLocalFile(Local(QStringLiteral("TOOLONGNAME.TXT"), "x"))});
  QWidget* viewport = Port(dlg).List()->viewport();
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  EXPECT_TRUE(drop.isAccepted());
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text,
            "1 file pasted, 1 failed: TOOLONGNAME.TXT (name does not fit 8.3).");
  EXPECT_EQ(DisplayFile("ONE.TXT"), "one");
  ASSERT_TRUE(Settle());
  ExpectFreshListing();

  // One file dropped: the one-file paste and its message.
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(Local(QStringLiteral("TWO.TXT"), "two"))});
  QDragEnterEvent enterOne(at, Qt::CopyAction, &one, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enterOne);
  QDropEvent single(QPointF(at), Qt::CopyAction, &one, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &single);
  ASSERT_TRUE(UntilAsked(2));
  EXPECT_EQ(m_boxes.asked[1].text, "Paste file successfully!");
  ASSERT_TRUE(Settle());

  Port(dlg).OnBnClickedClose();
  QDragEnterEvent refused(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &refused);
  EXPECT_FALSE(refused.isAccepted());
}

}  // namespace
}  // namespace dialog_test
