// SPDX-License-Identifier: GPL-3.0-or-later
// Why the window is not connected, told in the list itself: "Not Open!" or
// "Closed!" in row 0, the reason in the rows below it, all heard once with
// row 0.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "link/hid_uart_port.h"
#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/dialog_resources.h"

namespace dialog_test {
namespace {

using Names = std::vector<std::string>;

bool Has(const std::string& text, const char* words) {
  return text.find(words) != std::string::npos;
}

class CConnectionTest : public CTransferTest {
 protected:
  // Row 0 is `status`, the one row below it says `words`, the list has the
  // focus on row 0, the window waits for Connect, and the screen reader
  // heard both rows once, together.
  void ExpectDisconnected(const char* status, const char* words) {
    const Rows_t rows = Rows();
    ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0], std::string(status) + "|");
    EXPECT_TRUE(Has(rows[1], words)) << rows[1];
    const std::string reason = rows[1].substr(0, rows[1].size() - 1);  // without "|"
    EXPECT_EQ(m_announcer.announced, Names{std::string(status) + " " + reason});
    EXPECT_TRUE(Port(*m_dlg).List()->hasFocus());
    EXPECT_EQ(Port(*m_dlg).SelectionMark(), 0);
    EXPECT_FALSE(Port(*m_dlg).IsBusy());
    EXPECT_TRUE(Port(*m_dlg).ConnectButton()->isEnabled());
    EXPECT_FALSE(Port(*m_dlg).GoBackButton()->isEnabled());
    // The reason is no file: nothing takes it as one.
    EXPECT_EQ(Port(*m_dlg).RowKind(1), rows[1].substr(0, rows[1].size() - 1));
    QTest::keyClick(Port(*m_dlg).List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(Port(*m_dlg).SelectedRows().empty());
    Drain();
    EXPECT_EQ(m_announcer.announced.size(), 1u);  // Ctrl+A said nothing
  }
};

// ---------------------------------------------------------------------------
// No display answered at start: the command line's words for each obstacle.

enum class Obstacle { NoBridge, Claimed, NoPermission, Held, OtherDotlink, Silent };

struct StartCase {
  const char* name;
  Obstacle obstacle;
  const char* words;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class CNotOpenTest : public CConnectionTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  void Arrange(Obstacle obstacle) {
    dotlink::sim::BridgeOptions options;
    switch (obstacle) {
      case Obstacle::NoBridge:
        return;
      case Obstacle::Claimed:
        options.faults.claimedElsewhere = true;
        break;
      case Obstacle::NoPermission:
        options.faults.openError = dotlink::HidOpenError::AccessDenied;
        break;
      case Obstacle::Held:
        options.faults.openError = dotlink::HidOpenError::Busy;
        break;
      case Obstacle::Silent:
        options.faults.silent = true;
        break;
      case Obstacle::OtherDotlink: {
        // Another Dotlink program is connected to the display's folder.
        for (const char* storage : {"U Disk", "SD Card"}) QDir(m_shared.path()).mkpath(storage);
        m_bridges.AddBridge().UseHostFolder(m_shared.path().toStdString());
        static const std::uint8_t kProbe[] = {0xFF, 0xFF, 0xB1};
        ASSERT_TRUE(m_holder.Enumerate());
        ASSERT_TRUE(m_holder.OpenAndSend(kProbe, 3, nullptr));
        return;
      }
    }
    m_bridges.AddBridge(options);
  }
  QTemporaryDir m_shared;
  CHidUartPort m_holder;
};

TEST_P(CNotOpenTest, SaysWhyInTheCommandLinesWords) {
  Arrange(GetParam().obstacle);
  CDotlinkDlg& dlg = Start();
  Activate(dlg);
  ASSERT_TRUE(Settle());
  Drain();
  // "Opening..." first, if the window was up in time for it.
  if (m_announcer.announced.size() == 2 && m_announcer.announced[0] == "Opening...")
    m_announcer.announced.erase(m_announcer.announced.begin());
  ExpectDisconnected("Not Open!", GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, CNotOpenTest,
    ::testing::Values(
        StartCase{"NoBridge", Obstacle::NoBridge,
                  "No bridge found: no USB device with id 10c4:ea80 is plugged in."},
        StartCase{"TakenByBrltty", Obstacle::Claimed, "That is usually BRLTTY"},
        StartCase{"NoPermission", Obstacle::NoPermission,
                  "(permission denied). Install Dotlink's udev rule 70-dotlink-bridge.rules"},
        StartCase{"HeldByAnotherProgram", Obstacle::Held, "another program holds it open"},
        StartCase{"InUseByAnotherDotlink", Obstacle::OtherDotlink,
                  "The display is in use by another Dotlink program."},
        StartCase{"NoDisplayAnswered", Obstacle::Silent,
                  "no display answered. Check that the display is switched on"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A connection lost under a request: "Not Open!" (a listing) or "Closed!"
// (a transfer), then why, from a fresh look at the bridges.

enum class Loss { Unplugged, TakenByBrltty, BridgeStillThere };

struct LossCase {
  const char* name;
  Loss loss;
  bool listing;  // else Ctrl+C of a file
  const char* status;
  const char* words;
};
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class CLostTest : public CConnectionTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(CLostTest, SaysWhy) {
  const LossCase& c = GetParam();
  CDotlinkDlg& dlg = BrowseUDisk();
  Activate(dlg);
  Select("BOOK.TXT");
  Drain();
  dotlink::sim::CEmulatedBridge& bridge = m_bridges.Bridge(0);
  bridge.Unplug();
  if (c.loss != Loss::Unplugged) {
    dotlink::sim::BridgeFaults faults;
    faults.claimedElsewhere = c.loss == Loss::TakenByBrltty;
    bridge.SetFaults(faults);
    bridge.Replug();
  }
  m_announcer.announced.clear();
  if (c.listing) {
    Port(dlg).RefreshList();
  } else {
    Port(dlg).CopyToClipboard();
  }
  ASSERT_TRUE(Settle());
  Drain();
  // "Opening..." or "Copying to Clipboard..." was heard first.
  ASSERT_EQ(m_announcer.announced.size(), 2u) << ::testing::PrintToString(m_announcer.announced);
  m_announcer.announced.erase(m_announcer.announced.begin());
  ExpectDisconnected(c.status, c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, CLostTest,
    ::testing::Values(LossCase{"UnpluggedUnderAListing", Loss::Unplugged, true, "Not Open!",
                               "The display was unplugged."},
                      LossCase{"UnpluggedUnderACopy", Loss::Unplugged, false, "Closed!",
                               "The display was unplugged."},
                      LossCase{"TakenByBrltty", Loss::TakenByBrltty, false, "Closed!",
                               "That is usually BRLTTY"},
                      LossCase{"BridgeStillThere", Loss::BridgeStillThere, true, "Not Open!",
                               "The connection to the display was lost. Press Connect"}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's own Close says nothing more, and neither does a result that
// comes in after it.
TEST_F(CConnectionTest, CloseNeedsNoReason) {
  CDotlinkDlg& dlg = BrowseUDisk();
  Port(dlg).OnBnClickedClose();
  EXPECT_EQ(Rows(), Rows_t{"Closed!|"});
  PostResult(WM_DEV_LISTED, nullptr, -1);
  Drain();
  EXPECT_EQ(Rows(), Rows_t{"Not Open!|"});
}

// ---------------------------------------------------------------------------
// Plugged in, pulled out: the bridge watch looks at the attached bridges once
// a second (timer 5, driven here in virtual time) and never sends anything
// while connected.

class CWatchTest : public CConnectionTest {
 protected:
  // The watch's next look, a second after the last.
  void Look() {
    m_clock.Advance(dotlink::Ms(kBridgeWatchPeriodMs));
    Port(*m_dlg).OnTimer(kBridgeWatchTimer);
  }
  std::uint64_t BytesSent(std::size_t bridge) {
    return m_bridges.Bridge(bridge).Counters().bytesReceived;
  }
};

// A display plugged in while the window shows why it is not connected is
// connected to at the second look that finds it, as at start: "Opening...",
// then the storages, heard without a key.
TEST_F(CWatchTest, ADisplayPluggedInIsConnectedWithinTwoSeconds) {
  AddDisplay();
  m_bridges.Unplug(0);
  CDotlinkDlg& dlg = Start();
  Activate(dlg);
  ASSERT_TRUE(Settle());
  Drain();
  EXPECT_EQ(Rows()[0], "Not Open!|");
  Look();
  Look();
  EXPECT_EQ(Rows()[0], "Not Open!|");
  m_announcer.announced.clear();
  const dotlink::TimeNs plugged = m_clock.Now();
  m_bridges.PlugIn(0);
  Look();  // finds it
  EXPECT_EQ(Rows()[0], "Not Open!|");
  // The moment of the look that connects: once it has, the worker's probe
  // moves the clock on by itself.
  const dotlink::TimeNs connectedAt = m_clock.Now() + dotlink::Ms(kBridgeWatchPeriodMs);
  Look();  // finds it again: connects
  EXPECT_LE(connectedAt - plugged, dotlink::Ms(2000));
  EXPECT_EQ(Port(dlg).RowKind(0), "Opening...");
  ASSERT_TRUE(Settle());
  Drain();
  EXPECT_EQ(Rows(), (Rows_t{"directory|U Disk", "directory|SD Card"}));
  EXPECT_EQ(m_announcer.announced, (Names{"Opening...", "directory U Disk"}));
  EXPECT_EQ(Port(dlg).SelectionMark(), 0);
  EXPECT_FALSE(Port(dlg).ConnectButton()->isEnabled());

  // Connected and idle: the looks send nothing.
  const std::uint64_t sent = BytesSent(0);
  for (int look = 0; look < 5; ++look) Look();
  EXPECT_EQ(BytesSent(0), sent);
  EXPECT_EQ(Rows(), (Rows_t{"directory|U Disk", "directory|SD Card"}));
}

// A bridge whose display does not answer is tried once; the watch tries it
// again only once it was unplugged and plugged in, and Connect always does.
TEST_F(CWatchTest, ABridgeThatDoesNotAnswerIsNotProbedAgainUntilReplugged) {
  dotlink::sim::BridgeOptions silent;
  silent.faults.silent = true;
  m_bridges.AddBridge(silent);
  m_bridges.Unplug(0);
  CDotlinkDlg& dlg = Start();
  ASSERT_TRUE(Settle());
  m_bridges.PlugIn(0);
  Look();
  Look();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_TRUE(Has(Rows()[1], "no display answered")) << Rows()[1];
  const std::uint64_t probed = BytesSent(0);
  EXPECT_GT(probed, 0u);
  for (int look = 0; look < 5; ++look) Look();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(BytesSent(0), probed);

  m_bridges.Unplug(0);
  Look();
  m_bridges.PlugIn(0);
  Look();
  EXPECT_EQ(BytesSent(0), probed);
  Look();
  ASSERT_TRUE(Settle());
  EXPECT_GT(BytesSent(0), probed);

  const std::uint64_t again = BytesSent(0);
  Port(dlg).ConnectButton()->click();
  ASSERT_TRUE(Settle());
  EXPECT_GT(BytesSent(0), again);
}

// The user's Close is not undone by the watch: the bridge was tried.
TEST_F(CWatchTest, CloseStaysClosed) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Port(dlg).OnBnClickedClose();
  for (int look = 0; look < 3; ++look) Look();
  EXPECT_EQ(Rows(), Rows_t{"Closed!|"});
}

// Pulled out while connected and idle: the next look shows "Closed!" and
// why, Connect usable, focus on row 0, heard once; plugged in again, it is
// connected to again.
TEST_F(CWatchTest, ADisplayPulledOutIsNoticedAtTheNextLook) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Activate(dlg);
  Open("U Disk");
  Drain();
  m_announcer.announced.clear();
  m_bridges.Unplug(0);
  Look();
  Drain();
  ExpectDisconnected("Closed!", "The display was unplugged.");
  EXPECT_EQ(Port(dlg).Worker().GetThreadId(), 0u);

  m_announcer.announced.clear();
  m_bridges.PlugIn(0);
  Look();
  Look();
  ASSERT_TRUE(Settle());
  Drain();
  EXPECT_EQ(Rows(), (Rows_t{"directory|U Disk", "directory|SD Card"}));
  EXPECT_EQ(m_announcer.announced, (Names{"Opening...", "directory U Disk"}));
}

// While a request is out, or a question is up, the watch waits: the
// request's own result tells of a lost connection.
TEST_F(CWatchTest, TheWatchWaitsForARequestAndForAQuestion) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  StartSingle(ETransferKind::CopyToPc);  // busy, no request out
  m_bridges.Unplug(0);
  Look();
  EXPECT_EQ(Port(dlg).RowKind(0), "Copying...");
  Port(dlg).OnBnClickedClose();

  m_bridges.PlugIn(0);
  QMessageBox question(QMessageBox::Question, QStringLiteral("q"), QStringLiteral("q"));
  question.setWindowModality(Qt::ApplicationModal);
  question.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &question);
  Look();
  Look();
  Look();
  EXPECT_EQ(Rows(), Rows_t{"Closed!|"});
  question.hide();
  Look();
  EXPECT_EQ(Rows(), Rows_t{"Closed!|"});  // Close: tried
}

// Where the system tells plug events (libusb, under the USB transport), a
// look follows each event at once: a display plugged in is connected to at
// the tick after it (a second, not two), one pulled out is noticed without
// a tick, and between events the window looks only every ten seconds.
TEST_F(CWatchTest, PlugEventsReplaceTheLookEverySecond) {
  dotlink::sim::CEmulatedBridges usb(dotlink::ETransport::Usb);
  usb.AddBridge().UseMemoryStorage(dotlink::sim::StorageId::UDisk).AddFile("\\A.TXT", "a");
  usb.Unplug(0);
  CScopedBackend scoped(usb);
  CDotlinkDlg& dlg = Start();
  Activate(dlg);
  ASSERT_TRUE(Settle());
  Drain();
  EXPECT_EQ(Rows()[0], "Not Open!|");
  EXPECT_EQ(Port(dlg).TimerPeriodMs(kBridgeWatchTimer), kBridgeWatchBesideEventsMs);

  m_announcer.announced.clear();
  usb.PlugIn(0);
  Drain();  // the event's look finds it
  EXPECT_EQ(Rows()[0], "Not Open!|");
  EXPECT_EQ(Port(dlg).TimerPeriodMs(kBridgeWatchTimer), kBridgeWatchPeriodMs);
  Look();  // the bridge has settled: connects
  EXPECT_EQ(Port(dlg).RowKind(0), "Opening...");
  ASSERT_TRUE(Settle());
  Drain();
  EXPECT_EQ(Rows()[0], "directory|U Disk");
  EXPECT_EQ(Port(dlg).TimerPeriodMs(kBridgeWatchTimer), kBridgeWatchBesideEventsMs);

  m_announcer.announced.clear();
  usb.Unplug(0);
  Drain();
  ExpectDisconnected("Closed!", "The display was unplugged.");
  // The window goes before the bridges it was told of.
  m_dlg.reset();
}

}  // namespace
}  // namespace dialog_test
