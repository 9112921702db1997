// SPDX-License-Identifier: GPL-3.0-or-later
// Listing ahead: while the user reads a listing, the window lists the
// directories they may enter next, so that entering one shows it at once.
// The rest of the focus is driven here: the virtual clock moves 300 ms and
// the window's timer ticks.
#include <QMessageBox>
#include <QTest>
#include <string>
#include <vector>

#include "tests/ui/dialog_fixture.h"
#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/dialog_resources.h"

namespace dialog_test {
namespace {

using Listed = std::vector<std::string>;
using Names = std::vector<std::string>;

class CListAheadTest : public CTransferTest {
 protected:
  CListAheadTest() { m_bListAhead = true; }

  // The U Disk holds the directories A, B and C (a file in each) and
  // README.TXT; A holds the directory DEEP.
  dotlink::sim::CEmulatedBridge& AddTreeDisplay() {
    dotlink::sim::CEmulatedBridge& display = m_bridges.AddBridge();
    m_uDisk = &display.UseMemoryStorage(dotlink::sim::StorageId::UDisk);
    for (const char* file : {"\\A\\IN_A.TXT", "\\A\\DEEP\\IN_DEEP.TXT", "\\B\\IN_B.TXT",
                             "\\C\\IN_C.TXT", "\\README.TXT"}) {
      m_uDisk->AddFile(file, "text");
    }
    return display;
  }
  // Connected (again), in \U Disk\, with nothing listed ahead yet.
  CDotlinkDlg& BrowseTree() {
    if (m_display == nullptr) m_display = &AddTreeDisplay();
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    m_before = m_display->Counters().listings.size();
    return dlg;
  }
  // The focus rests: 300 ms on the clock, then the window's tick.
  void Rest() {
    m_clock.Advance(dotlink::Ms(kListAheadRestMs));
    Port(*m_dlg).OnTimer(kListAheadTimer);
  }
  // Until nothing is listed ahead any more.
  bool UntilQuiet() {
    return PumpUntil([this] { return !Port(*m_dlg).ListingAhead(); });
  }
  // The listings the display was asked for since BrowseTree().
  Listed ListedSince() const {
    const std::vector<std::string> all = m_display->Counters().listings;
    return Listed(all.begin() + static_cast<std::ptrdiff_t>(m_before), all.end());
  }

  dotlink::sim::CEmulatedBridge* m_display = nullptr;
  std::size_t m_before = 0;
};

// Nothing goes before the focus has rested; then the focused directory
// first, the others in list order, one level deep, and nothing twice.
// Nothing of it is shown or said, and entering a directory listed ahead
// shows it at once, as a directory entered again does.
TEST_F(CListAheadTest, FocusedFirstThenTheOthersInOrderQuietly) {
  CDotlinkDlg& dlg = BrowseTree();
  Activate(dlg);
  Drain();
  const Rows_t uDisk = Rows();
  ASSERT_EQ(uDisk, (Rows_t{"directory|A", "directory|B", "directory|C", "file|README.TXT"}));
  Port(dlg).OnTimer(kListAheadTimer);  // a tick before the rest is over
  Drain();
  EXPECT_EQ(ListedSince(), Listed{});
  m_announcer.announced.clear();
  Select("C");
  Drain();
  EXPECT_EQ(m_announcer.announced, (Names{"directory C"}));  // the user's move
  m_announcer.announced.clear();
  Rest();
  ASSERT_TRUE(PumpUntil([&] { return ListedSince().size() == 3 && !Port(dlg).ListingAhead(); }));
  EXPECT_EQ(ListedSince(), (Listed{"U Disk\\C", "U Disk\\A", "U Disk\\B"}));
  EXPECT_EQ(Rows(), uDisk);
  EXPECT_TRUE(m_announcer.announced.empty());
  EXPECT_TRUE(m_boxes.asked.empty());
  EXPECT_FALSE(Port(dlg).IsBusy());

  Select("A");
  Port(dlg).OpenRow(Port(dlg).SelectionMark());
  EXPECT_EQ(Rows(), (Rows_t{"directory|..", "file|IN_A.TXT", "directory|DEEP"}));
  Drain();
  EXPECT_EQ(m_announcer.announced, (Names{"directory .."}));
  // In A, its own directory next; Backspace while it is on the wire shows
  // U Disk at once, and what comes is kept. U Disk's are not listed again.
  Rest();
  ASSERT_TRUE(Port(dlg).ListingAhead());
  Port(dlg).GoBack();
  EXPECT_EQ(Rows(), uDisk);
  ASSERT_TRUE(UntilQuiet());
  Rest();
  Drain();
  EXPECT_EQ(ListedSince(), (Listed{"U Disk\\C", "U Disk\\A", "U Disk\\B", "U Disk\\A\\DEEP"}));
  Select("A");
  Port(dlg).OpenRow(Port(dlg).SelectionMark());
  Select("DEEP");
  Port(dlg).OpenRow(Port(dlg).SelectionMark());
  EXPECT_EQ(Rows(), (Rows_t{"directory|..", "file|IN_DEEP.TXT"}));
  EXPECT_EQ(ListedSince().size(), 4u);
}

// Entering a directory whose listing ahead is on the wire waits for that
// listing, never a second; entering another waits for it, then lists its
// own; Backspace shows what was kept at once.
TEST_F(CListAheadTest, ACommandWaitsOnlyForTheListingUnderWay) {
  struct Case {
    const char* name;
    const char* entered;
    Listed listed;
  };
  const Case cases[] = {
      {"the directory under way", "A", {"U Disk\\A"}},
      {"another directory", "B", {"U Disk\\A", "U Disk\\B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDotlinkDlg& dlg = BrowseTree();
    Rest();  // on A, row 0
    ASSERT_TRUE(Port(dlg).ListingAhead());
    Select(c.entered);
    Port(dlg).OpenRow(Port(dlg).SelectionMark());
    EXPECT_EQ(Port(dlg).RowKind(0), "Opening...");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Port(dlg).PathBoxText(), std::string("\\U Disk\\") + c.entered + "\\");
    EXPECT_EQ(Port(dlg).RowName(0), "..");
    EXPECT_EQ(ListedSince(), c.listed);
    // Back in U Disk at once, and A kept either way.
    Port(dlg).GoBack();
    EXPECT_EQ(Port(dlg).RowName(0), "A");
    Select("A");
    Port(dlg).OpenRow(Port(dlg).SelectionMark());
    EXPECT_EQ(Port(dlg).PathBoxText(), "\\U Disk\\A\\");
    EXPECT_EQ(Port(dlg).RowName(0), "..");
    EXPECT_EQ(ListedSince(), c.listed);
    m_dlg.reset();
  }
}

// At most 64 listings ahead for a directory shown; the display's other
// directories are listed only when entered.
TEST_F(CListAheadTest, SixtyFourAtMostForADirectoryShown) {
  dotlink::sim::CEmulatedBridge& display = m_bridges.AddBridge();
  dotlink::sim::CMemoryStorage& uDisk = display.UseMemoryStorage(dotlink::sim::StorageId::UDisk);
  for (int i = 0; i < 70; ++i) uDisk.AddDirectory("\\D" + std::to_string(100 + i));
  m_display = &display;
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  m_before = display.Counters().listings.size();
  Rest();
  ASSERT_TRUE(PumpUntil([&] {
    Drain();
    return !Port(dlg).ListingAhead();
  }));
  EXPECT_EQ(ListedSince().size(), 64u);
  EXPECT_EQ(ListedSince().back(), "U Disk\\D163");
}

// Nothing is listed ahead while a question is up or a transfer runs; the
// walk goes on once the window is idle again.
TEST_F(CListAheadTest, NothingAheadWhileAskingOrMoving) {
  CDotlinkDlg& dlg = BrowseTree();
  {
    QMessageBox question(QMessageBox::Question, QStringLiteral("q"), QStringLiteral("q"));
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    Rest();
    Drain();
    EXPECT_FALSE(Port(dlg).ListingAhead());
  }
  // A paste: its request goes out; the tick during it lists nothing.
  const QString local = m_folder.filePath(QStringLiteral("NEW.TXT"));
  WriteLocal(local, "new");
  Port(dlg).PasteFiles({local.toStdString()});
  Rest();
  EXPECT_FALSE(Port(dlg).ListingAhead());
  ASSERT_TRUE(UntilAsked(1));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ListedSince(), (Listed{"U Disk\\"}));  // the paste's own listing anew
  Rest();
  EXPECT_TRUE(Port(dlg).ListingAhead());
}

// F5 and a paste list their directory anew and drop what was listed ahead
// below it; F5 during a listing ahead below it drops that one too. A
// listing ahead that fails is dropped without a word, and the directory is
// listed on entering.
TEST_F(CListAheadTest, FreshAsAListingShown) {
  for (const bool paste : {false, true}) {
    SCOPED_TRACE(paste ? "a paste" : "F5");
    m_boxes.asked.clear();
    CDotlinkDlg& dlg = BrowseTree();
    Rest();
    ASSERT_TRUE(UntilQuiet());
    ASSERT_EQ(ListedSince(), (Listed{"U Disk\\A", "U Disk\\B", "U Disk\\C"}));
    if (paste) {
      const QString local = m_folder.filePath(QStringLiteral("NEW.TXT"));
      WriteLocal(local, "new");
      Port(dlg).PasteFiles({local.toStdString()});
      ASSERT_TRUE(UntilAsked(1));
    } else {
      QTest::keyClick(Port(dlg).List(), Qt::Key_F5);
    }
    ASSERT_TRUE(Settle());
    Select("B");
    Port(dlg).OpenRow(Port(dlg).SelectionMark());
    EXPECT_EQ(Port(dlg).RowKind(0), "Opening...");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ListedSince(),
              (Listed{"U Disk\\A", "U Disk\\B", "U Disk\\C", "U Disk\\", "U Disk\\B"}));
    m_dlg.reset();
  }
  {
    CDotlinkDlg& dlg = BrowseTree();
    Rest();
    ASSERT_TRUE(Port(dlg).ListingAhead());  // A, on the wire
    QTest::keyClick(Port(dlg).List(), Qt::Key_F5);
    ASSERT_TRUE(Settle());
    Select("A");
    Port(dlg).OpenRow(Port(dlg).SelectionMark());
    EXPECT_EQ(Port(dlg).RowKind(0), "Opening...");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ListedSince(), (Listed{"U Disk\\A", "U Disk\\", "U Disk\\A"}));
    m_dlg.reset();
  }
  // A directory the display no longer has: its listing ahead fails.
  CDotlinkDlg& dlg = BrowseTree();
  const std::vector<std::uint8_t> reply = ListingReply(Record(0x10, "GONE    "));
  Port(dlg).ListResultFor("\\U Disk\\", reinterpret_cast<WPARAM>(reply.data()),
                          static_cast<LPARAM>(reply.size()));
  m_announcer.announced.clear();
  Rest();
  ASSERT_TRUE(UntilQuiet());
  EXPECT_EQ(ListedSince(), (Listed{"U Disk\\GONE"}));
  EXPECT_TRUE(m_announcer.announced.empty());
  EXPECT_EQ(Rows(), (Rows_t{"directory|GONE"}));
  Port(dlg).OpenRow(0);
  EXPECT_EQ(Port(dlg).RowKind(0), "Opening...");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ListedSince(), (Listed{"U Disk\\GONE", "U Disk\\GONE"}));
}

// The display pulled out during a listing ahead: the window says the
// connection is lost, as the watch would.
TEST_F(CListAheadTest, TheConnectionLostDuringOneIsTold) {
  CDotlinkDlg& dlg = BrowseTree();
  Rest();
  ASSERT_TRUE(Port(dlg).ListingAhead());
  m_bridges.Unplug(0);
  ASSERT_TRUE(PumpUntil([&] { return Port(dlg).ConnectButton()->isEnabled(); }));
  EXPECT_EQ(Port(dlg).RowKind(0), "Closed!");
  EXPECT_FALSE(Port(dlg).ListingAhead());
}

// Close during a listing ahead: "Closed!" stays, whatever the listing cut
// off by the close posts on its way out.
TEST_F(CListAheadTest, CloseDuringOneStaysClosed) {
  CDotlinkDlg& dlg = BrowseTree();
  Rest();
  ASSERT_TRUE(Port(dlg).ListingAhead());
  Port(dlg).OnBnClickedClose();
  for (int i = 0; i < 20; ++i) Drain();
  EXPECT_EQ(Rows(), (Rows_t{"Closed!|"}));
  EXPECT_TRUE(Port(dlg).ConnectButton()->isEnabled());
}

}  // namespace
}  // namespace dialog_test
