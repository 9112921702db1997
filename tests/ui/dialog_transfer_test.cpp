// SPDX-License-Identifier: GPL-3.0-or-later
// Copy To PC and Paste From PC through the file dialogs, the duplicate-name
// question, the progress in row 0, the outcome messages and the Cancel
// button, on the emulated display in virtual time.
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/dialog_resources.h"

namespace dialog_test {
namespace {

// Copy To PC writes the display file's bytes, none for an empty file, under
// the name picked in the save dialog; the dialog proposed the row's name and
// its last three characters as the extension.
TEST_F(CTransferTest, CopyToPcSavesTheDisplayFile) {
  struct Case {
    const char* row;
    const char* content;
  };
  const Case cases[] = {{"BOOK.TXT", "a book"}, {"EMPTY.TXT", ""}};
  CDotlinkDlg& dlg = BrowseUDisk();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    m_boxes.asked.clear();
    m_files.savePath = m_folder.filePath(QStringLiteral("saved-") + c.row);
    Select(c.row);
    Port(dlg).CopyToPcButton()->click();
    EXPECT_EQ(m_files.proposed, c.row);
    EXPECT_EQ(m_files.extension, "TXT");
    EXPECT_EQ(Port(dlg).RowKind(0), "Copying...");
    ASSERT_TRUE(UntilAsked(1));
    EXPECT_EQ(m_boxes.asked[0].text, "Copy file successfully!");
    EXPECT_EQ(m_boxes.asked[0].caption, "successful");
    EXPECT_EQ(m_boxes.asked[0].buttons, MB_OK);
    ASSERT_TRUE(QFileInfo::exists(m_files.savePath));
    EXPECT_EQ(ReadLocal(m_files.savePath), c.content);
    // The listing comes back.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|BOOK.TXT", "file|EMPTY.TXT"}));
  }
}

// The display answers a file it does not have with an empty reply, as it
// answers an empty file. A copy that comes back empty is written only when
// the directory still lists the file; otherwise nothing is written and the
// user hears why, as a batch and dotlink-cli tell it.
TEST_F(CTransferTest, AnEmptyReplyIsWrittenOnlyForAListedFile) {
  CDotlinkDlg& dlg = BrowseUDisk();
  // The row of a file that is gone from the display since it was listed.
  const std::vector<std::uint8_t> reply =
      ListingReply(Record(0x20, "BOOK    TXT") + Record(0x20, "GONE    TXT"));
  Port(dlg).ListResultFor("\\U Disk\\", reinterpret_cast<WPARAM>(reply.data()),
                          static_cast<LPARAM>(reply.size()));
  m_files.savePath = m_folder.filePath(QStringLiteral("GONE.TXT"));
  Select("GONE.TXT");
  Port(dlg).CopyToPcButton()->click();
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text, "No such file on the display: GONE.TXT");
  EXPECT_EQ(m_boxes.asked[0].caption, "error");
  EXPECT_FALSE(QFileInfo::exists(m_files.savePath));
  ASSERT_TRUE(Settle());
}

// A display file without an extension is listed as "NOEXT.   " (its record
// is NOEXT and blanks); copying that row brings its content, as the display
// finds the file by the row's name.
TEST_F(CTransferTest, CopyToPcOfAFileWithoutExtension) {
  CDotlinkDlg& dlg = BrowseUDisk();
  ASSERT_TRUE(m_uDisk->AddFile("\\NOEXT", "no extension"));
  Port(dlg).RefreshList();
  ASSERT_TRUE(Settle());
  m_files.savePath = m_folder.filePath(QStringLiteral("NOEXT"));
  Select("NOEXT.   ");
  Port(dlg).OnBnClickedCopyToPc();
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text, "Copy file successfully!");
  EXPECT_EQ(ReadLocal(m_files.savePath), "no extension");
  ASSERT_TRUE(Settle());
}

// Copy To PC asks nothing for a row that is not a file, and a cancelled
// save dialog sends no request.
TEST_F(CTransferTest, CopyToPcNeedsAFileRowAndAChosenPath) {
  CDotlinkDlg& dlg = BrowseUDisk();
  Select("BOOKS");
  Port(dlg).OnBnClickedCopyToPc();
  EXPECT_EQ(m_files.saveAsked, 0);

  Select("BOOK.TXT");
  m_files.savePath.clear();  // Cancel
  Port(dlg).OnBnClickedCopyToPc();
  EXPECT_EQ(m_files.saveAsked, 1);
  EXPECT_FALSE(Port(dlg).IsBusy());
  EXPECT_TRUE(Port(dlg).List()->hasFocus() || !dlg.isActiveWindow());
  Drain();
  EXPECT_TRUE(m_boxes.asked.empty());
}

// A target that cannot be written reports "Create file error!" with its
// reason and leaves
// whatever was there, and no partial or temporary file beside it.
TEST_F(CTransferTest, CopyToPcThatCannotWriteLeavesNoPartialFile) {
  struct Case {
    const char* name;
    const char* target;  // inside the test folder
    bool targetIsFolder;
  };
  const Case cases[] = {
      {"a folder that does not exist", "missing/BOOK.TXT", false},
      {"a folder where the file should go", "BOOK.TXT", true},
  };
  CDotlinkDlg& dlg = BrowseUDisk();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    if (c.targetIsFolder) {
      ASSERT_TRUE(QDir(folder.path()).mkdir(c.target));
    }
    m_boxes.asked.clear();
    m_files.savePath = folder.filePath(c.target);
    Select("BOOK.TXT");
    Port(dlg).OnBnClickedCopyToPc();
    ASSERT_TRUE(UntilAsked(1));
    // The text, then why: the user can tell a full disk from a missing folder.
    const QString& text = m_boxes.asked[0].text;
    EXPECT_TRUE(text.startsWith("Create file error! (") && text.endsWith(')'))
        << text.toStdString();
    EXPECT_EQ(m_boxes.asked[0].caption, "error");
    // Nothing shows success, not even row 0.
    EXPECT_NE(m_boxes.asked[0].row0, "Copying...100%");
    if (c.targetIsFolder) {
      EXPECT_TRUE(QFileInfo(m_files.savePath).isDir());
      EXPECT_EQ(FolderEntries(folder.path()), (Rows_t{"BOOK.TXT"}));
    } else {
      EXPECT_TRUE(FolderEntries(folder.path()).empty());
    }
    ASSERT_TRUE(Settle());
  }
}

// Paste From PC refuses a name that does not fit 8.3 before anything is
// sent (the display would keep it under a cut name), and writes one that
// fits into the current directory.
TEST_F(CTransferTest, PasteFromPcTakesOnlyEightDotThreeNames) {
  struct Case {
    const char* file;
    const char* message;
    bool stored;
  };
  const Case cases[] = {
      {"LONGNAME1.txt", "Can't paste this file.", false},
      {"NINECHARS.T", "Can't paste this file.", false},
      {"NOTES.TEXT", "Can't paste this file.", false},
      {"A.B.TXT", "Can't paste this file.", false},
      {"LONGNAME.txt", "Paste file successfully!", true},
  };
  CDotlinkDlg& dlg = BrowseUDisk();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    m_boxes.asked.clear();
    m_files.openPath = m_folder.filePath(c.file);
    WriteLocal(m_files.openPath, "pasted bytes");
    const Rows_t before = Rows();
    Port(dlg).PasteFromPcButton()->click();
    if (!c.stored) {
      // Refused at once: no request, the listing as it was.
      ASSERT_EQ(m_boxes.asked.size(), 1u);
      EXPECT_EQ(m_boxes.asked[0].text, c.message);
      EXPECT_EQ(m_boxes.asked[0].caption, "error");
      EXPECT_EQ(Rows(), before);
      EXPECT_FALSE(Port(dlg).IsTimerRunning(kPasteTimer));
      continue;
    }
    EXPECT_EQ(Port(dlg).RowKind(0), "pasting...");
    ASSERT_TRUE(UntilAsked(1));
    EXPECT_EQ(m_boxes.asked[0].text, c.message);
    EXPECT_EQ(m_boxes.asked[0].caption, "successful");
    EXPECT_EQ(m_boxes.asked[0].row0, "pasting...100%");
    EXPECT_EQ(DisplayFile("LONGNAME.TXT"), "pasted bytes");
    ASSERT_TRUE(Settle());
  }
}

// Paste From PC does nothing at the top level or while a request is out,
// and nothing after a cancelled open dialog.
TEST_F(CTransferTest, PasteFromPcOnlyFromADirectoryThatIsShown) {
  AddTransferDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  m_files.openPath = m_folder.filePath(QStringLiteral("A.TXT"));
  WriteLocal(m_files.openPath, "a");
  Port(dlg).OnBnClickedPasteFromPc();  // the top level
  EXPECT_EQ(m_files.openAsked, 0);
  Open("U Disk");
  Port(dlg).RefreshList();  // "Opening..."
  Port(dlg).OnBnClickedPasteFromPc();
  EXPECT_EQ(m_files.openAsked, 0);
  ASSERT_TRUE(Settle());
  m_files.openPath.clear();  // Cancel
  Port(dlg).OnBnClickedPasteFromPc();
  EXPECT_EQ(m_files.openAsked, 1);
  EXPECT_FALSE(Port(dlg).IsBusy());
}

// A paste over a row of the same name, in any case, asks first; No leaves
// the listing and the display untouched, Yes replaces the file.
TEST_F(CTransferTest, PasteOverAnExistingNameAsksFirst) {
  struct Case {
    int answer;
    const char* displayAfter;
  };
  const Case cases[] = {{IDNO, "a book"}, {IDYES, "new book"}};
  CDotlinkDlg& dlg = BrowseUDisk();
  m_files.openPath = m_folder.filePath(QStringLiteral("book.txt"));
  WriteLocal(m_files.openPath, "new book");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    m_boxes.asked.clear();
    m_boxes.answer = c.answer;
    const Rows_t before = Rows();
    Port(dlg).OnBnClickedPasteFromPc();
    ASSERT_GE(m_boxes.asked.size(), 1u);
    EXPECT_EQ(m_boxes.asked[0].text, "Still replace the existed file?");
    EXPECT_EQ(m_boxes.asked[0].caption, "please choice");
    EXPECT_EQ(m_boxes.asked[0].buttons, MB_YESNO);
    if (c.answer == IDNO) {
      EXPECT_FALSE(Port(dlg).IsBusy());
      Drain();
      EXPECT_EQ(Rows(), before);
      EXPECT_EQ(m_boxes.asked.size(), 1u);
    } else {
      ASSERT_TRUE(UntilAsked(2));
      EXPECT_EQ(m_boxes.asked[1].text, "Paste file successfully!");
      ASSERT_TRUE(Settle());
    }
    EXPECT_EQ(DisplayFile("BOOK.TXT"), c.displayAfter);
  }
  // A name no row has is pasted without a question.
  m_boxes.asked.clear();
  m_files.openPath = m_folder.filePath(QStringLiteral("NOTE.TXT"));
  WriteLocal(m_files.openPath, "note");
  Port(dlg).OnBnClickedPasteFromPc();
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text, "Paste file successfully!");
  ASSERT_TRUE(Settle());
}

// The display lists a file without an extension as "NOEXT.   "; pasting a
// file called NOEXT would replace it, so it is asked about first, as a batch
// asks (one rule for a name clash).
TEST_F(CTransferTest, APasteAsksAboutTheNameAsTheDisplayKeepsIt) {
  CDotlinkDlg& dlg = BrowseUDisk();
  ASSERT_TRUE(m_uDisk->AddFile("\\NOEXT", "old"));
  Port(dlg).RefreshList();
  ASSERT_TRUE(Settle());
  m_files.openPath = m_folder.filePath(QStringLiteral("NOEXT"));
  WriteLocal(m_files.openPath, "new");
  m_boxes.answer = IDNO;
  Port(dlg).OnBnClickedPasteFromPc();
  ASSERT_EQ(m_boxes.asked.size(), 1u);
  EXPECT_EQ(m_boxes.asked[0].text, "Still replace the existed file?");
  EXPECT_FALSE(Port(dlg).IsBusy());
  EXPECT_EQ(DisplayFile("NOEXT"), "old");
}

// Row 0 counts up by 5% a tick from 0% to its limit and stays there; the
// timer stops itself at the limit and the result shows 100%.
TEST_F(CTransferTest, ProgressCountsToItsLimitAndEndsAtHundred) {
  struct Case {
    const char* name;
    int timer;
    int ticksToLimit;
    const char* atLimit;
    const char* atResult;
  };
  const Case cases[] = {
      {"Copy To PC", kCopyTimer, 18, "Copying...85%", "Copying...100%"},
      {"Paste From PC", kPasteTimer, 18, "pasting...85%", "pasting...100%"},
  };
  CDotlinkDlg& dlg = BrowseUDisk();
  m_files.savePath = m_folder.filePath(QStringLiteral("progress.txt"));
  m_files.openPath = m_folder.filePath(QStringLiteral("P.TXT"));
  WriteLocal(m_files.openPath, "p");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_boxes.asked.clear();
    Select("BOOK.TXT");
    // The result cannot be handled before the event loop runs again.
    if (c.timer == kCopyTimer) {
      Port(dlg).OnBnClickedCopyToPc();
    } else {
      Port(dlg).OnBnClickedPasteFromPc();
    }
    ASSERT_TRUE(Port(dlg).IsTimerRunning(c.timer));
    const QString start = QString::fromStdString(Port(dlg).RowKind(0));
    Port(dlg).OnTimer(c.timer);
    EXPECT_EQ(QString::fromStdString(Port(dlg).RowKind(0)), start + "0%");
    for (int tick = 1; tick < c.ticksToLimit; ++tick) Port(dlg).OnTimer(c.timer);
    EXPECT_EQ(Port(dlg).RowKind(0), c.atLimit);
    EXPECT_TRUE(Port(dlg).IsTimerRunning(c.timer));
    Port(dlg).OnTimer(c.timer);
    EXPECT_FALSE(Port(dlg).IsTimerRunning(c.timer));
    Port(dlg).OnTimer(c.timer);
    EXPECT_EQ(Port(dlg).RowKind(0), c.atLimit);
    ASSERT_TRUE(UntilAsked(1));
    EXPECT_EQ(m_boxes.asked[0].row0, c.atResult);
    ASSERT_TRUE(Settle());
  }
  // A tick that finds no transfer running leaves the row alone.
  const Rows_t listing = Rows();
  Port(dlg).OnTimer(kCopyTimer);
  Port(dlg).OnTimer(1);
  EXPECT_EQ(Rows(), listing);
}

// Every result kills its timer; a lost connection shows "Closed!" and why,
// with no message, and leaves the progress bar; a failure shows its message and
// lists the directory again.
TEST_F(CTransferTest, ResultsEndTheTransfer) {
  struct Case {
    const char* name;
    UINT message;
    int timer;
    ETransferKind kind;
    LPARAM value;
    const char* row0;     // right after the result
    const char* shown;    // message text, or null
    const char* caption;  // with it
  };
  const Case cases[] = {
      {"copy, connection lost", WM_DEV_COPIED, kCopyTimer, ETransferKind::CopyToPc, -1, "Closed!",
       nullptr, nullptr},
      {"paste, connection lost", WM_DEV_PASTED, kPasteTimer, ETransferKind::Paste, -1, "Closed!",
       nullptr, nullptr},
      {"clipboard, connection lost", WM_DEV_COPIED, kClipCopyTimer, ETransferKind::ClipCopy, -1,
       "Closed!", nullptr, nullptr},
      {"copy failed", WM_DEV_COPIED, kCopyTimer, ETransferKind::CopyToPc, 0, "Opening...",
       "Copy file error!", "error"},
      {"copy reply without its header", WM_DEV_COPIED, kCopyTimer, ETransferKind::CopyToPc, 2,
       "Opening...", "Copy file error!", "error"},
      {"paste not stored", WM_DEV_PASTED, kPasteTimer, ETransferKind::Paste, 6, "Opening...",
       "Paste file error!", "error"},
      {"paste failed", WM_DEV_PASTED, kPasteTimer, ETransferKind::Paste, 0, "Opening...",
       "Paste file error!", "error"},
      {"clipboard copy failed", WM_DEV_COPIED, kClipCopyTimer, ETransferKind::ClipCopy, 0,
       "Opening...", "Copy to Clipboard error!", "error"},
  };
  AddTransferDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_boxes.asked.clear();
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    Port(dlg).ProgressBar()->setValue(40);
    // The transfer as its command starts it; the worker has no request.
    const std::string file = c.kind == ETransferKind::Paste
                                 ? m_folder.filePath(QStringLiteral("A.TXT")).toStdString()
                                 : std::string("BOOK.TXT");
    if (c.kind == ETransferKind::Paste) WriteLocal(QString::fromStdString(file), "a");
    StartSingle(c.kind, file);
    ASSERT_TRUE(Port(dlg).IsTimerRunning(c.timer));
    const std::uint8_t reply[3] = {0xFF, 0xFF, 0x00};
    PostResult(c.message, reply, c.value);
    PumpUntil([&] { return !Port(dlg).IsTimerRunning(c.timer); });
    EXPECT_FALSE(Port(dlg).IsTimerRunning(c.timer));
    if (c.shown == nullptr) {
      // The bridge is still there: the connection broke.
      EXPECT_EQ(Rows(), (Rows_t{std::string(c.row0) + "|",
                                "The connection to the display was lost. Press Connect to connect "
                                "again.|"}));
      EXPECT_TRUE(m_boxes.asked.empty());
      EXPECT_TRUE(Port(dlg).ConnectButton()->isEnabled());
      EXPECT_EQ(Port(dlg).ProgressBar()->value(), 40);
    } else {
      ASSERT_EQ(m_boxes.asked.size(), 1u);
      EXPECT_EQ(m_boxes.asked[0].text, c.shown);
      EXPECT_EQ(m_boxes.asked[0].caption, c.caption);
      EXPECT_EQ(Port(dlg).RowKind(0), c.row0);
      ASSERT_TRUE(Settle());
      EXPECT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|BOOK.TXT", "file|EMPTY.TXT"}));
    }
  }
}

// Cancel cancels nothing: it moves the progress bar ten further a click
// and takes the focus there.
TEST_F(CTransferTest, CancelMovesTheProgressBarOnly) {
  CDotlinkDlg& dlg = BrowseUDisk();
  dlg.show();
  dlg.activateWindow();
  const Rows_t listing = Rows();
  Port(dlg).ProgressBar()->setValue(0);
  Port(dlg).OnBnClickedCancel();
  const int first = Port(dlg).ProgressBar()->value();
  EXPECT_GE(first, 20);
  EXPECT_EQ(first % 10, 0);
  Port(dlg).OnBnClickedCancel();
  EXPECT_EQ(Port(dlg).ProgressBar()->value(), std::min(first + 10, 100));
  EXPECT_EQ(Rows(), listing);
  EXPECT_FALSE(Port(dlg).IsBusy());
}

}  // namespace
}  // namespace dialog_test
