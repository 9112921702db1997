// SPDX-License-Identifier: GPL-3.0-or-later
// Closing during a paste: the window close (after its question), the Close
// command and a stop signal all let the paste end first and say so in a
// spoken status row, while the window keeps running; a close during a copy
// is at once. On the emulated display in virtual time, with the worker held
// mid-paste at a gate.
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include "tests/ui/dialog_transfer_fixture.h"
#include "tests/worker/gated_backend.h"
#include "ui/dialog/dialog_resources.h"

namespace dialog_test {
namespace {

// 60,000 bytes go out in about 950 data reports; the gate holds the worker
// after 200 of them, in the middle of the file's content.
constexpr std::size_t kPasteSize = 60'000;
constexpr int kReportsBeforeTheGate = 200;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 0x2545F491u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

class CCloseDuringTransferTest : public CTransferTest {
 protected:
  // A test that failed half-way leaves its window open: the window's worker
  // stops before the gate it calls through goes, and never waits at it.
  ~CCloseDuringTransferTest() override {
    m_gated.Release();
    m_dlg.reset();
  }

  // Every bridge call goes through the gate from here on.
  device_test::CGatedBackend m_gated{m_bridges};
  CScopedBackend m_useGated{m_gated};
};

enum class EClose { Window, CloseCommand, Signal };

// Closes the window one of the three ways a user can while a paste is out.
void CloseBy(CDotlinkDlg& dlg, EClose how) {
  switch (how) {
    case EClose::Window:
      EXPECT_FALSE(dlg.close());
      break;
    case EClose::Signal:
      Port(dlg).CloseForSignal();
      break;
    case EClose::CloseCommand:
      Port(dlg).CloseButton()->click();
      break;
  }
}

TEST_F(CCloseDuringTransferTest, APasteUnderWayEndsWholeBeforeTheWindowCloses) {
  struct Case {
    const char* name;
    EClose how;
    const char* waitingRow;
  };
  const Case cases[] = {
      {"the window's close, answered Yes", EClose::Window, kStatusClosingAfterPaste},
      {"a stop signal", EClose::Signal, kStatusClosingAfterPaste},
      {"the Close command", EClose::CloseCommand, kStatusDisconnectingAfterPaste},
  };
  const std::string content = Pattern(kPasteSize);
  AddTransferDisplay();
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A name of its own for each case: a paste that stored nothing cannot
    // pass for one that stored the file whole.
    const std::string name = "BIG" + std::to_string(++run) + ".TXT";
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    m_files.openPath = m_folder.filePath(QString::fromStdString(name));
    WriteLocal(m_files.openPath, content);
    m_boxes.asked.clear();
    m_gated.ArmWrite(kReportsBeforeTheGate);
    Port(dlg).PasteFromPcButton()->click();
    ASSERT_TRUE(m_gated.WaitUntilBlocked());
    // Should a close wait for the worker on this thread, the gate opens
    // after a while all the same, so the test fails instead of hanging.
    std::promise<void> finished;
    std::thread watchdog([this, done = finished.get_future()] {
      if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        m_gated.Release();
      }
    });

    // The close returns at once while the worker stands mid-file: the window
    // is not held up by the paste.
    CloseBy(dlg, c.how);
    if (dlg.result() == IDCANCEL) {
      // Ended at once: the program destroys the dialog, which stops the
      // worker mid-file.
      m_dlg.reset();
      ADD_FAILURE() << "the dialog ended during the paste; the display holds "
                    << (DisplayFile(name) == content ? "the whole file" : "a cut file");
    } else {
      EXPECT_EQ(Port(dlg).RowKind(0), c.waitingRow);
      Drain();  // announcements are made once the event that moved the focus is handled
      EXPECT_EQ(m_announcer.announced.empty() ? std::string() : m_announcer.announced.back(),
                c.waitingRow);
      EXPECT_TRUE(Port(dlg).IsBusy());
      EXPECT_TRUE(Port(dlg).IsClosePending());
      // Asking again changes nothing and asks nothing more.
      const std::size_t asked = m_boxes.asked.size();
      EXPECT_EQ(asked, c.how == EClose::Window ? 1u : 0u);
      if (c.how != EClose::CloseCommand) {
        EXPECT_FALSE(dlg.close());
        EXPECT_EQ(m_boxes.asked.size(), asked);
      }
      Drain();
      EXPECT_EQ(Port(dlg).RowKind(0), c.waitingRow);

      m_gated.Release();
      if (c.how == EClose::CloseCommand) {
        // Disconnected once the display has the file, after its outcome.
        EXPECT_TRUE(PumpUntil([&] { return Port(dlg).RowKind(0) == "Closed!"; }));
        EXPECT_EQ(m_boxes.asked.empty() ? QString() : m_boxes.asked[0].text,
                  "Paste file successfully!");
        EXPECT_TRUE(Port(dlg).ConnectButton()->isEnabled());
      } else {
        // Closed once the display has the file, with no message in the way.
        EXPECT_TRUE(PumpUntil([&] { return dlg.result() == IDCANCEL; }));
        EXPECT_EQ(m_boxes.asked.size(), asked);
      }
      EXPECT_FALSE(Port(dlg).IsClosePending());
      EXPECT_TRUE(DisplayFile(name) == content) << "the display holds a cut file";
      m_dlg.reset();
    }
    finished.set_value();
    watchdog.join();
  }
}

// Nothing is written to the display during a copy: the window closes at
// once, as it always did.
TEST_F(CCloseDuringTransferTest, ACopyUnderWayDoesNotHoldTheClose) {
  CDotlinkDlg& dlg = BrowseUDisk();
  dlg.show();
  m_files.savePath = m_folder.filePath(QStringLiteral("BOOK.TXT"));
  Select("BOOK.TXT");
  m_gated.ArmRead();
  Port(dlg).CopyToPcButton()->click();
  ASSERT_TRUE(m_gated.WaitUntilBlocked());
  EXPECT_TRUE(dlg.close());
  EXPECT_EQ(dlg.result(), IDCANCEL);
  EXPECT_FALSE(Port(dlg).IsClosePending());
  m_gated.Release();
  m_dlg.reset();
  EXPECT_FALSE(QFileInfo::exists(m_files.savePath));
}

// A close during a batch of pastes waits for the file under way, as for one
// file, and starts no further file. The Close command shows the batch's
// summary before it disconnects.
TEST_F(CCloseDuringTransferTest, ABatchEndsAfterTheFileUnderWay) {
  const EClose hows[] = {EClose::Window, EClose::Signal, EClose::CloseCommand};
  const std::string content = Pattern(kPasteSize);
  AddTransferDisplay();
  int run = 0;
  for (const EClose how : hows) {
    SCOPED_TRACE(static_cast<int>(how));
    ++run;
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    dlg.show();
    QStringList files;
    for (const char* stem : {"FIRST", "SECOND", "THIRD"}) {
      const QString name = QStringLiteral("%1%2.TXT").arg(QLatin1String(stem)).arg(run);
      files.append(m_folder.filePath(name));
      WriteLocal(files.back(), content);
    }
    m_files.openPaths = files;
    m_boxes.asked.clear();
    m_gated.ArmWrite(kReportsBeforeTheGate);
    Port(dlg).OnBnClickedPasteFromPc();
    ASSERT_TRUE(m_gated.WaitUntilBlocked());
    CloseBy(dlg, how);
    EXPECT_TRUE(Port(dlg).IsClosePending());
    m_gated.Release();
    const std::string first = "FIRST" + std::to_string(run) + ".TXT";
    const std::string second = "SECOND" + std::to_string(run) + ".TXT";
    if (how == EClose::CloseCommand) {
      EXPECT_TRUE(PumpUntil([&] { return Port(dlg).RowKind(0) == "Closed!"; }));
      ASSERT_EQ(m_boxes.asked.size(), 1u);
      EXPECT_EQ(m_boxes.asked[0].text, "1 file pasted, stopped, 2 not started.");
    } else {
      EXPECT_TRUE(PumpUntil([&] { return dlg.result() == IDCANCEL; }));
      EXPECT_EQ(m_boxes.asked.size(), how == EClose::Window ? 1u : 0u);  // the exit question
    }
    EXPECT_TRUE(DisplayFile(first) == content) << "the display holds a cut file";
    EXPECT_EQ(DisplayFile(second), "<missing>");
    m_dlg.reset();
  }
}

}  // namespace
}  // namespace dialog_test
