// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing: the storages at the top level, listing replies turned into rows,
// moving into directories, up through "..", and back with Go Back; names
// kept as the bytes the display sent.
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "link/command_codes.h"
#include "tests/ui/dialog_fixture.h"

namespace dialog_test {
namespace {

using Rows_t = std::vector<std::string>;

TEST_F(CDialogTest, TopLevelListsUDiskBeforeSdCard) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  EXPECT_EQ(Rows(), (Rows_t{"directory|U Disk", "directory|SD Card"}));
  EXPECT_EQ(PathBox(), "\\");
  EXPECT_EQ(dlg.m_strCurDir, "\\");
}

TEST_F(CDialogTest, TopLevelSummaryBecomesStorageRows) {
  struct Case {
    LPARAM summary;
    Rows_t rows;
  };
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
    PostResult(WM_DEV_LISTED, nullptr, c.summary);
    Drain();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(PathBox(), "\\");
    EXPECT_FALSE(dlg.m_hConnect->isEnabled());
    EXPECT_TRUE(dlg.m_hGoBack->isEnabled());
  }
}

// Replies of the display, in \U Disk\, and the rows they show.
TEST_F(CDialogTest, ListingRepliesBecomeRowsInTheirOrder) {
  struct Case {
    const char* name;
    std::string records;
    Rows_t rows;
  };
  const std::string longName(127, 'N');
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
    const std::vector<std::uint8_t> reply = ListingReply(c.records);
    PostResult(WM_DEV_LISTED, reply.data(), static_cast<LPARAM>(reply.size()));
    Drain();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(PathBox(), "\\U Disk\\");
    EXPECT_EQ(dlg.m_strCurDir, "\\U Disk\\");
  }
}

TEST_F(CDialogTest, FailedListingShowsNoContentAndKeepsTheDirectory) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  Open("BOOKS");
  PostResult(WM_DEV_LISTED, nullptr, 0);
  Drain();
  EXPECT_EQ(Rows(), Rows_t{"no content|"});
  EXPECT_EQ(PathBox(), "\\U Disk\\BOOKS\\");
  EXPECT_TRUE(dlg.m_hGoBack->isEnabled());
  dlg.GoBack();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(dlg.m_strCurDir, "\\U Disk\\");
  EXPECT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|README.TXT"}));
}

TEST_F(CDialogTest, DotDotIsListedAndGoesUpOneLevel) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  Open("BOOKS");
  EXPECT_EQ(dlg.m_strCurDir, "\\U Disk\\BOOKS\\");
  EXPECT_EQ(Rows(), (Rows_t{"directory|..", "file|STORY.BRL", "file|CHAPTER1.TXT"}));
  Open("..");
  EXPECT_EQ(dlg.m_strCurDir, "\\U Disk\\");
  EXPECT_EQ(PathBox(), "\\U Disk\\");
  EXPECT_EQ(Rows(), (Rows_t{"directory|BOOKS", "file|README.TXT"}));
}

TEST_F(CDialogTest, EveryListingPutsFocusAndSelectionOnRowZeroAlone) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  dlg.show();
  for (const char* step : {"U Disk", "BOOKS", ".."}) {
    SCOPED_TRACE(step);
    // The user had moved down before the next listing arrives.
    dlg.m_listFiles->setCurrentItem(dlg.m_listFiles->topLevelItem(1));
    Open(step);
    ASSERT_NE(dlg.m_listFiles->currentItem(), nullptr);
    EXPECT_EQ(dlg.m_listFiles->indexOfTopLevelItem(dlg.m_listFiles->currentItem()), 0);
    const QList<QTreeWidgetItem*> selected = dlg.m_listFiles->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0], dlg.m_listFiles->topLevelItem(0));
    EXPECT_EQ(dlg.focusWidget(), dlg.m_listFiles);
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
  dotlink::sim::CEmulatedBridge& display = AddDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_dlg.reset();
    CDotlinkDlg& dlg = StartBrowsing();
    for (const std::string& name : c.opened) Open(name);
    if (c.busy) dlg.RefreshList();
    const dotlink::sim::DisplayCounters before = display.Counters();

    dlg.GoBack();
    if (!c.busy && c.opened.empty()) {
      // Nothing was asked of the display.
      EXPECT_FALSE(dlg.IsBusy());
      EXPECT_EQ(display.Counters().requests, before.requests);
    }
    EXPECT_EQ(dlg.m_strCurDir, c.directoryAfter);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(dlg.m_strCurDir, c.directoryAfter);
    EXPECT_EQ(PathBox(), c.directoryAfter);
    EXPECT_EQ(Rows(), c.rowsAfter);
  }
}

// A double click opens the directory row under the pointer, and nothing
// else.
TEST_F(CDialogTest, DoubleClickOpensOnlyADirectoryRow) {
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
    QTreeWidget* list = dlg.m_listFiles;
    const QRect last = list->visualItemRect(list->topLevelItem(1));
    QPoint at;
    switch (c.target) {
      case Target::BelowLastRow:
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
    EXPECT_EQ(dlg.m_strCurDir, c.directoryAfter);
    EXPECT_EQ(PathBox(), c.directoryAfter);
  }
}

// A name the locale cannot decode shows a replacement character, and
// opening it still sends the display's own bytes.
TEST_F(CDialogTest, UndecodableNameShowsAReplacementButOpensByItsBytes) {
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
  ASSERT_EQ(dlg.RowName(0), rawName);
  const QString shown = dlg.m_listFiles->topLevelItem(0)->text(1);
  EXPECT_TRUE(shown.contains(QChar(QChar::ReplacementCharacter))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("DIR"));

  dlg.OpenRow(0);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(dlg.m_strCurDir, "\\U Disk\\" + rawName + "\\");
  EXPECT_EQ(dlg.PathBoxText(), dlg.m_strCurDir);
  const dotlink::sim::DisplayCounters counters = display.Counters();
  const std::vector<std::uint8_t>& heard = counters.lastRequestOfPair[CMD_LIST_UDISK];
  const std::string sent(heard.begin(), heard.end());
  EXPECT_NE(sent.find("\\" + rawName), std::string::npos) << ::testing::PrintToString(heard);

  dlg.GoBack();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(dlg.m_strCurDir, "\\U Disk\\");
}

}  // namespace
}  // namespace dialog_test
