// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated host controller behind the USB transport, in virtual time:
// OUT transfers queued ahead go out one per 1 ms frame as the chip has room,
// IN transfers keep the reply while the program is away and are kept until
// reaped, and the claimed interface is the program's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hiduart/cp2110_reports.h"
#include "hiduart/usb_hid_device.h"
#include "link/command_codes.h"
#include "sim_fixture.h"

namespace dotlink::sim::test {
namespace {

class UsbHostControllerTest : public SimTest {
 protected:
  UsbHostControllerTest() : SimTest(ETransport::Usb) {}
  TimeNs Now() { return m_clock.Now(); }
};

// The interface claimed directly, as the transport sees it.
std::unique_ptr<IUsbInterface> ClaimConfigured(CEmulatedBridge& bridge) {
  std::unique_ptr<IUsbInterface> usb = bridge.Claim(nullptr);
  if (usb == nullptr) return usb;
  auto enable = cp2110::EncodeUartEnable(true);
  cp2110::UartConfig config;
  config.baudRate = kDisplaySettings.baudRate;
  config.dataBits = kDisplaySettings.dataBits;
  auto line = cp2110::EncodeUartConfig(config);
  EXPECT_GT(usb->Control(kHidRequestTypeOut, kHidSetReport, kHidFeatureReportType | enable[0],
                         kBridgeInterface, enable.data(), enable.size()),
            0);
  EXPECT_GT(usb->Control(kHidRequestTypeOut, kHidSetReport, kHidFeatureReportType | line[0],
                         kBridgeInterface, line.data(), line.size()),
            0);
  return usb;
}

TEST_F(UsbHostControllerTest, QueuedOutTransfersKeepTheLineBusyOneReportPerFrame) {
  CEmulatedBridges bridges{ETransport::Usb};
  CEmulatedBridge& bridge = bridges.AddBridge();
  std::unique_ptr<IUsbInterface> usb = ClaimConfigured(bridge);
  ASSERT_NE(usb, nullptr);
  // 65 reports of 63 bytes, all queued at 0: nothing waits for the chip.
  std::vector<std::array<std::uint8_t, kUsbReportBytes>> reports(65);
  for (std::uint32_t i = 0; i < reports.size(); ++i) {
    reports[i].fill(0);
    reports[i][0] = 63;
    ASSERT_TRUE(usb->SubmitOut(i, reports[i].data(), 64));
  }
  EXPECT_EQ(Now(), 0);
  // At most one report a frame: by 3.5 ms the chip has taken four.
  m_clock.SleepUntil(Ms(3) + Ms(1) / 2, nullptr);
  std::vector<UsbCompletion> done(100);
  EXPECT_EQ(usb->Reap(done.data(), done.size(), 0), 4);
  // Then only as its 480-byte buffer makes room, and the line never runs
  // dry: the 4095 bytes are across when back to back they would be.
  std::size_t completed = 4;
  while (completed < reports.size()) {
    const int count = usb->Reap(done.data(), done.size(), 1000);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) EXPECT_EQ(done[i].status, UsbTransferStatus::Completed);
    completed += static_cast<std::size_t>(count);
  }
  m_clock.SleepUntil(177777777, nullptr);
  EXPECT_EQ(bridge.Counters().bytesReceived, 4095u);
}

TEST_F(UsbHostControllerTest, CancelledOutTransfersNeverReachTheLine) {
  CEmulatedBridges bridges{ETransport::Usb};
  CEmulatedBridge& bridge = bridges.AddBridge();
  std::unique_ptr<IUsbInterface> usb = ClaimConfigured(bridge);
  ASSERT_NE(usb, nullptr);
  std::vector<std::array<std::uint8_t, kUsbReportBytes>> reports(20);
  for (std::uint32_t i = 0; i < reports.size(); ++i) {
    reports[i].fill(0);
    reports[i][0] = 63;
    ASSERT_TRUE(usb->SubmitOut(i, reports[i].data(), 64));
  }
  m_clock.SleepUntil(Ms(2) + Ms(1) / 2, nullptr);
  usb->CancelOut();
  std::vector<UsbCompletion> done(100);
  const int count = usb->Reap(done.data(), done.size(), 0);
  ASSERT_EQ(count, 20);
  int cancelled = 0;
  for (int i = 0; i < count; ++i) cancelled += done[i].status == UsbTransferStatus::Cancelled;
  EXPECT_EQ(cancelled, 17);
  m_clock.SleepUntil(Ms(1000), nullptr);
  EXPECT_EQ(bridge.Counters().bytesReceived, 3u * 63);
}

TEST_F(UsbHostControllerTest, TheReplyWaitsInTheQueuedTransfersWhileTheProgramIsAway) {
  CEmulatedBridge& bridge = Attach();
  Bytes content(20'000);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i % 251);
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\BIG.BIN", content));
  m_host->Exchange(PathRequest(CMD_READ_UDISK, "\\BIG.BIN"));
  ASSERT_TRUE(m_host->SendPaced(Code(2 * CMD_UDISK_READ_RESULT)));
  // Away for 1.5 s: the whole 0.87 s reply streams in meanwhile.
  m_clock.Advance(Ms(1500));
  EXPECT_EQ(m_host->ReadReply(), Reply(CMD_UDISK_READ_RESULT, content));
  EXPECT_EQ(bridge.DroppedReports(), 0u);
}

TEST_F(UsbHostControllerTest, BeyondTheQueuedTransfersReportsAreLost) {
  CEmulatedBridge& bridge = Attach();
  // 3.5 s of reply, one report per frame: more than the IN transfers hold.
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk)
                  .AddFile("\\HUGE.BIN", Bytes(80'000, static_cast<std::uint8_t>('x'))));
  m_host->Exchange(PathRequest(CMD_READ_UDISK, "\\HUGE.BIN"));
  ASSERT_TRUE(m_host->SendPaced(Code(2 * CMD_UDISK_READ_RESULT)));
  m_clock.Advance(Ms(5000));
  const Bytes reply = m_host->ReadReply();
  EXPECT_GT(bridge.DroppedReports(), 0u);
  EXPECT_LT(reply.size(), 80'003u);
  EXPECT_GE(reply.size(), kUsbInTransfers * 10);
}

// What a second program (BRLTTY's probe among them) meets while the
// interface is ours, in the middle of a reply: a refused claim and no
// hidraw node; the reply ends whole.
TEST_F(UsbHostControllerTest, ASecondClaimInTheMiddleOfAReplyIsRefused) {
  CEmulatedBridge& bridge = Attach();
  Bytes content(8'000, static_cast<std::uint8_t>('c'));
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\MID.BIN", content));
  m_host->Exchange(PathRequest(CMD_READ_UDISK, "\\MID.BIN"));
  ASSERT_TRUE(m_host->SendPaced(Code(2 * CMD_UDISK_READ_RESULT)));
  m_clock.Advance(Ms(200));

  HidOpenError error = HidOpenError::None;
  EXPECT_EQ(bridge.Claim(&error), nullptr);
  EXPECT_EQ(error, HidOpenError::Busy);
  EXPECT_EQ(bridge.Open(&error), nullptr);
  EXPECT_EQ(error, HidOpenError::NotFound);
  EXPECT_EQ(bridge.Driver(), "usbfs");

  EXPECT_EQ(m_host->ReadReply(), Reply(CMD_UDISK_READ_RESULT, content));
  // Released, the interface is usbhid's again.
  m_host.reset();
  EXPECT_EQ(bridge.Driver(), "usbhid");
}

TEST_F(UsbHostControllerTest, AnInterfaceWithoutADriverIsClaimedButHasNoHidrawNode) {
  BridgeOptions options;
  options.faults.noDriver = true;
  CEmulatedBridge& bridge = Attach(options);
  EXPECT_EQ(m_host->Exchange(Code(2 * CMD_CONNECT)), Reply(CMD_CONNECT));
  m_host.reset();
  EXPECT_EQ(bridge.Driver(), "");
  CEmulatedBridges hidraw{ETransport::Hidraw};
  hidraw.AddBridge(options);
  EXPECT_TRUE(hidraw.Enumerate(0, 0).empty());
  HidOpenError error = HidOpenError::None;
  EXPECT_EQ(hidraw.Open("sim:0", &error), nullptr);
  EXPECT_EQ(error, HidOpenError::NotFound);
}

}  // namespace
}  // namespace dotlink::sim::test
