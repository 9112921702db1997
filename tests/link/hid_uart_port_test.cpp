// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge port against scripted bridge operations, in virtual time.
#include "link/hid_uart_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "base/clock.h"
#include "tests/link/fake_hiduart.h"

using dotlink::Ms;
using testing::ElementsAre;

namespace {

// Each test runs on a virtual clock, so the fake's 600 ms read waits and the port's pauses advance
// time instantly. Each test still calls fake::Reset itself.
class PortTest : public testing::Test {
 protected:
  dotlink::CVirtualClock m_clock;
  // Declared after m_clock, so it is built after the clock and destroyed before it.
  dotlink::CScopedClock m_scoped{m_clock};

  // The byte count of each Write call, in log order.
  static std::vector<std::uint32_t> WriteSizes() {
    std::vector<std::uint32_t> sizes;
    for (const fake::Call& call : fake::CallsNamed("Write")) sizes.push_back(call.count);
    return sizes;
  }
  static std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const fake::Call& call : fake::Calls()) names.push_back(call.name);
    return names;
  }
  // Opens device 0 of a single-device script and forgets the calls so far.
  static void OpenOne(CHidUartPort& port) {
    const std::uint8_t probe[] = {0xFF, 0xFF, 0xB1};
    ASSERT_TRUE(port.Enumerate());
    ASSERT_TRUE(port.OpenAndSend(probe, 3, nullptr));
    // A copy of device 0's script survives while the logs and handle count clear, so tests see
    // only calls made after opening. The port's handle still names device 0.
    fake::Reset({fake::DeviceAt(0)});
  }
};

// Three bytes: two 0xFF and the connect code.
const std::uint8_t kProbe[] = {0xFF, 0xFF, 0xB1};

TEST_F(PortTest, StartsWithTheBridgeSettingsAndNoDevice) {
  fake::Reset({});
  CHidUartPort port;
  EXPECT_EQ(port.m_nBaudRate, 230400u);
  EXPECT_EQ(port.m_nDataBits, 3);
  EXPECT_EQ(port.m_nParity, 0);
  EXPECT_EQ(port.m_nStopBits, 0);
  EXPECT_EQ(port.m_nFlowControl, 0);
  EXPECT_EQ(port.m_nNumDevices, 0u);
  EXPECT_EQ(port.m_nDeviceIndex, 0u);
  EXPECT_EQ(port.m_hDevice, nullptr);
  EXPECT_FALSE(port.IsOpen());
}

// Enumerate rewinds the cursor even when it finds nothing, so 5 returns to 0.
TEST_F(PortTest, EnumerateWithNoBridgeIsFalseAndRewindsTheCursor) {
  fake::Reset({});
  CHidUartPort port;
  port.m_nDeviceIndex = 5;
  EXPECT_FALSE(port.Enumerate());
  EXPECT_EQ(port.m_nDeviceIndex, 0u);
  EXPECT_EQ(port.m_nNumDevices, 0u);
}

// The serial string is read first, and the cursor moves past the device that opened, to 1 after
// device 0.
TEST_F(PortTest, OpenAndSendConfiguresTheDeviceBeforeWriting) {
  fake::Reset({fake::Device{}});
  CHidUartPort port;
  ASSERT_TRUE(port.Enumerate());
  std::uint32_t written = 0;
  ASSERT_TRUE(port.OpenAndSend(kProbe, 3, &written));
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(port.m_nDeviceIndex, 1u);
  EXPECT_TRUE(port.IsOpen());
  const auto strings = fake::CallsNamed("GetString");
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].count, HID_UART_GET_SERIAL_STR);
  ASSERT_EQ(fake::CallsNamed("SetUartConfig").size(), 1u);
  EXPECT_EQ(fake::CallsNamed("SetUartConfig")[0].count, 1u) << "230400 baud 8N1, no flow control";
  // 600 ms read and write time-outs, packed by the fake as read*10000+write.
  EXPECT_EQ(fake::CallsNamed("SetTimeouts")[0].count, 600u * 10000 + 600u);
  EXPECT_THAT(fake::Written(0), ElementsAre(0xFF, 0xFF, 0xB1));
}

// Each way a device can refuse: it is skipped, left closed, and the probe
// goes on with the next device.
TEST_F(PortTest, OpenAndSendSkipsEveryKindOfFailingDevice) {
  struct Case {
    const char* name;
    fake::Device first;
  };
  // Each variant fails at a different step. noBytes fails its first write with zero bytes taken.
  fake::Device noString, noOpen, noConfig, noTimeouts, noBytes;
  noString.stringFails = true;
  noOpen.openFails = true;
  noConfig.configFails = true;
  noTimeouts.timeoutsFails = true;
  noBytes.failWritesFrom = 0;
  const Case cases[] = {{"serial string unreadable", noString},
                        {"cannot be opened", noOpen},
                        {"cannot be configured", noConfig},
                        {"time-outs refused", noTimeouts},
                        {"takes no bytes", noBytes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The failing device comes first and a good one second, so success proves the probe went on;
    // the cursor ends at 2.
    fake::Reset({c.first, fake::Device{}});
    CHidUartPort port;
    ASSERT_TRUE(port.Enumerate());
    ASSERT_TRUE(port.OpenAndSend(kProbe, 3, nullptr));
    EXPECT_EQ(port.m_nDeviceIndex, 2u);
    // Only the good device's handle may remain, so a failing device that had opened must have been
    // closed.
    EXPECT_EQ(fake::OpenHandles(), 1) << "the failing device was left open";
    // Only the no-bytes case reaches a write on device 0, and with failingWriteTakes 0 nothing is
    // recorded even then.
    EXPECT_TRUE(fake::Written(0).empty() || c.first.failWritesFrom == 0);
    EXPECT_THAT(fake::Written(1), ElementsAre(0xFF, 0xFF, 0xB1));
  }
}

// Six bridges, one per outcome, plus two from GetUnlistedDevices counted as claimed elsewhere. The
// string failure and the config failure make openFailed 2. The silent device, which opened but
// took no bytes, is the one opened.
TEST_F(PortTest, TheProbeReportSortsEveryBridgeByWhatStoppedIt) {
  fake::Device denied, busy, inUse, gone, noConfig, silent;
  denied.openFails = true;
  denied.openStatus = HID_UART_DEVICE_ACCESS_ERROR;
  busy.openFails = true;
  busy.openStatus = HID_UART_DEVICE_BUSY;
  inUse.openFails = true;
  inUse.openStatus = HID_UART_DEVICE_IN_USE;
  gone.stringFails = true;
  noConfig.configFails = true;
  silent.failWritesFrom = 0;  // opened and set up, but the probe went nowhere
  fake::Reset({denied, busy, inUse, gone, noConfig, silent});
  fake::SetClaimedElsewhere(2);
  CHidUartPort port;
  ASSERT_TRUE(port.Enumerate());
  EXPECT_FALSE(port.OpenAndSend(kProbe, 3, nullptr));
  const dotlink::ProbeReport& report = port.Probe();
  EXPECT_EQ(report.bridges, 6u);
  EXPECT_EQ(report.inUse, 1u);
  EXPECT_EQ(report.claimedElsewhere, 2u);
  EXPECT_EQ(report.accessDenied, 1u);
  EXPECT_EQ(report.busy, 1u);
  EXPECT_EQ(report.openFailed, 2u);
  EXPECT_EQ(report.opened, 1u);

  // A new attempt starts a new report.
  fake::Reset({});
  // Enumerate starts a fresh report, zeroing every count even when no bridge is found.
  EXPECT_FALSE(port.Enumerate());
  EXPECT_EQ(port.Probe().bridges, 0u);
  EXPECT_EQ(port.Probe().accessDenied, 0u);
  EXPECT_EQ(port.Probe().claimedElsewhere, 0u);
}

// Both devices fail, so the cursor sits at 2. Later OpenAndSend calls try nothing until Enumerate
// rewinds.
TEST_F(PortTest, WhenEveryDeviceFailsTheCursorStaysAtTheEndUntilEnumerate) {
  fake::Device refuses;
  refuses.failWritesFrom = 0;
  fake::Reset({refuses, refuses});
  CHidUartPort port;
  ASSERT_TRUE(port.Enumerate());
  EXPECT_FALSE(port.OpenAndSend(kProbe, 3, nullptr));
  EXPECT_EQ(port.m_nDeviceIndex, 2u);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(fake::OpenHandles(), 0);

  const std::size_t callsBefore = fake::CallsNamed("Open").size();
  EXPECT_FALSE(port.OpenAndSend(kProbe, 3, nullptr));
  EXPECT_EQ(fake::CallsNamed("Open").size(), callsBefore) << "no device may be tried again";

  // The script is edited through DeviceAt without a Reset, so the logs stay. Device 0 still fails
  // and device 1 now succeeds, leaving the cursor at 2.
  fake::DeviceAt(1).failWritesFrom = -1;
  ASSERT_TRUE(port.Enumerate());
  EXPECT_TRUE(port.OpenAndSend(kProbe, 3, nullptr));
  EXPECT_EQ(port.m_nDeviceIndex, 2u);
}

// A second OpenAndSend while device 0 is open closes it and opens device 1, leaving one handle.
TEST_F(PortTest, AProbeCanMoveOnFromAnOpenDevice) {
  fake::Reset({fake::Device{}, fake::Device{}});
  CHidUartPort port;
  ASSERT_TRUE(port.Enumerate());
  ASSERT_TRUE(port.OpenAndSend(kProbe, 3, nullptr));
  ASSERT_TRUE(port.OpenAndSend(kProbe, 3, nullptr));  // first device's answer was wrong
  EXPECT_EQ(port.m_nDeviceIndex, 2u);
  EXPECT_EQ(fake::OpenHandles(), 1);
  EXPECT_EQ(fake::Written(1).size(), 3u);
}

TEST_F(PortTest, WriteSendsTheCodeBytesOneAtATimeWithPausesAfterTheFirstTwo) {
  fake::Reset({fake::Device{}});
  CHidUartPort port;
  OpenOne(port);
  const dotlink::TimeNs start = m_clock.Now();
  EXPECT_EQ(port.Write(kProbe, 3), 3u);
  // Write first checks the handle is still open, then flushes, before any byte goes.
  EXPECT_EQ(CallNames().front(), "IsOpened");
  EXPECT_EQ(fake::CallsNamed("FlushBuffers").at(0).count, 3u) << "both directions flushed first";
  const auto writes = fake::CallsNamed("Write");
  ASSERT_EQ(writes.size(), 3u);
  // Times are measured from after OpenOne: 50 ms pauses follow the first and second code bytes.
  EXPECT_EQ(writes[0].at - start, 0);
  EXPECT_EQ(writes[1].at - start, Ms(50));
  EXPECT_EQ(writes[2].at - start, Ms(100));
  EXPECT_EQ(m_clock.Now() - start, Ms(100)) << "no pause after the third byte";
}

TEST_F(PortTest, WriteChunksTheRestAtMost4096Bytes) {
  struct Case {
    std::uint32_t length;
    std::vector<std::uint32_t> sizes;
  };
  // After three single code bytes, the rest goes in pieces of up to 4096. For 5000 that is 3 +
  // 4096 + 901. A 2-byte write sends only two single bytes, and iota data checks the order across
  // pieces.
  const Case cases[] = {{5000, {1, 1, 1, 4096, 901}},
                        {4099, {1, 1, 1, 4096}},
                        {8195, {1, 1, 1, 4096, 4096}},
                        {2, {1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    fake::Reset({fake::Device{}});
    CHidUartPort port;
    OpenOne(port);
    std::vector<std::uint8_t> data(c.length);
    std::iota(data.begin(), data.end(), 0);
    EXPECT_EQ(port.Write(data.data(), c.length), c.length);
    EXPECT_EQ(WriteSizes(), c.sizes);
    EXPECT_EQ(fake::Written(0), data);
  }
}

TEST_F(PortTest, AFailingWriteStopsWithTheBytesTakenSoFar) {
  struct Case {
    int failFrom;
    std::uint32_t failingTakes;
    std::uint32_t expected;
  };
  // failFrom counts write calls. At 1, the second code byte fails and 1 byte counts. At 3, the
  // first 4096 piece fails, so 3 plus its 100 taken gives 103.
  const Case cases[] = {{1, 0, 1}, {0, 0, 0}, {3, 100, 103}, {3, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failFrom);
    fake::Reset({fake::Device{}});
    CHidUartPort port;
    OpenOne(port);
    fake::DeviceAt(0).failWritesFrom = c.failFrom;
    fake::DeviceAt(0).failingWriteTakes = c.failingTakes;
    std::vector<std::uint8_t> data(5000, 0x41);
    EXPECT_EQ(port.Write(data.data(), 5000), c.expected);
  }
}

TEST_F(PortTest, ReadTakesOneBytePerCallUntilATimeOutThenFlushes) {
  fake::Reset({fake::Device{}});
  CHidUartPort port;
  OpenOne(port);
  fake::DeviceAt(0).incoming = {0xFF, 0xFF, 0xB8, 0x02};
  std::uint8_t buffer[16] = {};
  // Four bytes come at one per call; the fifth Read call times out, which ends the reply before
  // the flush.
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 4u);
  EXPECT_THAT(std::vector<std::uint8_t>(buffer, buffer + 4), ElementsAre(0xFF, 0xFF, 0xB8, 0x02));
  const auto reads = fake::CallsNamed("Read");
  ASSERT_EQ(reads.size(), 5u);
  for (const fake::Call& read : reads) EXPECT_EQ(read.count, 1u);
  EXPECT_EQ(CallNames().back(), "FlushBuffers");
}

TEST_F(PortTest, ReadStopsAtMaxLengthAndZeroStillFlushes) {
  fake::Reset({fake::Device{}});
  CHidUartPort port;
  OpenOne(port);
  fake::DeviceAt(0).incoming = {1, 2, 3, 4, 5};
  std::uint8_t buffer[4] = {};
  // Three calls fill maxLength 3, so no read waits for a time-out.
  EXPECT_EQ(port.Read(buffer, 3), 3u);
  EXPECT_EQ(fake::CallsNamed("Read").size(), 3u);

  // A copy of device 0 forgets the first part's calls while the port stays open.
  fake::Reset({fake::DeviceAt(0)});
  // A zero-length read makes no Read call but still flushes once.
  EXPECT_EQ(port.Read(buffer, 0), 0u);
  EXPECT_TRUE(fake::CallsNamed("Read").empty());
  EXPECT_EQ(fake::CallsNamed("FlushBuffers").size(), 1u);
}

TEST_F(PortTest, AClosedPortCallsNothing) {
  fake::Reset({fake::Device{}});
  CHidUartPort port;
  std::uint8_t buffer[4];
  EXPECT_EQ(port.Read(buffer, 4), 0u);
  EXPECT_EQ(port.Write(kProbe, 3), 0u);
  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.IsOpen());
  // Without Enumerate nothing is opened, so Read and Write return 0, Close reports true, and no
  // bridge call is made.
  EXPECT_TRUE(fake::Calls().empty());
}

TEST_F(PortTest, CloseFlushesThenClosesAndTheDestructorCloses) {
  fake::Reset({fake::Device{}});
  {
    CHidUartPort port;
    OpenOne(port);
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(port.m_hDevice, nullptr);
    // Close flushes before closing and clears the handle.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"FlushBuffers", "Close"}));
    // Reopening resets the log, so the calls checked after the scope are the destructor's alone.
    OpenOne(port);
  }
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"FlushBuffers", "Close"}))
      << "the destructor closes the device";
}

// ---- Hold-ups ---------------------------------------------------------------

// The code's bytes may have pauses between them; the rest of a request may
// not: the gap limit holds from the third byte to the end of the write. A
// write the bridge reports as gapped (or timed out) stops there and counts
// as a cut request.
TEST_F(PortTest, TheRestOfARequestMayNotPauseAndAGapCutsIt) {
  struct Case {
    const char* name;
    int gapAtWrite;
    HID_UART_STATUS failWith;  // the call that fails
    std::uint32_t written;
    std::uint32_t cut;
  };
  // Write calls 0-2 are the code bytes, 3 is the first 4096 piece and 4 is the 901-byte rest. A
  // gap at 3 taking 100 gives 3 + 100 = 103; a gap at 4 gives 3 + 4096 + 100 = 4199. Either is one
  // cut request.
  const Case cases[] = {
      {"whole", -1, HID_UART_SUCCESS, 5000, 0},
      {"gap in the first piece", 3, HID_UART_WRITE_GAP, 103, 1},
      {"gap in the last piece", 4, HID_UART_WRITE_GAP, 4199, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset({fake::Device{}});
    CHidUartPort port;
    OpenOne(port);
    fake::DeviceAt(0).gapAtWrite = c.gapAtWrite;
    fake::DeviceAt(0).gapTakes = 100;
    std::vector<std::uint8_t> data(5000, 0x41);
    EXPECT_EQ(port.Write(data.data(), 5000), c.written);
    EXPECT_EQ(port.CutRequests(), c.cut);
    EXPECT_EQ(port.HeldUp(), c.cut != 0);
    std::vector<std::uint32_t> limits;
    for (const fake::Call& call : fake::CallsNamed("SetWriteGapLimit"))
      limits.push_back(call.count);
    // The limit is 0 before the code, raised to kRequestGapLimitMs after the third byte, and set
    // back to 0 even when a gap cuts the write.
    EXPECT_THAT(limits, ElementsAre(0u, dotlink::kRequestGapLimitMs, 0u));
    // The limit comes after the third byte's write, before the fourth's.
    const std::vector<std::string> names = CallNames();
    // Counts Write calls logged before the second SetWriteGapLimit, the one that raises the limit.
    // Exactly three places it after the last code byte and before any piece of the rest.
    const auto limit = std::find(names.begin(), names.end(), "SetWriteGapLimit") + 1;
    EXPECT_EQ(std::count(names.begin(), std::find(limit, names.end(), "SetWriteGapLimit"), "Write"),
              3);
  }
  // A bare code has nothing after it to guard.
  fake::Reset({fake::Device{}});
  CHidUartPort port;
  OpenOne(port);
  EXPECT_EQ(port.Write(kProbe, 3), 3u);
  // With nothing after the code, every limit logged stays 0.
  for (const fake::Call& call : fake::CallsNamed("SetWriteGapLimit")) EXPECT_EQ(call.count, 0u);
  // ResetHoldUps clears the hold-up state, leaving HeldUp false.
  port.ResetHoldUps();
  EXPECT_FALSE(port.HeldUp());
}

// A reply read while the bridge reports an overrun may have lost bytes on
// the way in: it counts as incomplete. The status is asked only when bytes
// came, before the flush that would forget it.
TEST_F(PortTest, AReplyWithAnOverrunCountsAsIncomplete) {
  // The same four-byte reply is read with and without a scripted overrun; only the overrun case
  // adds an incomplete reply.
  for (const bool overrun : {false, true}) {
    SCOPED_TRACE(overrun);
    fake::Reset({fake::Device{}});
    CHidUartPort port;
    OpenOne(port);
    fake::DeviceAt(0).overrun = overrun;
    fake::DeviceAt(0).incoming = {0xFF, 0xFF, 0xC6, 0x41};
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(port.IncompleteReplies(), overrun ? 1u : 0u);
    const std::vector<std::string> names = CallNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "GetUartStatus");
    EXPECT_EQ(names.back(), "FlushBuffers");
    // The queue is empty now, so this read returns nothing and the status is not asked again.
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(fake::CallsNamed("GetUartStatus").size(), 1u) << "no status for an empty reply";
  }
}

// A reply read from the start of the pause that follows its request: its
// first byte may wait for the pause and the read time-out together, the
// next ones for the time-out alone, as when reading starts after the pause.
TEST_F(PortTest, AReplyReadDuringThePauseCountsSilenceFromItsEnd) {
  fake::Reset({fake::Device{}});
  CHidUartPort port;
  OpenOne(port);
  fake::DeviceAt(0).incoming = {0xFF, 0xFF, 0xB4};
  std::uint8_t buffer[8] = {};
  const dotlink::TimeNs start = m_clock.Now();
  // 50 is the pause in ms. The first SetTimeouts raises the read time-out to 600 + 50 = 650, and
  // the second restores 600 once the first byte has arrived.
  EXPECT_EQ(port.ReadReply(buffer, sizeof buffer, 50), 3u);
  std::vector<std::uint32_t> timeouts;
  for (const fake::Call& call : fake::CallsNamed("SetTimeouts")) timeouts.push_back(call.count);
  // Read and write time-outs, as the fake logs them.
  EXPECT_THAT(timeouts, ElementsAre(650u * 10000 + 600, 600u * 10000 + 600));
  // The bytes came at once; the fourth read waited out the pause and the
  // time-out (the fake's reads wait 600 ms).
  EXPECT_EQ(m_clock.Now() - start, Ms(600));
}

}  // namespace
