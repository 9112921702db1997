// SPDX-License-Identifier: GPL-3.0-or-later
// Why a connect attempt failed, from the emulated chip's faults through the
// worker's open request to the words the user reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/probe_report.h"
#include "tests/worker/device_fixture.h"

namespace {

using dotlink::HidOpenError;
using dotlink::sim::BridgeOptions;

struct DiagnosisCase {
  const char* name;
  std::vector<BridgeOptions> bridges;
  const char* words;  // what the first line must say
};

void PrintTo(const DiagnosisCase& c, std::ostream* os) { *os << c.name; }

BridgeOptions WithOpenError(HidOpenError error) {
  BridgeOptions options;
  options.faults.openError = error;
  return options;
}
BridgeOptions Claimed() {
  BridgeOptions options;
  options.faults.claimedElsewhere = true;
  return options;
}
BridgeOptions Silent() {
  BridgeOptions options;
  options.faults.silent = true;
  return options;
}

std::vector<std::string> DiagnoseConnect(const std::vector<BridgeOptions>& bridges) {
  device_test::CWorkerRig rig;
  for (const BridgeOptions& options : bridges) rig.AddDisplay(options);
  // As the window and the command line connect: a failed Prepare is no
  // bridge, else the open request's value.
  if (rig.Prepare()) {
    const MSG msg = rig.Request(WM_DEV_OPEN);
    EXPECT_EQ(msg.message, WM_DEV_OPENED);
    EXPECT_EQ(msg.lParam, -1) << "the connection was expected to fail";
  }
  return dotlink::DescribeProbe(rig.worker.m_port.Probe());
}

class ConnectDiagnosisTest : public ::testing::TestWithParam<DiagnosisCase> {};

TEST_P(ConnectDiagnosisTest, SaysWhichObstacleHeld) {
  const std::vector<std::string> lines = DiagnoseConnect(GetParam().bridges);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find(GetParam().words), std::string::npos) << lines.front();
  EXPECT_EQ(lines.size(), 1u) << "one obstacle, one line";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectDiagnosisTest,
    ::testing::Values(
        DiagnosisCase{"NoBridge", {}, "No bridge found: no USB device with id 10c4:ea80"},
        DiagnosisCase{"ClaimedByBrltty", {Claimed()}, "usually BRLTTY"},
        DiagnosisCase{"PermissionDenied",
                      {WithOpenError(HidOpenError::AccessDenied)},
                      "70-dotlink-bridge.rules"},
        DiagnosisCase{"HeldByAnotherProgram",
                      {WithOpenError(HidOpenError::Busy)},
                      "another program holds it open"},
        DiagnosisCase{"OpenFailed", {WithOpenError(HidOpenError::Other)}, "could not be opened"},
        DiagnosisCase{"NoDisplayAnswered", {Silent()}, "opened, but no display answered"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectDiagnosis, EveryObstacleOfSeveralBridgesIsNamed) {
  const std::vector<std::string> lines =
      DiagnoseConnect({WithOpenError(HidOpenError::AccessDenied), Silent(), Silent(), Claimed()});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("A bridge (USB id 10c4:ea80) is plugged in"), std::string::npos);
  EXPECT_NE(lines[1].find("A bridge was found, but this user may not open it"), std::string::npos);
  EXPECT_NE(lines[2].find("2 bridges were opened, but no display answered"), std::string::npos);
}

// A second program on a display another one is connected to (here a second
// port on a bridge that stands for the same display folder) sends it
// nothing, says why, and gets the display once the first has let go.
TEST(ConnectDiagnosis, ADisplayInUseIsLeftAloneAndNamed) {
  device_test::CTempDir folder;
  std::filesystem::create_directories(folder.Path() / "U Disk");
  std::filesystem::create_directories(folder.Path() / "SD Card");
  device_test::CWorkerRig rig;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
  dotlink::sim::CEmulatedBridge& sameDisplay = rig.AddDisplay();
  display.UseHostFolder(folder.Path());
  sameDisplay.UseHostFolder(folder.Path());
  ASSERT_EQ(rig.Connect(), 0);
  const dotlink::sim::DisplayCounters before = rig.Counters(0);

  static const std::uint8_t kProbe[] = {0xFF, 0xFF, 0xB1};
  CHidUartPort second;
  ASSERT_TRUE(second.Enumerate());
  EXPECT_FALSE(second.OpenAndSend(kProbe, 3, nullptr));
  EXPECT_EQ(second.Probe().inUse, 2u);
  const std::vector<std::string> lines = dotlink::DescribeProbe(second.Probe());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], dotlink::kDisplayInUseText);
  EXPECT_EQ(rig.Counters(0).bytesReceived, before.bytesReceived);
  EXPECT_EQ(rig.Counters(1).bytesReceived, 0u);
  // The first program still has its display.
  EXPECT_EQ(rig.List("\\").lParam, 3);

  rig.worker.Shutdown();
  ASSERT_TRUE(second.Enumerate());
  EXPECT_TRUE(second.OpenAndSend(kProbe, 3, nullptr));
  second.Close();
}

// Over hidraw the claimed bridge has no node left; over USB its interface
// is refused to a second claim. Either way it is counted, not listed.
TEST(ConnectDiagnosis, AClaimedBridgeIsNeitherListedNorOpenable) {
  const struct {
    device_test::EBackend transport;
    HidOpenError open;
  } kCases[] = {{device_test::EBackend::Hidraw, HidOpenError::NotFound},
                {device_test::EBackend::Usb, HidOpenError::Busy}};
  for (const auto& c : kCases) {
    device_test::CWorkerRig rig(c.transport);
    rig.AddDisplay(Claimed());
    EXPECT_TRUE(rig.bridges.Enumerate(0, 0).empty());
    const std::vector<dotlink::UsbBridgeInfo> unlisted =
        rig.bridges.UnlistedBridges(0x10c4, 0xea80);
    ASSERT_EQ(unlisted.size(), 1u);
    EXPECT_EQ(unlisted[0].hid.serial, "SIM0001");
    EXPECT_EQ(unlisted[0].driver, "usbfs");
    EXPECT_TRUE(rig.bridges.UnlistedBridges(0x10c4, 0xea81).empty());
    HidOpenError error = HidOpenError::None;
    EXPECT_EQ(rig.bridges.Open("sim:0", &error), nullptr);
    EXPECT_EQ(error, c.open);
  }
}

}  // namespace

// A bridge BRLTTY left without a driver (after a probe of its own that
// failed): hidraw has no node to open, so the user is told to plug it in
// again; the USB transport claims it and connects.
TEST(ConnectDiagnosis, ABridgeWithoutADriverIsOpenedOverUsbAndNamedOverHidraw) {
  BridgeOptions driverless;
  driverless.faults.noDriver = true;
  {
    device_test::CWorkerRig rig(device_test::EBackend::Hidraw);
    rig.AddDisplay(driverless);
    ASSERT_FALSE(rig.Prepare());
    const std::vector<std::string> lines = dotlink::DescribeProbe(rig.worker.m_port.Probe());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no driver holds it"), std::string::npos) << lines[0];
  }
  {
    device_test::CWorkerRig rig(device_test::EBackend::Usb);
    rig.AddDisplay(driverless);
    EXPECT_EQ(rig.Connect(), 0);
  }
}
