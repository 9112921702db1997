// SPDX-License-Identifier: GPL-3.0-or-later
// The display BRLTTY shows the screen on, borrowed for the connection and
// given back: what the worker asks of BRLTTY, what each answer comes to,
// and that BRLTTY has its display again however the connection ends.
#include "worker/display_loan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/worker/device_fixture.h"
#include "tests/worker/fake_brltty.h"

namespace {

using dotlink::ELoan;
using fake_brltty::CFakeBrltty;

// A BRLTTY installed for the life of a test.
class CScopedBrltty {
 public:
  CScopedBrltty(dotlink::sim::CEmulatedBridge* bridge, fake_brltty::Options options)
      : brltty(bridge, std::move(options)) {
    dotlink::SetBrailleServer(&brltty);
  }
  ~CScopedBrltty() { dotlink::SetBrailleServer(nullptr); }
  CFakeBrltty brltty;
};

struct Connected {
  bool borrowing = false;  // "Borrowing the display from BRLTTY..." was posted
  LPARAM opened = -2;      // the open request's value
};

// Prepare and the open request, as the window and the command line connect.
Connected ConnectThroughLoan(device_test::CWorkerRig& rig) {
  Connected c;
  if (!rig.Prepare()) return c;
  MSG msg = rig.Request(WM_DEV_OPEN);
  if (msg.message == WM_DEV_BORROWING) {
    c.borrowing = true;
    EXPECT_TRUE(::Eventually([&] { return rig.window.TryGet(msg); }, std::chrono::minutes(2)));
  }
  EXPECT_EQ(msg.message, WM_DEV_OPENED);
  c.opened = msg.lParam;
  return c;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Borrowed over the USB transport: the display works as any other, and
// BRLTTY has it open again once the worker has let go.
TEST(DisplayLoan, BorrowedForTheConnectionAndGivenBack) {
  device_test::CWorkerRig rig(device_test::EBackend::Usb);
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
  display.UseMemoryStorage(dotlink::sim::StorageId::UDisk).AddFile("\\A.TXT", "a");
  CScopedBrltty scoped(&display, {});
  ASSERT_TRUE(scoped.brltty.Online());
  ASSERT_TRUE(display.IsClaimedElsewhere());

  const Connected c = ConnectThroughLoan(rig);
  EXPECT_TRUE(c.borrowing);
  EXPECT_EQ(c.opened, 0);
  EXPECT_TRUE(scoped.brltty.Suspended());
  EXPECT_TRUE(rig.worker.Loan().borrowed);
  EXPECT_GT(rig.List("\\U Disk\\").lParam, 0);

  rig.worker.Shutdown();
  EXPECT_FALSE(scoped.brltty.Suspended());
  EXPECT_TRUE(scoped.brltty.Online());
  EXPECT_TRUE(display.IsClaimedElsewhere());
  EXPECT_FALSE(rig.worker.TakeNotTakenBack());
}

// Each answer of a BRLTTY that lends nothing, and what the user reads.
struct RefusalCase {
  const char* name;
  fake_brltty::Options options;
  bool holdsOurBridge;  // else another program holds it, BRLTTY runs elsewhere
  bool borrowing;       // the status row said it was borrowing
  ELoan state;
  const char* words;  // in the reasons
};

class DisplayLoanRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DisplayLoanRefusal, LeavesBrlttyAsItWasAndSaysWhy) {
  const RefusalCase& c = GetParam();
  device_test::CWorkerRig rig(device_test::EBackend::Usb);
  dotlink::sim::BridgeOptions options;
  options.faults.claimedElsewhere = !c.holdsOurBridge;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay(options);
  CScopedBrltty scoped(c.holdsOurBridge ? &display : nullptr, c.options);

  const Connected connected = ConnectThroughLoan(rig);
  EXPECT_EQ(connected.borrowing, c.borrowing);
  EXPECT_EQ(connected.opened, -1);
  EXPECT_EQ(rig.worker.Loan().asked.state, c.state);
  EXPECT_FALSE(scoped.brltty.Suspended());
  EXPECT_EQ(scoped.brltty.Suspends(), 0);
  const std::string reasons =
      Joined(dotlink::DescribeConnectFailure(rig.worker.m_port.Probe(), rig.worker.Loan().asked));
  EXPECT_NE(reasons.find(c.words), std::string::npos) << reasons;
}

fake_brltty::Options NotRunning() {
  fake_brltty::Options o;
  o.running = false;
  return o;
}
fake_brltty::Options Refusing() {
  fake_brltty::Options o;
  o.refuses = true;
  return o;
}
fake_brltty::Options LentElsewhere() {
  fake_brltty::Options o;
  o.lentElsewhere = true;
  return o;
}
fake_brltty::Options OnAnotherDisplay() {
  fake_brltty::Options o;
  o.otherDevice = "usb:vendorIdentifier=0X0F4E+productIdentifier=0X0100+serialNumber=F1";
  return o;
}
fake_brltty::Options Searching() {
  fake_brltty::Options o;
  o.otherDevice = "";  // no device open: looking for one
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayLoanRefusal,
    ::testing::Values(RefusalCase{"NoBrltty", NotRunning(), false, false, ELoan::NotHeld,
                                  "usually BRLTTY"},
                      RefusalCase{"BrlttyOnAnotherDisplay", OnAnotherDisplay(), false, false,
                                  ELoan::NotHeld, "usually BRLTTY"},
                      RefusalCase{"BrlttyProbingTheBridge", Searching(), false, false,
                                  ELoan::Probing, "BRLTTY is trying the bridge"},
                      RefusalCase{"BrlApiRefusesThisUser", Refusing(), true, false, ELoan::Refused,
                                  "would not lend it to this user (Authentication failed)"},
                      RefusalCase{"LentToAnotherProgram", LentElsewhere(), true, true, ELoan::Busy,
                                  "has lent it to another program"}),
    [](const auto& info) { return std::string(info.param.name); });

// --no-borrow leaves BRLTTY alone: the reason is the one of a bridge
// another program holds.
TEST(DisplayLoan, NoBorrowLeavesBrlttyAlone) {
  device_test::CWorkerRig rig(device_test::EBackend::Usb);
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
  CScopedBrltty scoped(&display, {});
  rig.worker.SetMayBorrow(false);
  EXPECT_FALSE(rig.Prepare());
  EXPECT_EQ(scoped.brltty.Suspends(), 0);
  EXPECT_TRUE(scoped.brltty.Online());
  const std::string reasons =
      Joined(dotlink::DescribeConnectFailure(rig.worker.m_port.Probe(), rig.worker.Loan().asked));
  EXPECT_NE(reasons.find("usually BRLTTY"), std::string::npos) << reasons;
}

// Lent, but nothing answers on it (a display switched off), or hidraw
// cannot reach a bridge without a driver: given back at once, and said.
TEST(DisplayLoan, ALoanThatConnectsToNothingIsGivenBackAtOnce) {
  const struct {
    device_test::EBackend transport;
    bool silent;
    ELoan state;
    const char* words;
  } kCases[] = {
      {device_test::EBackend::Usb, true, ELoan::LentNoAnswer, "it did not answer"},
      {device_test::EBackend::Hidraw, false, ELoan::LentUnreachable, "claiming its USB"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.words);
    device_test::CWorkerRig rig(c.transport);
    dotlink::sim::BridgeOptions options;
    options.faults.silent = c.silent;
    dotlink::sim::CEmulatedBridge& display = rig.AddDisplay(options);
    CScopedBrltty scoped(&display, {});
    const Connected connected = ConnectThroughLoan(rig);
    EXPECT_TRUE(connected.borrowing);
    EXPECT_EQ(connected.opened, -1);
    EXPECT_EQ(rig.worker.Loan().asked.state, c.state);
    EXPECT_FALSE(rig.worker.Loan().borrowed);
    EXPECT_FALSE(scoped.brltty.Suspended());
    EXPECT_TRUE(scoped.brltty.Online());
    const std::string reasons =
        Joined(dotlink::DescribeConnectFailure(rig.worker.m_port.Probe(), rig.worker.Loan().asked));
    EXPECT_NE(reasons.find(c.words), std::string::npos) << reasons;
    EXPECT_EQ(reasons.find("usually BRLTTY"), std::string::npos) << reasons;
  }
}

// BRLTTY answers a resume even when it could not open the device; a second
// suspension and resume gets it back, and only a second failure is told.
TEST(DisplayLoan, ADisplayBrlttyDidNotTakeBackIsAskedOnceMore) {
  for (int failures : {1, 2}) {
    SCOPED_TRACE(failures);
    device_test::CWorkerRig rig(device_test::EBackend::Usb);
    dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
    fake_brltty::Options options;
    options.resumesThatFail = failures;
    CScopedBrltty scoped(&display, options);
    ASSERT_EQ(ConnectThroughLoan(rig).opened, 0);
    rig.worker.Shutdown();
    EXPECT_EQ(scoped.brltty.Suspends(), 2);
    EXPECT_EQ(scoped.brltty.Online(), failures == 1);
    EXPECT_EQ(rig.worker.TakeNotTakenBack(), failures == 2);
    EXPECT_FALSE(rig.worker.TakeNotTakenBack()) << "told once";
  }
}

// A display pulled out while borrowed: BRLTTY cannot open it again, and the
// user is told how to get braille back.
TEST(DisplayLoan, UnpluggedWhileBorrowedIsToldAsNotTakenBack) {
  device_test::CWorkerRig rig(device_test::EBackend::Usb);
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
  CScopedBrltty scoped(&display, {});
  ASSERT_EQ(ConnectThroughLoan(rig).opened, 0);
  rig.bridges.Unplug(0);
  EXPECT_EQ(rig.List("\\").lParam, -1);
  rig.worker.Shutdown();
  EXPECT_FALSE(scoped.brltty.Suspended());
  EXPECT_TRUE(rig.worker.TakeNotTakenBack());
}

}  // namespace

namespace {

// Just started (or the display just plugged in), BRLTTY shows its start
// message for seconds and refuses a suspension meanwhile: the worker asks
// again and borrows the display once it may, or gives up and says why.
TEST(DisplayLoan, ASuspensionRefusedDuringBrlttysStartIsAskedAgain) {
  for (const dotlink::TimeNs startMessage : {dotlink::Ms(4500), dotlink::Ms(9000)}) {
    SCOPED_TRACE(startMessage);
    device_test::CWorkerRig rig(device_test::EBackend::Usb);
    dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
    fake_brltty::Options options;
    options.startMessageUntil = rig.Now() + startMessage;
    CScopedBrltty scoped(&display, options);
    const bool waits = startMessage < dotlink::kSuspendRetryFor;
    EXPECT_EQ(ConnectThroughLoan(rig).opened, waits ? 0 : -1);
    EXPECT_EQ(rig.worker.Loan().asked.state, waits ? ELoan::Borrowed : ELoan::Failed);
    EXPECT_EQ(scoped.brltty.Suspended(), waits);
    rig.worker.Shutdown();  // gives it back while the stand-in is there
  }
}

}  // namespace
