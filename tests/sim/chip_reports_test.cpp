// SPDX-License-Identifier: GPL-3.0-or-later
// The chip's feature and data reports, and what its UART settings do.
#include <gtest/gtest.h>

#include <vector>

#include "link/command_codes.h"
#include "sim_fixture.h"

namespace dotlink::sim::test {
namespace {

using ChipReportsTest = SimTest;

Bytes ConfigReport(const UartSettings& s) {
  return {kFeatureUartConfig,
          static_cast<std::uint8_t>(s.baudRate >> 24),
          static_cast<std::uint8_t>(s.baudRate >> 16),
          static_cast<std::uint8_t>(s.baudRate >> 8),
          static_cast<std::uint8_t>(s.baudRate),
          s.parity,
          s.flowControl,
          s.dataBits,
          s.stopBits};
}

TEST_F(ChipReportsTest, GetReportsAnswerTheChipsState) {
  Attach();
  IHidDevice& device = m_host->Device();
  std::uint8_t version[3] = {kFeatureVersion};
  ASSERT_EQ(device.GetFeatureReport(version, sizeof version), 3);
  EXPECT_EQ(version[1], 0x0A);

  std::uint8_t enable[2] = {kFeatureUartEnable};
  ASSERT_EQ(device.GetFeatureReport(enable, sizeof enable), 2);
  EXPECT_EQ(enable[1], 1);

  const UartSettings settings{9600, 2, 1, 2, 1};
  const Bytes set = ConfigReport(settings);
  ASSERT_EQ(device.SendFeatureReport(set.data(), set.size()), 9);
  std::uint8_t config[9] = {kFeatureUartConfig};
  ASSERT_EQ(device.GetFeatureReport(config, sizeof config), 9);
  EXPECT_EQ(Bytes(config, config + 9), set);

  std::uint8_t shortBuffer[8] = {kFeatureUartConfig};
  EXPECT_EQ(device.GetFeatureReport(shortBuffer, sizeof shortBuffer), -1);
  std::uint8_t unknown[9] = {0x47};
  EXPECT_EQ(device.GetFeatureReport(unknown, sizeof unknown), -1);
}

TEST_F(ChipReportsTest, RefusesSettingsTheChipDoesNotKnow) {
  CEmulatedBridge& bridge = Attach();
  const UartSettings bad[] = {
      {299, 0, 0, 3, 0},    {1'000'001, 0, 0, 3, 0}, {230400, 5, 0, 3, 0},
      {230400, 0, 2, 3, 0}, {230400, 0, 0, 4, 0},    {230400, 0, 0, 3, 2},
  };
  for (const UartSettings& settings : bad) {
    const Bytes report = ConfigReport(settings);
    EXPECT_EQ(m_host->Device().SendFeatureReport(report.data(), report.size()), -1);
  }
  EXPECT_EQ(bridge.Settings(), kDisplaySettings);
  const std::uint8_t shortConfig[8] = {kFeatureUartConfig, 0, 3, 0x84, 0, 0, 0, 3};
  EXPECT_EQ(m_host->Device().SendFeatureReport(shortConfig, sizeof shortConfig), -1);
  const std::uint8_t badPurge[] = {kFeaturePurgeFifos, 4};
  EXPECT_EQ(m_host->Device().SendFeatureReport(badPurge, sizeof badPurge), -1);
}

TEST_F(ChipReportsTest, RefusesMalformedDataReports) {
  CEmulatedBridge& bridge = Attach();
  struct Case {
    Bytes report;
  };
  const Case cases[] = {
      {{0x00, 0xFF}},        // no data bytes
      {Bytes(65, 0x40)},     // id 64
      {{0x03, 0xFF, 0xFF}},  // shorter than its id says
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_host->Device().WriteReport(c.report.data(), c.report.size()), -1);
  }
  // A report padded beyond its id sends only the id's count of bytes.
  const Bytes padded = {0x03, 0xFF, 0xFF, 0xB1, 0x00, 0x00};
  EXPECT_EQ(m_host->Device().WriteReport(padded.data(), padded.size()), 6);
  EXPECT_EQ(m_host->ReadReply(), Reply(CMD_CONNECT));
  EXPECT_EQ(bridge.Counters().bytesReceived, 3u);
}

TEST_F(ChipReportsTest, DisplayUnderstandsOnlyItsOwnLineSettings) {
  struct Case {
    const char* name;
    bool enabled;
    UartSettings settings;
    TimeNs firstByteDone;  // 0: nothing is sent
  };
  const Case cases[] = {
      {"display's settings", true, kDisplaySettings, 43402},
      {"disabled", false, kDisplaySettings, 0},
      {"115200 baud", true, {115200, 0, 0, 3, 0}, 86805},
      {"even parity", true, {230400, 2, 0, 3, 0}, 43402},
      {"hardware flow control", true, {230400, 0, 1, 3, 0}, 43402},
      {"7 data bits", true, {230400, 0, 0, 2, 0}, 43402},
      {"long stop bit", true, {230400, 0, 0, 3, 1}, 43402},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEmulatedBridge& bridge = Attach();
    ASSERT_TRUE(m_host->Configure(c.settings));
    const std::uint8_t enable[] = {kFeatureUartEnable, static_cast<std::uint8_t>(c.enabled)};
    ASSERT_EQ(m_host->Device().SendFeatureReport(enable, sizeof enable), 2);
    ASSERT_TRUE(m_host->Write(Code(2 * CMD_CONNECT)));
    const bool understood = c.enabled && c.settings == kDisplaySettings;
    EXPECT_EQ(m_host->ReadReply(), understood ? Reply(CMD_CONNECT) : Bytes());
    const DisplayCounters counters = bridge.Counters();
    EXPECT_EQ(counters.requests[CMD_CONNECT], understood ? 1 : 0);
    EXPECT_EQ(counters.bytesReceived + counters.bytesGarbled, c.enabled ? 3u : 0u);
    if (c.firstByteDone != 0) {
      // The line runs at the configured rate, understood or not.
      CEmulatedBridge& timed = Attach();
      ASSERT_TRUE(m_host->Configure(c.settings));
      const TimeNs t = m_clock.Now();
      ASSERT_TRUE(m_host->Write(Bytes{0x00}));
      m_clock.SleepUntil(t + c.firstByteDone - 1, nullptr);
      const DisplayCounters before = timed.Counters();
      EXPECT_EQ(before.bytesReceived + before.bytesGarbled, 0u);
      m_clock.SleepUntil(t + c.firstByteDone, nullptr);
      const DisplayCounters after = timed.Counters();
      EXPECT_EQ(after.bytesReceived + after.bytesGarbled, 1u);
    }
  }
}

TEST_F(ChipReportsTest, TransmitPurgeDropsWhatIsNotOnTheLineYet) {
  CEmulatedBridge& bridge = Attach();
  ASSERT_TRUE(m_host->Write(Bytes(480, 0x00)));
  m_clock.SleepUntil(Ms(1), nullptr);
  // By 1 ms bytes 0..23 have started (byte 23 at 998263 ns, complete at
  // 1041666 ns); the other 456 are dropped.
  ASSERT_TRUE(m_host->Purge(kPurgeTransmit));
  std::uint8_t status[7] = {kFeatureUartStatus};
  ASSERT_EQ(m_host->Device().GetFeatureReport(status, sizeof status), 7);
  EXPECT_EQ(status[1] << 8 | status[2], 0);
  m_clock.SleepUntil(Ms(1000), nullptr);
  EXPECT_EQ(bridge.Counters().bytesReceived, 24u);
  // The line is free again for what comes next.
  ASSERT_TRUE(m_host->Write(Code(2 * CMD_CONNECT)));
  EXPECT_EQ(m_host->ReadReply(), Reply(CMD_CONNECT));
}

// The chip's receive purge drops the bytes in its FIFO, those that arrived
// since the last USB frame; the reports the system took from it before stay
// queued for the program, and what arrives later is not touched.
TEST_F(ChipReportsTest, ReceivePurgeDropsWhatTheChipHoldsNotWhatTheSystemQueued) {
  CEmulatedBridge& bridge = Attach();
  std::vector<std::uint8_t> content(2000);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i % 251);
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\A.BIN", content));
  m_host->Exchange(PathRequest(CMD_READ_UDISK, "\\A.BIN"));
  const TimeNs start = Ms(10'000);
  m_clock.SleepUntil(start, nullptr);
  ASSERT_TRUE(m_host->Write(Code(2 * CMD_UDISK_READ_RESULT)));
  // The reply starts when the code is complete, 130208 ns later; 50 ms on,
  // 1152 of its bytes have arrived, all but the last few already in reports.
  m_clock.SleepUntil(start + 130208 + Ms(50), nullptr);
  std::uint8_t status[7] = {kFeatureUartStatus};
  ASSERT_EQ(m_host->Device().GetFeatureReport(status, sizeof status), 7);
  const std::size_t inChip = static_cast<std::size_t>(status[3] << 8 | status[4]);
  EXPECT_GT(inChip, 0u);
  EXPECT_LT(inChip, 24u) << "no more than one frame's bytes wait in the chip";
  ASSERT_TRUE(m_host->Purge(kPurgeReceive));
  ASSERT_EQ(m_host->Device().GetFeatureReport(status, sizeof status), 7);
  EXPECT_EQ(status[3] << 8 | status[4], 0);

  const Bytes reply = Reply(CMD_UDISK_READ_RESULT, content);
  Bytes expected(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(1152 - inChip));
  expected.insert(expected.end(), reply.begin() + 1152, reply.end());
  EXPECT_EQ(m_host->ReadReply(), expected);
}

}  // namespace
}  // namespace dotlink::sim::test
