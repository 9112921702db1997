// SPDX-License-Identifier: GPL-3.0-or-later
// The command line and BRLTTY sharing the display: one line on standard
// error when it borrows the display BRLTTY holds and one when it gives it
// back, why when BRLTTY lends nothing, and why a connection was lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "cli/exit_status.h"
#include "cli/program.h"
#include "sim/emulated_bridges.h"
#include "tests/worker/fake_brltty.h"
#include "worker/braille_server.h"

namespace {

struct Said {
  int status = -1;
  std::string err;
};

struct BrlttyCase {
  const char* name;
  bool noBorrow;
  fake_brltty::Options options;
  int status;
  std::vector<const char*> lines;  // on standard error, in this order
  bool brlttyOnlineAfter;
};

// `dotlink-cli [--no-borrow] ls /` in process, over the USB transport, with
// BRLTTY holding the only bridge.
Said ListWhileBrlttyHolds(const BrlttyCase& c) {
  dotlink::CVirtualClock clock;
  dotlink::CScopedClock scopedClock(clock);
  dotlink::sim::CEmulatedBridges bridges(dotlink::ETransport::Usb);
  dotlink::sim::CEmulatedBridge& display = bridges.AddBridge();
  display.UseMemoryStorage(dotlink::sim::StorageId::UDisk);
  fake_brltty::CFakeBrltty brltty(&display, c.options);
  dotlink::SetHidBackend(&bridges);
  dotlink::SetBrailleServer(&brltty);
  std::vector<const char*> argv = {"dotlink-cli"};
  if (c.noBorrow) argv.push_back("--no-borrow");
  argv.push_back("ls");
  argv.push_back("/");
  testing::internal::CaptureStderr();
  Said said;
  said.status = dotlink::RunDotlinkCli(static_cast<int>(argv.size()), argv.data());
  said.err = testing::internal::GetCapturedStderr();
  dotlink::SetBrailleServer(nullptr);
  dotlink::SetHidBackend(nullptr);
  EXPECT_EQ(brltty.Online(), c.brlttyOnlineAfter) << said.err;
  EXPECT_FALSE(brltty.Suspended()) << "the loan outlived the program";
  return said;
}

fake_brltty::Options FailingResumes() {
  fake_brltty::Options o;
  o.resumesThatFail = 2;
  return o;
}
fake_brltty::Options Refusing() {
  fake_brltty::Options o;
  o.refuses = true;
  return o;
}

class CliBrltty : public testing::TestWithParam<BrlttyCase> {};

TEST_P(CliBrltty, SaysOneLineEachWay) {
  const BrlttyCase& c = GetParam();
  const Said said = ListWhileBrlttyHolds(c);
  EXPECT_EQ(said.status, c.status) << said.err;
  std::size_t from = 0;
  for (const char* line : c.lines) {
    const std::size_t at = said.err.find(line, from);
    EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << said.err;
    if (at != std::string::npos) from = at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBrltty,
    testing::Values(
        BrlttyCase{"Borrowed",
                   false,
                   {},
                   kExitOk,
                   {"dotlink-cli: The display is borrowed from BRLTTY",
                    "dotlink-cli: The display is given back to BRLTTY.\n"},
                   true},
        BrlttyCase{"NotTakenBack",
                   false,
                   FailingResumes(),
                   kExitOk,
                   {"dotlink-cli: The display is borrowed from BRLTTY",
                    "dotlink-cli: BRLTTY could not take the display back"},
                   false},
        BrlttyCase{"Refused",
                   false,
                   Refusing(),
                   kExitNoDisplay,
                   {"Not Open!\n", "would not lend it to this user (Authentication failed)"},
                   true},
        BrlttyCase{"NoBorrow", true, {}, kExitNoDisplay, {"Not Open!\n", "usually BRLTTY"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A borrowed display pulled out in the middle of a listing: why the
// connection ended, then that BRLTTY could not take it back.
TEST(CliBrlttyLoss, ALostConnectionSaysWhy) {
  dotlink::CVirtualClock clock;
  dotlink::CScopedClock scopedClock(clock);
  dotlink::sim::CEmulatedBridges bridges(dotlink::ETransport::Usb);
  dotlink::sim::CEmulatedBridge& display = bridges.AddBridge();
  display.UseMemoryStorage(dotlink::sim::StorageId::UDisk);
  fake_brltty::CFakeBrltty brltty(&display, {});
  dotlink::SetHidBackend(&bridges);
  dotlink::SetBrailleServer(&brltty);
  // The connect probe's bytes cross, the listing's do not all.
  dotlink::sim::BridgeFaults faults = display.Faults();
  faults.unplugAfterBytes = 20;
  display.SetFaults(faults);
  const char* argv[] = {"dotlink-cli", "ls", "/U Disk/"};
  testing::internal::CaptureStderr();
  const int status = dotlink::RunDotlinkCli(3, argv);
  const std::string err = testing::internal::GetCapturedStderr();
  dotlink::SetBrailleServer(nullptr);
  dotlink::SetHidBackend(nullptr);
  EXPECT_EQ(status, kExitNoDisplay) << err;
  EXPECT_NE(err.find("The display was unplugged."), std::string::npos) << err;
  EXPECT_NE(err.find("BRLTTY could not take the display back"), std::string::npos) << err;
}

}  // namespace
