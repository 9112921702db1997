// SPDX-License-Identifier: GPL-3.0-or-later
// Exact virtual times of the line: one byte is 10 bits at 230400 baud, so
// byte i of a burst from t0 is complete at t0 + floor((i + 1) * 1e10 / 230400)
// ns (43402 ns for the first), and reports are handed over at whole
// milliseconds.
#include <gtest/gtest.h>

#include <vector>

#include "link/command_codes.h"
#include "sim_fixture.h"

namespace dotlink::sim::test {
namespace {

class ChipTimingTest : public SimTest {
 protected:
  TimeNs Now() { return m_clock.Now(); }
};

TEST_F(ChipTimingTest, PacedCodeIsAnsweredWithinThePause) {
  Attach();
  // Bytes go out at 0, 50 and 100 ms; the third is complete at 100043402,
  // the three reply bytes have arrived by 100173610, readable at 101 ms.
  ASSERT_TRUE(m_host->SendPaced(Code(2 * CMD_CONNECT)));
  EXPECT_EQ(Now(), Ms(100));
  std::vector<TimedReport> reports = m_host->ReadReports(50);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].readAt, Ms(101));
  EXPECT_EQ(reports[0].data, Reply(CMD_CONNECT));
}

TEST_F(ChipTimingTest, PathRequestIsAnsweredTwentyMillisecondsAfterItsLastByte) {
  Attach();
  // The backslash follows the third code byte at once and is complete at
  // 100086805; the display answers at 120086805, readable at 121 ms.
  ASSERT_TRUE(m_host->SendPaced(PathRequest(CMD_LIST_UDISK, "\\")));
  std::vector<TimedReport> reports = m_host->ReadReports(kReplySilenceMs);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].readAt, Ms(121));
}

TEST_F(ChipTimingTest, IdleTimeEndsARequestExactlyAtTwentyMilliseconds) {
  // Five bytes written at t are complete at t + 217013; a byte written
  // `pause` later is complete at t + pause + 43402, so the line was idle
  // for pause - 173611 ns.
  struct Case {
    TimeNs pause;
    Bytes expected;
  };
  const Case cases[] = {
      {Ms(20) + 173611 - 1, PathRequest(CMD_READ_UDISK, "\\A.TXT")},
      {Ms(20) + 173611, PathRequest(CMD_READ_UDISK, "\\A")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pause);
    CEmulatedBridge& bridge = Attach();
    ASSERT_TRUE(m_host->Write(PathRequest(CMD_READ_UDISK, "\\A")));
    m_clock.Advance(c.pause);
    ASSERT_TRUE(m_host->Write(ToBytes(".TXT")));
    EXPECT_EQ(m_host->ReadReply(), Reply(CMD_READ_UDISK));
    EXPECT_EQ(bridge.Counters().lastRequest, c.expected);
    EXPECT_EQ(bridge.Counters().requests[CMD_READ_UDISK], 1);
  }
}

TEST_F(ChipTimingTest, LongReplyTakesExactlyTheLineTime) {
  CEmulatedBridge& bridge = Attach();
  std::vector<std::uint8_t> content(4093);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i % 251);
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\BIG.BIN", content));
  m_host->Exchange(PathRequest(CMD_READ_UDISK, "\\BIG.BIN"));

  const TimeNs start = Ms(10'000);
  m_clock.SleepUntil(start, nullptr);
  ASSERT_TRUE(m_host->SendPaced(Code(2 * CMD_UDISK_READ_RESULT)));
  const std::vector<TimedReport> reports = m_host->ReadReports(kReplySilenceMs);

  // The 4096-byte reply starts at +100043402 and its last byte arrives
  // floor(4096 * 1e10 / 230400) = 177777777 ns later, at +277821179: one
  // report per millisecond from +101 ms to +278 ms.
  Bytes expected = Reply(CMD_UDISK_READ_RESULT, content);
  EXPECT_EQ(Concatenate(reports), expected);
  ASSERT_EQ(reports.size(), 178u);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].readAt, start + Ms(101 + static_cast<TimeNs>(i)));
    EXPECT_LE(reports[i].data.size(), 63u);
  }
  EXPECT_EQ(Now(), start + Ms(278 + kReplySilenceMs));
}

TEST_F(ChipTimingTest, ReportsDoNotDependOnWhenTheHostReads) {
  CEmulatedBridge& bridge = Attach();
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\A.TXT", std::string(500, 'a')));
  std::vector<std::size_t> sizes[2];
  for (TimeNs lateness : {TimeNs{0}, Ms(1000)}) {
    m_host->Exchange(PathRequest(CMD_READ_UDISK, "\\A.TXT"));
    m_clock.SleepUntil((Now() / Ms(1000) + 1) * Ms(1000), nullptr);
    ASSERT_TRUE(m_host->Write(Code(2 * CMD_UDISK_READ_RESULT)));
    m_clock.Advance(lateness);
    for (const TimedReport& report : m_host->ReadReports(kReplySilenceMs)) {
      sizes[lateness == 0 ? 0 : 1].push_back(report.data.size());
    }
  }
  // 503 bytes from +130208 ns: the first arrives in the first millisecond,
  // the last at +21961805 ns.
  EXPECT_EQ(sizes[0].size(), 22u);
  EXPECT_EQ(sizes[0], sizes[1]);
}

TEST_F(ChipTimingTest, FullTransmitFifoHoldsTheWriterBack) {
  CEmulatedBridge& bridge = Attach();
  ASSERT_TRUE(m_host->Write(Bytes(4096, 0x00)));
  // The last write returns once at most 480 bytes wait: when byte 3615
  // starts, floor(3615 * 1e10 / 230400) ns after the burst began.
  EXPECT_EQ(Now(), 156901041);
  std::uint8_t status[7] = {kFeatureUartStatus};
  ASSERT_EQ(m_host->Device().GetFeatureReport(status, sizeof status), 7);
  EXPECT_EQ(status[1] << 8 | status[2], 480);
  EXPECT_EQ(bridge.Counters().bytesReceived, 3615u);

  m_clock.SleepUntil(177777777 - 1, nullptr);
  EXPECT_EQ(bridge.Counters().bytesReceived, 4095u);
  m_clock.SleepUntil(177777777, nullptr);
  EXPECT_EQ(bridge.Counters().bytesReceived, 4096u);
}

}  // namespace
}  // namespace dotlink::sim::test
