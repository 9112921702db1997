// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing: the storages at the top level, listing replies turned into rows,
// moving into directories, up through "..", and back with Go Back; names
// kept as the bytes the display sent.
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "link/command_codes.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/ui/dialog_transfer_fixture.h"

namespace dialog_test {
namespace {

// With one display holding both storages, the first listing after connecting shows U Disk above SD
// Card, and both the path box and the current directory are the root "\".
TEST_F(CDialogTest, TopLevelListsUDiskBeforeSdCard) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  EXPECT_EQ(Rows(), (Rows_t{"directory|U Disk", "directory|SD Card"}));
  EXPECT_EQ(PathBox(), "\\");
  EXPECT_EQ(Port(dlg).CurrentDirectory(), "\\");
}

// At the top level the listing result carries no bytes: the LPARAM alone says which storages
// exist, and the cases show how each value maps to rows.
TEST_F(CDialogTest, TopLevelSummaryBecomesStorageRows) {
  struct Case {
    LPARAM summary;
    Rows_t rows;
  };
  // 1 gives SD Card alone, 2 U Disk alone, 3 both in the fixed U Disk-first order, and 0 or 4 give
  // the single "no content" row.
  const Case cases[] = {
      {1, {"directory|SD Card"}},
      {2, {"directory|U Disk"}},
      {3, {"directory|U Disk", "directory|SD Card"}},
      {0, {"no content|"}},  // no storage, or a failed listing
      {4, {"no content|"}},
  };
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    // A null data pointer with the summary in the LPARAM is how a top-level result reaches the
    // window; Drain then lets the posted message be handled.
    PostResult(WM_DEV_LISTED, nullptr, c.summary);
    Drain();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(PathBox(), "\\");
    // Whatever the summary, the window stays connected: Connect is disabled, and Go Back is
    // enabled even at the root.
    EXPECT_FALSE(Port(dlg).ConnectButton()->isEnabled());
    EXPECT_TRUE(Port(dlg).GoBackButton()->isEnabled());
  }
}

// Replies of the display, in \U Disk\, and the rows they show.
TEST_F(CDialogTest, ListingRepliesBecomeRowsInTheirOrder) {
  // Each case posts a whole listing reply built from the records, then compares the rows in the
  // order the display sent them.
  struct Case {
    const char* name;
    std::string records;
    Rows_t rows;
  };
  // 127 bytes is used to check that the dot is still placed three bytes from the end of a name
  // that long.
  const std::string longName(127, 'N');
  // From the expected rows, a 0x10 record is a directory and a 0x20 record a file; in a file name
  // the trailing spaces of the base are dropped but the extension's are kept, so "A       B  "
  // shows as "A.B  ".
  const Case cases[] = {
      {"three bytes only", "", {"no content|"}},
      {"dot hidden, dot-dot shown",
       Record(0x10, ".       ") + Record(0x10, "..      ") + Record(0x10, "BOOKS   "),
       {"directory|..", "directory|BOOKS"}},
      {"only the dot", Record(0x10, "."), {"no content|"}},
      {"type 0x30 skipped whole",
       Record(0x30, "\x20\x04XY") + Record(0x20, "BOOK    TXT"),
       {"file|BOOK.TXT"}},
      {"file without extension", Record(0x20, "README     "), {"file|README.   "}},
      {"padding inside the name", Record(0x20, "A       B  "), {"file|A.B  "}},
      {"directory and file in reply order",
       Record(0x20, "NOTES   TXT") + Record(0x10, "BOOKS") + Record(0x20, "A       BRL"),
       {"file|NOTES.TXT", "directory|BOOKS", "file|A.BRL"}},
      {"negative length ends the decoding",
       Record(0x20, "BOOK    TXT") + std::string("\x20\x80XYZ", 5),
       {"file|BOOK.TXT"}},
      {"record past the end ends the decoding",
       Record(0x10, "BOOKS") + std::string("\x10\x09"
                                           "AB",
                                           4),
       {"directory|BOOKS"}},
      {"127-byte name gets its dot",
       Record(0x20, longName),
       {"file|" + longName.substr(0, 124) + "." + longName.substr(124)}},
  };
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ListingReply wraps the records in a full reply; an empty record string still makes a reply,
    // which shows "no content" rather than a failure.
    const std::vector<std::uint8_t> reply = ListingReply(c.records);
    PostResult(WM_DEV_LISTED, reply.data(), static_cast<LPARAM>(reply.size()));
    Drain();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(PathBox(), "\\U Disk\\");
    EXPECT_EQ(Port(dlg).CurrentDirectory(), "\\U Disk\\");
  }
}

// A failed listing inside BOOKS still leaves the window in BOOKS, so Go Back works from there and
// lands on the U Disk root.
TEST_F(CDialogTest, FailedListingShowsNoContentAndKeepsTheDirectory) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  Open("BOOKS");
  // A null pointer with length 0 is a failed listing.
  PostResult(WM_DEV_LISTED, nullptr, 0);
  Drain();
  EXPECT_EQ(Rows(), Rows_t{"no content|"});
  EXPECT_EQ(PathBox(), "\\U Disk\\BOOKS\\");
  EXPECT_TRUE(Port(dlg).GoBackButton()->isEnabled());
  // Go Back goes up from the directory whose listing failed, so the failure does not trap the
  // user.
  Port(dlg).GoBack();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Port(dlg).CurrentDirectory(), "\\U Disk\\");
  EXPECT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|README.TXT"}));
}

// The ".." row is listed first in a subdirectory, and opening it lists the parent again.
TEST_F(CDialogTest, DotDotIsListedAndGoesUpOneLevel) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  Open("BOOKS");
  EXPECT_EQ(Port(dlg).CurrentDirectory(), "\\U Disk\\BOOKS\\");
  EXPECT_EQ(Rows(), (Rows_t{"directory|..", "file|STORY.BRL", "file|CHAPTER1.TXT"}));
  Open("..");
  EXPECT_EQ(Port(dlg).CurrentDirectory(), "\\U Disk\\");
  EXPECT_EQ(PathBox(), "\\U Disk\\");
  EXPECT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|README.TXT"}));
}

// Each step sets row 1 as current before the next listing, so the test shows that a listing resets
// the current row instead of keeping the old position.
TEST_F(CDialogTest, EveryListingPutsFocusAndSelectionOnRowZeroAlone) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  dlg.show();
  for (const char* step : {"U Disk", "BOOKS", ".."}) {
    SCOPED_TRACE(step);
    // The user had moved down before the next listing arrives.
    Port(dlg).List()->setCurrentItem(Port(dlg).List()->topLevelItem(1));
    // Open returns only after the listing is shown, so the focus and selection checks below see
    // the new rows.
    Open(step);
    ASSERT_NE(Port(dlg).List()->currentItem(), nullptr);
    EXPECT_EQ(Port(dlg).List()->indexOfTopLevelItem(Port(dlg).List()->currentItem()), 0);
    const QList<QTreeWidgetItem*> selected = Port(dlg).List()->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0], Port(dlg).List()->topLevelItem(0));
    // The list itself must have the keyboard focus, not only a current row, so keys go straight to
    // the rows.
    EXPECT_EQ(dlg.focusWidget(), Port(dlg).List());
  }
}

// Go Back takes the path box's directory up one level.
TEST_F(CDialogTest, GoBackGoesUpFromThePathShown) {
  struct Case {
    const char* name;
    std::vector<std::string> opened;
    bool busy;  // a listing is still outstanding
    const char* directoryAfter;
    Rows_t rowsAfter;
  };
  const Case cases[] = {
      {"top level does nothing", {}, false, "\\", {"directory|U Disk", "directory|SD Card"}},
      {"from the SD Card root",
       {"SD Card"},
       false,
       "\\",
       {"directory|U Disk", "directory|SD Card"}},
      {"from a directory",
       {"U Disk", "BOOKS"},
       false,
       "\\U Disk\\",
       {"directory|BOOKS", "file|README.TXT"}},
      {"not while a listing is out",
       {"U Disk"},
       true,
       "\\U Disk\\",
       {"directory|BOOKS", "file|README.TXT"}},
  };
  // The same emulated display serves every case; resetting m_dlg gives each case a new window that
  // starts from the top level.
  dotlink::sim::CEmulatedBridge& display = AddDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dlg.reset();
    CDotlinkDlg& dlg = StartBrowsing();
    for (const std::string& name : c.opened) Open(name);
    // RefreshList leaves a listing request outstanding, so Go Back meets a busy window and must be
    // ignored.
    if (c.busy) Port(dlg).RefreshList();
    // Counters are taken before Go Back so that requests sent by Go Back alone can be counted.
    const dotlink::sim::DisplayCounters before = display.Counters();

    Port(dlg).GoBack();
    // Only the case with nothing opened and nothing outstanding is checked for sending no request
    // at all.
    if (!c.busy && c.opened.empty()) {
      // Nothing was asked of the display.
      EXPECT_FALSE(Port(dlg).IsBusy());
      EXPECT_EQ(display.Counters().requests, before.requests);
    }
    // The directory is checked before and after Settle: it must already be right when Go Back
    // returns and must not change once the listing lands.
    EXPECT_EQ(Port(dlg).CurrentDirectory(), c.directoryAfter);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Port(dlg).CurrentDirectory(), c.directoryAfter);
    EXPECT_EQ(PathBox(), c.directoryAfter);
    EXPECT_EQ(Rows(), c.rowsAfter);
  }
}

// A double click opens the directory row under the pointer, and nothing
// else.
TEST_F(CDialogTest, DoubleClickOpensOnlyADirectoryRow) {
  // The three targets cover empty space below the rows, a file row and a directory row; only the
  // directory row should change the directory.
  enum class Target { BelowLastRow, FileRow, DirectoryRow };
  struct Case {
    const char* name;
    Target target;
    const char* directoryAfter;
  };
  const Case cases[] = {
      {"below the last row", Target::BelowLastRow, "\\U Disk\\"},
      {"a file row", Target::FileRow, "\\U Disk\\"},
      {"a directory row", Target::DirectoryRow, "\\U Disk\\BOOKS\\"},
  };
  AddDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dlg.reset();
    CDotlinkDlg& dlg = StartBrowsing();
    dlg.show();
    Open("U Disk");
    ASSERT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|README.TXT"}));
    QTreeWidget* list = Port(dlg).List();
    // The last row's rectangle is used to place points in the viewport's coordinates.
    const QRect last = list->visualItemRect(list->topLevelItem(1));
    QPoint at;
    switch (c.target) {
      case Target::BelowLastRow:
        // Three row heights below the last row's bottom is empty list area; the ASSERT below makes
        // sure that point is still inside the viewport.
        at = QPoint(last.center().x(), last.bottom() + 3 * last.height());
        ASSERT_LT(at.y(), list->viewport()->height());
        break;
      case Target::FileRow:
        at = last.center();
        break;
      case Target::DirectoryRow:
        at = list->visualItemRect(list->topLevelItem(0)).center();
        break;
    }
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Port(dlg).CurrentDirectory(), c.directoryAfter);
    EXPECT_EQ(PathBox(), c.directoryAfter);
  }
}

// A name the locale cannot decode shows a replacement character, and
// opening it still sends the display's own bytes.
TEST_F(CDialogTest, UndecodableNameShowsAReplacementButOpensByItsBytes) {
  // The name is two bytes that are not valid UTF-8 followed by "DIR", so decoding must fall back
  // to a replacement character.
  const std::string rawName =
      "\xC3\x28"
      "DIR";  // not UTF-8
  dotlink::sim::CEmulatedBridge& display = AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  const std::vector<std::uint8_t> reply =
      ListingReply(Record(0x10, rawName) + Record(0x20, "BOOK    TXT"));
  PostResult(WM_DEV_LISTED, reply.data(), static_cast<LPARAM>(reply.size()));
  Drain();
  // RowName gives back the exact bytes from the reply, while column 1 holds the decoded text shown
  // to the user.
  ASSERT_EQ(Port(dlg).RowName(0), rawName);
  const QString shown = Port(dlg).List()->topLevelItem(0)->text(1);
  EXPECT_TRUE(shown.contains(QChar(QChar::ReplacementCharacter))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("DIR"));

  // Opening the row must build the path from the raw bytes, so the current directory and the path
  // box contain the undecodable bytes unchanged.
  Port(dlg).OpenRow(0);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Port(dlg).CurrentDirectory(), "\\U Disk\\" + rawName + "\\");
  EXPECT_EQ(Port(dlg).PathBoxText(), Port(dlg).CurrentDirectory());
  const dotlink::sim::DisplayCounters counters = display.Counters();
  // The last request sent for the U Disk listing command is read back to show that the raw name
  // went to the display, not the replacement text.
  const std::vector<std::uint8_t>& heard = counters.lastRequestOfPair[CMD_LIST_UDISK];
  const std::string sent(heard.begin(), heard.end());
  EXPECT_NE(sent.find("\\" + rawName), std::string::npos) << ::testing::PrintToString(heard);

  // Go Back from a directory with such a name must cut the path at the raw name and return to \U
  // Disk\.
  Port(dlg).GoBack();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Port(dlg).CurrentDirectory(), "\\U Disk\\");
}

// ---------------------------------------------------------------------------
// The listings kept during a connection: going back to a directory shown
// before asks nothing of the display; F5, a paste and a new connection list
// anew.

// The listing requests the display has heard so far.
int ListingRequests(dotlink::sim::CEmulatedBridge& display) {
  // Root, U Disk and SD Card listings are counted together, so a test sees any listing request
  // whichever storage it goes to.
  const dotlink::sim::DisplayCounters counters = display.Counters();
  return counters.requests[CMD_LIST_ROOT] + counters.requests[CMD_LIST_UDISK] +
         counters.requests[CMD_LIST_SD];
}

// Row 0 is current, the only row selected, and the list has the focus.
void ExpectRowZeroFocused(const CDotlinkDlg& dlg) {
  // ASSERT stops the helper early if no row is current, before indexOfTopLevelItem gets a null
  // item.
  QTreeWidget* list = Port(dlg).List();
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 0);
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0], list->topLevelItem(0));
  EXPECT_EQ(dlg.focusWidget(), list);
}

// Each action returns to a directory shown earlier in the same connection; the rows must appear at
// once, from what was kept, with no request sent.
TEST_F(CDialogTest, DirectoriesShownBeforeComeBackAtOnceWithoutARequest) {
  struct Case {
    const char* name;
    std::vector<std::string> opened;
    std::function<void(CDotlinkDlg&)> act;
    const char* directoryAfter;
    Rows_t rowsAfter;
  };
  const Rows_t uDisk = {"directory|BOOKS", "file|README.TXT"};
  const Rows_t books = {"directory|..", "file|STORY.BRL", "file|CHAPTER1.TXT"};
  // Backspace is sent to the list, where the window handles it as a move up one level.
  const auto backspace = [](CDotlinkDlg& dlg) {
    QTest::keyClick(Port(dlg).List(), Qt::Key_Backspace);
  };
  // enterOnRow makes the given row current and presses Return on it, which opens that row.
  const auto enterOnRow = [](int row) {
    return [row](CDotlinkDlg& dlg) {
      Port(dlg).List()->setCurrentItem(Port(dlg).List()->topLevelItem(row));
      QTest::keyClick(Port(dlg).List(), Qt::Key_Return);
    };
  };
  const Case cases[] = {
      {"Backspace", {"U Disk", "BOOKS"}, backspace, "\\U Disk\\", uDisk},
      {"Enter on \"..\"", {"U Disk", "BOOKS"}, enterOnRow(0), "\\U Disk\\", uDisk},
      {"Go Back",
       {"U Disk", "BOOKS"},
       [](CDotlinkDlg& dlg) { Port(dlg).GoBackButton()->click(); },
       "\\U Disk\\",
       uDisk},
      {"Backspace to the top level",
       {"U Disk"},
       backspace,
       "\\",
       {"directory|U Disk", "directory|SD Card"}},
      {"Enter on a directory left before",
       {"U Disk", "BOOKS", ".."},
       enterOnRow(0),
       "\\U Disk\\BOOKS\\",
       books},
      {"Backspace, then Enter on the storage left",
       {"SD Card"},
       [&](CDotlinkDlg& dlg) {
         // Backspace from SD Card reaches the top level from what was kept, then Enter on row 1
         // (SD Card) shows that storage again, also from what was kept.
         backspace(dlg);
         enterOnRow(1)(dlg);
       },
       "\\SD Card\\",
       {"file|LETTER.TXT"}},
  };
  dotlink::sim::CEmulatedBridge& display = AddDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dlg.reset();
    CDotlinkDlg& dlg = StartBrowsing();
    dlg.show();
    for (const std::string& name : c.opened) Open(name);
    // Requests are counted after the opening steps, so only requests made by the action itself
    // count.
    const int before = ListingRequests(display);

    c.act(dlg);
    // Shown inside the key's own handling: no "Opening...", no request.
    EXPECT_FALSE(Port(dlg).IsBusy());
    EXPECT_EQ(Rows(), c.rowsAfter);
    EXPECT_EQ(Port(dlg).CurrentDirectory(), c.directoryAfter);
    EXPECT_EQ(PathBox(), c.directoryAfter);
    EXPECT_EQ(Port(dlg).PathBoxText(), c.directoryAfter);
    ExpectRowZeroFocused(dlg);
    // Drain runs any queued messages before the request count is compared, so a request queued by
    // the action would still be counted.
    Drain();
    EXPECT_EQ(ListingRequests(display), before);
  }
}

// A directory listed anew replaces what was kept of it; a failed listing
// is never kept, and takes what was kept with it.
TEST_F(CDialogTest, OnlyListingsThatShowRowsAreKept) {
  // Each case posts its reply as the listing of BOOKS, then leaves BOOKS and enters it again to
  // see whether that reply was kept.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> reply;  // posted as the listing of BOOKS
    int requestsOnReturn;             // listing requests when BOOKS is entered again
    Rows_t rowsOnReturn;
  };
  const std::vector<std::uint8_t> newer = ListingReply(Record(0x20, "NEW     TXT"));
  const Case cases[] = {
      {"a failed listing", {}, 1, {"directory|..", "file|STORY.BRL", "file|CHAPTER1.TXT"}},
      {"a listing without records",
       ListingReply(""),
       1,
       {"directory|..", "file|STORY.BRL", "file|CHAPTER1.TXT"}},
      {"a listing with rows", newer, 0, {"file|NEW.TXT"}},
  };
  dotlink::sim::CEmulatedBridge& display = AddDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dlg.reset();
    StartBrowsing();
    Open("U Disk");
    Open("BOOKS");
    // An empty reply vector is posted as a null pointer with length 0, which is the failed-listing
    // form.
    PostResult(WM_DEV_LISTED, c.reply.empty() ? nullptr : c.reply.data(),
               static_cast<LPARAM>(c.reply.size()));
    Drain();
    Port(*m_dlg).GoBack();
    const int before = ListingRequests(display);
    Open("BOOKS");
    // A failed or empty listing is not kept, so entering again sends one request and shows the
    // display's BOOKS; a listing with rows is kept, so it comes back with no request and shows
    // NEW.TXT.
    EXPECT_EQ(ListingRequests(display) - before, c.requestsOnReturn);
    EXPECT_EQ(Rows(), c.rowsOnReturn);
  }
}

// The display's storages behind an emulated display in a folder of the
// test's own, so files can change there while the window is connected.
class CFolderDisplayTest : public CDialogTest {
 protected:
  // BOOKS/STORY.BRL and README.TXT are written before the bridge is added, so the first listings
  // show them; later writes appear only when the display is asked again.
  dotlink::sim::CEmulatedBridge& AddFolderDisplay() {
    const std::filesystem::path root = m_folder.path().toStdString();
    std::filesystem::create_directories(root / "BOOKS");
    WriteFile("BOOKS/STORY.BRL");
    WriteFile("README.TXT");
    dotlink::sim::CEmulatedBridge& display = m_bridges.AddBridge();
    display.UseFolderStorage(dotlink::sim::StorageId::UDisk, root);
    return display;
  }
  void WriteFile(const std::string& relative) {
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before WriteFile returns.
    std::ofstream(m_folder.filePath(QString::fromStdString(relative)).toStdString()) << "text";
  }
  // The temporary folder is the U Disk's storage and is removed along with the fixture.
  QTemporaryDir m_folder;
};

// F5 asks the display again and shows what changed there behind the
// window's back; what it shows is kept in place of the older listing, and
// what was kept below it goes too: BOOKS is listed anew when entered.
TEST_F(CFolderDisplayTest, F5ListsTheDirectoryAnewWithOneRequest) {
  dotlink::sim::CEmulatedBridge& display = AddFolderDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  dlg.show();
  Open("U Disk");
  Open("BOOKS");
  // NOTES.TXT is written after U Disk was listed, so the kept listing does not show it.
  WriteFile("NOTES.TXT");
  QTest::keyClick(Port(dlg).List(), Qt::Key_Backspace);
  // Backspace shows the kept listing of U Disk, still without NOTES.TXT.
  EXPECT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|README.TXT"}));  // as kept

  const int before = ListingRequests(display);
  QTest::keyClick(Port(dlg).List(), Qt::Key_F5);
  // F5 sends a request and shows "Opening..." in row 0 until the reply comes.
  EXPECT_EQ(Port(dlg).RowKind(0), "Opening...");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ListingRequests(display), before + 1);
  EXPECT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|NOTES.TXT", "file|README.TXT"}));
  EXPECT_EQ(PathBox(), "\\U Disk\\");
  ExpectRowZeroFocused(dlg);

  // The F5 listing dropped what was kept of BOOKS, so entering it sends a second request; going
  // back up then uses the fresh U Disk listing with no request.
  Open("BOOKS");
  EXPECT_EQ(ListingRequests(display), before + 2);
  QTest::keyClick(Port(dlg).List(), Qt::Key_Backspace);
  EXPECT_EQ(ListingRequests(display), before + 2);
  EXPECT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|NOTES.TXT", "file|README.TXT"}));
}

// F5 does nothing while a request is out or without a connection; from the
// path box it lists as from the list.
TEST_F(CDialogTest, F5OnlyListsWhenConnectedAndIdle) {
  struct Case {
    const char* name;
    std::function<void(CDotlinkDlg&)> before;  // the state F5 meets
    bool inPathBox;                            // else in the list
    int requests;                              // listing requests from `before` and F5 together
    Rows_t rowsAfter;
  };
  const Rows_t uDisk = {"directory|BOOKS", "file|README.TXT"};
  const auto nothing = [](CDotlinkDlg&) {};
  const Case cases[] = {
      {"in the list", nothing, false, 1, uDisk},
      {"in the path box", nothing, true, 1, uDisk},
      {"while a listing is out", [](CDotlinkDlg& dlg) { Port(dlg).RefreshList(); }, false, 1,
       uDisk},
      {"after Close",
       [](CDotlinkDlg& dlg) { Port(dlg).OnBnClickedClose(); },
       false,
       0,
       {"Closed!|"}},
  };
  dotlink::sim::CEmulatedBridge& display = AddDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dlg.reset();
    CDotlinkDlg& dlg = StartBrowsing();
    dlg.show();
    Open("U Disk");
    const int before = ListingRequests(display);
    c.before(dlg);
    // The static_cast gives both branches of the conditional the same type, since the path box and
    // the list are different widget types.
    QWidget* target = c.inPathBox ? static_cast<QWidget*>(Port(dlg).PathEdit()) : Port(dlg).List();
    QTest::keyClick(target, Qt::Key_F5);
    ASSERT_TRUE(Settle());
    Drain();
    // In the busy case the one request is the refresh itself; F5 adds none. After Close, F5 sends
    // nothing at all.
    EXPECT_EQ(ListingRequests(display) - before, c.requests);
    EXPECT_EQ(Rows(), c.rowsAfter);
  }
}

// Nothing kept outlives its connection: after Close or a lost connection,
// Connect lists the top level and every directory anew.
TEST_F(CDialogTest, ANewConnectionListsEverythingAnew) {
  struct Case {
    const char* name;
    std::function<void(CDotlinkDlg&, dotlink::sim::CEmulatedBridge&)> end;
  };
  const Case cases[] = {
      {"Close",
       [](CDotlinkDlg& dlg, dotlink::sim::CEmulatedBridge&) { Port(dlg).CloseButton()->click(); }},
      // A listing the worker posted just before Close arrives after it.
      {"Close with a listing on its way",
       [this](CDotlinkDlg& dlg, dotlink::sim::CEmulatedBridge&) {
         // The late listing is posted after Close, as if the worker sent it just before; it must
         // not bring back the old rows or be kept for the next connection.
         Port(dlg).CloseButton()->click();
         const std::vector<std::uint8_t> late = ListingReply(Record(0x20, "OLD     TXT"));
         PostResult(WM_DEV_LISTED, late.data(), static_cast<LPARAM>(late.size()));
         Drain();
       }},
      {"connection lost",
       [this](CDotlinkDlg& dlg, dotlink::sim::CEmulatedBridge& display) {
         // Unplugging and then refreshing makes the window meet the loss and show why; Replug
         // makes the same display ready for Connect.
         display.Unplug();
         Port(dlg).RefreshList();
         ASSERT_TRUE(Settle());
         EXPECT_EQ(Rows(), (Rows_t{"Not Open!|", "The display was unplugged.|"}));
         display.Replug();
       }},
  };
  dotlink::sim::CEmulatedBridge& display = AddDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dlg.reset();
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    Open("BOOKS");
    c.end(dlg, display);
    const int before = ListingRequests(display);
    Port(dlg).ConnectButton()->click();
    ASSERT_TRUE(Settle());
    Open("U Disk");
    Open("BOOKS");
    // Three requests, for the root, U Disk and BOOKS, show that nothing kept from the earlier
    // connection was used.
    EXPECT_EQ(ListingRequests(display) - before, 3);
    EXPECT_EQ(Rows(), (Rows_t{"directory|..", "file|STORY.BRL", "file|CHAPTER1.TXT"}));
  }
}

// A paste lists its directory anew, and what it then shows is what is kept.
TEST_F(CTransferTest, APasteListsItsDirectoryAnew) {
  dotlink::sim::CEmulatedBridge& display = m_bridges.AddBridge();
  display.UseMemoryStorage(dotlink::sim::StorageId::UDisk).AddFile("\\BOOKS\\STORY.BRL", "story");
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  Open("BOOKS");
  Open("..");
  // This second entry into BOOKS comes from what was kept, so the paste below starts from a kept
  // listing.
  Open("BOOKS");  // as kept
  m_files.openPath = m_folder.filePath(QStringLiteral("NEW.TXT"));
  WriteLocal(m_files.openPath, "new");
  const int before = ListingRequests(display);
  // Clicking Paste From PC opens the file set in m_files.openPath, and a successful paste then
  // lists BOOKS again with one request.
  Port(dlg).PasteFromPcButton()->click();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(m_boxes.asked.back().text, "Paste file successfully!");
  EXPECT_EQ(ListingRequests(display), before + 1);
  const Rows_t withNew = {"directory|..", "file|STORY.BRL", "file|NEW.TXT"};
  EXPECT_EQ(Rows(), withNew);
  // Going up and back into BOOKS sends no further request and shows NEW.TXT, so the listing made
  // after the paste is the one kept.
  Open("..");
  Open("BOOKS");
  EXPECT_EQ(ListingRequests(display), before + 1);
  EXPECT_EQ(Rows(), withNew);
}

}  // namespace
}  // namespace dialog_test
