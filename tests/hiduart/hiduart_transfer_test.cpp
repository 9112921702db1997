// SPDX-License-Identifier: GPL-3.0-or-later
// UART settings, writes, reads and flushes over a scripted device, in
// virtual time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <optional>

#include "tests/hiduart/hiduart_fixture.h"

using dotlink::Ms;
using fakehid::Bytes;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// A data report carrying `count` bytes first, first + 1, ...
Bytes DataReport(std::uint8_t count, std::uint8_t first) {
  // The first byte is both the report id and the payload length, so DataReport(3, 1) gives {3, 1,
  // 2, 3}.
  Bytes report{count};
  for (std::uint8_t i = 0; i < count; ++i) report.push_back(static_cast<std::uint8_t>(first + i));
  return report;
}

// The values are computed in std::uint8_t, so they wrap past 255: Sequence(3, 254) gives 254, 255,
// 0.
Bytes Sequence(std::size_t size, std::uint8_t first = 0) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// A setting to pass to HidUart_SetUartConfig, with the exact feature report it must produce.
struct ConfigBytesCase {
  const char* name;
  std::uint32_t baud;
  std::uint8_t dataBits, parity, stopBits, flowControl;
  Bytes report;
};

TEST_F(HidUartTest, SetUartConfigSendsTheConfigReport) {
  OpenOneBridge();
  // Report 0x50 carries the baud rate big-endian in bytes 1 to 4 (230400 is 0x00038400, 9600 is
  // 0x00002580), followed by one byte for each of the other settings.
  const ConfigBytesCase cases[] = {
      {"230400 8N1, no flow control",
       230400,
       HID_UART_EIGHT_DATA_BITS,
       HID_UART_NO_PARITY,
       HID_UART_SHORT_STOP_BIT,
       HID_UART_NO_FLOW_CONTROL,
       {0x50, 0x00, 0x03, 0x84, 0x00, 0x00, 0x00, 0x03, 0x00}},
      {"9600 7E2, RTS/CTS",
       9600,
       HID_UART_SEVEN_DATA_BITS,
       HID_UART_EVEN_PARITY,
       HID_UART_LONG_STOP_BIT,
       HID_UART_RTS_CTS_FLOW_CONTROL,
       {0x50, 0x00, 0x00, 0x25, 0x80, 0x02, 0x01, 0x02, 0x01}},
  };
  for (const ConfigBytesCase& c : cases) {
    // The list is cleared before each case so that it holds only the report from that case's call.
    Device().features.clear();
    EXPECT_EQ(
        HidUart_SetUartConfig(m_hDevice, c.baud, c.dataBits, c.parity, c.stopBits, c.flowControl),
        HID_UART_SUCCESS)
        << c.name;
    EXPECT_THAT(Device().features, ElementsAre(c.report)) << c.name;
  }
}

// One setting and the status it must give. The raw codes test the edges of each accepted range.
struct ConfigCheckCase {
  const char* name;
  std::uint32_t baud;
  std::uint8_t dataBits, parity, stopBits, flowControl;
  HID_UART_STATUS status;
};

TEST_F(HidUartTest, SetUartConfigRefusesSettingsTheChipDoesNotHave) {
  OpenOneBridge();
  const ConfigCheckCase cases[] = {
      {"300 baud", 300, 3, 0, 0, 0, HID_UART_SUCCESS},
      {"1000000 baud", 1'000'000, 3, 0, 0, 0, HID_UART_SUCCESS},
      {"299 baud", 299, 3, 0, 0, 0, HID_UART_INVALID_PARAMETER},
      {"1000001 baud", 1'000'001, 3, 0, 0, 0, HID_UART_INVALID_PARAMETER},
      {"data bits code 4", 9600, 4, 0, 0, 0, HID_UART_INVALID_PARAMETER},
      {"parity code 5", 9600, 3, 5, 0, 0, HID_UART_INVALID_PARAMETER},
      {"stop bits code 2", 9600, 3, 0, 2, 0, HID_UART_INVALID_PARAMETER},
      {"flow control code 2", 9600, 3, 0, 0, 2, HID_UART_INVALID_PARAMETER},
  };
  for (const ConfigCheckCase& c : cases) {
    Device().features.clear();
    EXPECT_EQ(
        HidUart_SetUartConfig(m_hDevice, c.baud, c.dataBits, c.parity, c.stopBits, c.flowControl),
        c.status)
        << c.name;
    // A refused setting sends nothing to the device. An accepted one sends exactly one report.
    EXPECT_EQ(Device().features.size(), c.status == HID_UART_SUCCESS ? 1u : 0u) << c.name;
  }
}

TEST_F(HidUartTest, FailingFeatureReportsBecomeIoFailures) {
  OpenOneBridge();
  // Feature reports with these ids fail: 0x50 carries the UART configuration and 0x43 the purge.
  // Both calls must turn that failure into HID_UART_DEVICE_IO_FAILED.
  Device().failFeatures = {0x50, 0x43};
  EXPECT_EQ(HidUart_SetUartConfig(m_hDevice, 230400, 3, 0, 0, 0), HID_UART_DEVICE_IO_FAILED);
  EXPECT_EQ(HidUart_FlushBuffers(m_hDevice, true, true), HID_UART_DEVICE_IO_FAILED);
}

// A write size and the ids of the reports it must become. Each id is also that report's payload
// length.
struct SplitCase {
  std::uint32_t size;
  std::vector<std::uint8_t> reportIds;
};

TEST_F(HidUartTest, WriteSplitsIntoReportsOfAtMost63Bytes) {
  OpenOneBridge();
  const SplitCase cases[] = {
      {1, {1}},
      {63, {63}},
      {64, {63, 1}},
      {200, {63, 63, 63, 11}},
  };
  // The same open handle is reused for every case, so the record of written reports is cleared
  // first. For example, 200 bytes become 63 + 63 + 63 + 11.
  for (const SplitCase& c : cases) {
    Device().written.clear();
    const Bytes data = Sequence(c.size, 7);
    std::uint32_t written = 0;
    EXPECT_EQ(HidUart_Write(m_hDevice, data.data(), c.size, &written), HID_UART_SUCCESS);
    EXPECT_EQ(written, c.size);
    std::vector<std::uint8_t> ids;
    Bytes payload;
    for (const Bytes& report : Device().written) {
      ids.push_back(report[0]);
      // Each report is exactly its id byte followed by that many payload bytes, with no padding.
      // Joining the payloads back together must give the original data in order.
      EXPECT_EQ(report.size(), report[0] + 1u) << "a report is its id and that many bytes";
      payload.insert(payload.end(), report.begin() + 1, report.end());
    }
    EXPECT_EQ(ids, c.reportIds) << c.size << " bytes";
    EXPECT_EQ(payload, data) << c.size << " bytes";
  }
}

TEST_F(HidUartTest, AFailingReportEndsTheWriteWithTheCountSoFar) {
  OpenOneBridge();
  // The index is zero-based, so the third report fails. The first two reports of 63 bytes went
  // out, which is why 126 is expected.
  Device().failWriteAt = 2;
  const Bytes data = Sequence(200);
  std::uint32_t written = 999;
  EXPECT_EQ(HidUart_Write(m_hDevice, data.data(), 200, &written), HID_UART_WRITE_ERROR);
  EXPECT_EQ(written, 126u);
  // The count of 3 includes the failing call.
  EXPECT_EQ(Device().writeCalls, 3) << "nothing is sent after the failure";
}

TEST_F(HidUartTest, AWriteLongerThanItsTimeOutStopsTimedOutWithTheCount) {
  OpenOneBridge();
  Device().writeTakes = Ms(400);  // each report blocks this long
  ASSERT_EQ(HidUart_SetTimeouts(m_hDevice, 1000, 1000), HID_UART_SUCCESS);
  const Bytes data = Sequence(200);
  std::uint32_t written = 0;

  // With 400 ms per report and a 1000 ms write time-out, 100 bytes take two reports (800 ms) and
  // succeed.
  dotlink::TimeNs start = m_clock.Now();
  EXPECT_EQ(HidUart_Write(m_hDevice, data.data(), 100, &written), HID_UART_SUCCESS);
  EXPECT_EQ(written, 100u);
  EXPECT_EQ(m_clock.Now() - start, Ms(800));

  start = m_clock.Now();
  // The time-out is checked only after a report returns. The third report starts at 800 ms and
  // still finishes, at 1200 ms, so 3 × 63 = 189 bytes count.
  EXPECT_EQ(HidUart_Write(m_hDevice, data.data(), 200, &written), HID_UART_WRITE_TIMED_OUT);
  EXPECT_EQ(written, 189u) << "three reports went out before the time-out was seen";
  EXPECT_EQ(m_clock.Now() - start, Ms(1200));
}

TEST_F(HidUartTest, A63ByteReportReadOneByteAtATimeLosesNothing) {
  OpenOneBridge();
  // 63 + 5 bytes arrive in two reports. The 63-byte report is the largest one the reader accepts.
  Device().inputs = {{DataReport(63, 0)}, {DataReport(5, 63)}};
  Bytes got;
  for (int i = 0; i < 68; ++i) {
    std::uint8_t byte = 0xEE;
    std::uint32_t read = 0;
    ASSERT_EQ(HidUart_Read(m_hDevice, &byte, 1, &read), HID_UART_SUCCESS) << "byte " << i;
    ASSERT_EQ(read, 1u);
    got.push_back(byte);
  }
  EXPECT_EQ(got, Sequence(68));
  // Of 68 calls, only two reach the device. Each other call is served from the bytes left over
  // from the last report.
  EXPECT_EQ(Device().readTimeouts.size(), 2u) << "kept bytes are served without a device read";
}

TEST_F(HidUartTest, AReadSpanningReportsKeepsTheRestForTheNextRead) {
  OpenOneBridge();
  ASSERT_EQ(HidUart_SetTimeouts(m_hDevice, 600, 600), HID_UART_SUCCESS);
  // Asking for 100 bytes takes all 63 from the first report and 37 of the 40 in the second, so
  // 100, 101 and 102 are kept.
  Device().inputs = {{DataReport(63, 0)}, {DataReport(40, 63)}};
  Bytes buffer(100);
  std::uint32_t read = 0;
  ASSERT_EQ(HidUart_Read(m_hDevice, buffer.data(), 100, &read), HID_UART_SUCCESS);
  EXPECT_EQ(read, 100u);
  EXPECT_EQ(buffer, Sequence(100));
  Bytes rest(10);
  // The kept 3 bytes are returned with a time-out status, because no further report arrives to
  // fill the 10 asked for.
  EXPECT_EQ(HidUart_Read(m_hDevice, rest.data(), 10, &read), HID_UART_READ_TIMED_OUT);
  ASSERT_EQ(read, 3u);
  EXPECT_THAT(Bytes(rest.begin(), rest.begin() + 3), ElementsAre(100, 101, 102));
}

TEST_F(HidUartTest, ReportsWithoutUartDataAreSkipped) {
  OpenOneBridge();
  // This report is padded to 64 bytes. The reader uses only the length its id gives, so it yields
  // 0xA0 and 0xA1.
  Bytes padded = DataReport(2, 0xA0);
  padded.resize(64, 0xFF);  // a report padded to full size counts only its id
  // Skipped, in order: id 0, id 0x41, a length of 64, and a length of 10 with only four bytes
  // present. The three bytes wanted come only from the padded report and the last one.
  Device().inputs = {{{0x00, 1, 2}},     {{0x41, 0x01}},       {DataReport(64, 0)},
                     {{10, 1, 2, 3, 4}},  // says ten, holds four
                     {padded},           {DataReport(1, 0xB0)}};
  Bytes buffer(3);
  std::uint32_t read = 0;
  ASSERT_EQ(HidUart_Read(m_hDevice, buffer.data(), 3, &read), HID_UART_SUCCESS);
  EXPECT_EQ(read, 3u);
  EXPECT_THAT(buffer, ElementsAre(0xA0, 0xA1, 0xB0));
}

// expectedWait is how far the virtual clock must move during a read that gets nothing.
struct TimeoutCase {
  const char* name;
  std::optional<std::uint32_t> readTimeoutMs;  // nullopt: never set
  dotlink::TimeNs expectedWait;
};

TEST_F(HidUartTest, AReadWithNothingArrivingTimesOutAfterExactlyTheReadTimeOut) {
  const TimeoutCase cases[] = {
      {"default", std::nullopt, Ms(1000)},
      {"the port's time-out", 600, Ms(600)},
      {"zero", 0, 0},
  };
  for (const TimeoutCase& c : cases) {
    // Each case opens a fresh bridge on a new backend. The virtual clock keeps running across
    // cases, so the wait is measured from start.
    OpenOneBridge();
    if (c.readTimeoutMs) {
      ASSERT_EQ(HidUart_SetTimeouts(m_hDevice, *c.readTimeoutMs, 5000), HID_UART_SUCCESS);
    }
    const dotlink::TimeNs start = m_clock.Now();
    std::uint8_t byte = 0;
    std::uint32_t read = 9;
    EXPECT_EQ(HidUart_Read(m_hDevice, &byte, 1, &read), HID_UART_READ_TIMED_OUT) << c.name;
    EXPECT_EQ(read, 0u) << c.name;
    EXPECT_EQ(m_clock.Now() - start, c.expectedWait) << c.name;
    // A time-out of 0 only looks.
    const int timeout = static_cast<int>(c.readTimeoutMs.value_or(1000));
    // Only device reads with a non-zero time-out are compared. A zero read time-out must make no
    // waiting read at all, and a default one waits 1000 ms.
    EXPECT_EQ(WaitingReads(), timeout == 0 ? std::vector<int>{} : std::vector<int>{timeout})
        << c.name;
    // The handle is set to null after closing so that the fixture's destructor does not close it a
    // second time.
    HidUart_Close(m_hDevice);
    m_hDevice = nullptr;
  }
}

TEST_F(HidUartTest, TheTimeOutRunsFromTheStartOfTheCallRoundedUpToWholeMilliseconds) {
  OpenOneBridge();
  ASSERT_EQ(HidUart_SetTimeouts(m_hDevice, 600, 600), HID_UART_SUCCESS);
  // Three bytes arrive 250.4 ms into the read, then nothing.
  Device().inputs = {{DataReport(3, 1), Ms(250) + 400'000}};
  const dotlink::TimeNs start = m_clock.Now();
  Bytes buffer(10);
  std::uint32_t read = 0;
  EXPECT_EQ(HidUart_Read(m_hDevice, buffer.data(), 10, &read), HID_UART_READ_TIMED_OUT);
  ASSERT_EQ(read, 3u);
  EXPECT_THAT(Bytes(buffer.begin(), buffer.begin() + 3), ElementsAre(1, 2, 3));
  // The first wait is for the whole time-out; once the bytes came, a look
  // 4 ms later for more, then a wait for what is left of it.
  EXPECT_THAT(WaitingReads(), ElementsAre(600, 346));
  // The first report arrives at 250.4 ms and the look at 254.4 ms, leaving 345.6 ms. Rounding up
  // gives 346, so the read ends at 600.4 ms rather than exactly 600.
  EXPECT_EQ(m_clock.Now() - start, Ms(600) + 400'000);
}

TEST_F(HidUartTest, ADeviceThatDoesNotWaitCannotMakeAReadSpin) {
  OpenOneBridge();
  // The scripted device returns from a waiting read without moving the virtual clock.
  Device().waitsOffTheClock = true;
  ASSERT_EQ(HidUart_SetTimeouts(m_hDevice, 600, 600), HID_UART_SUCCESS);
  const dotlink::TimeNs start = m_clock.Now();
  std::uint8_t byte = 0;
  std::uint32_t read = 0;
  EXPECT_EQ(HidUart_Read(m_hDevice, &byte, 1, &read), HID_UART_READ_TIMED_OUT);
  EXPECT_EQ(m_clock.Now() - start, Ms(600));
  // There is still exactly one waiting read, and the clock still moves the full 600 ms. The rest
  // of the time-out is waited out without asking the device again.
  EXPECT_EQ(WaitingReads().size(), 1u);
}

TEST_F(HidUartTest, AFailingDeviceReadIsAReadErrorWithTheBytesThatCame) {
  OpenOneBridge();
  // An Input holds a report, a delay and a failure flag. The second device read fails after two
  // bytes have been delivered.
  Device().inputs = {{DataReport(2, 0x31)}, {{}, 0, /*fails=*/true}};
  Bytes buffer(5);
  std::uint32_t read = 0;
  EXPECT_EQ(HidUart_Read(m_hDevice, buffer.data(), 5, &read), HID_UART_READ_ERROR);
  ASSERT_EQ(read, 2u);
  EXPECT_THAT(Bytes(buffer.begin(), buffer.begin() + 2), ElementsAre(0x31, 0x32));
}

// An unplugged bridge fails every report with -1: from then on the handle
// no longer counts as open, so the worker can tell a lost connection from a
// failed request. A time-out is no such failure.
TEST_F(HidUartTest, ADeviceThatFailsAReportNoLongerCountsAsOpen) {
  // script sets up a fault on the fresh device, call sets it off, and stillOpen is what
  // HidUart_IsOpened must report afterwards.
  struct Case {
    const char* name;
    std::function<void(fakehid::DeviceState&)> script;
    std::function<HID_UART_STATUS(HID_UART_DEVICE)> call;
    bool stillOpen;
  };
  std::uint8_t buffer[8] = {};
  std::uint32_t count = 0;
  const Case cases[] = {
      {"read fails",
       [](auto& d) {
         d.inputs = {{{}, 0, /*fails=*/true}};
       },
       [&](HID_UART_DEVICE h) { return HidUart_Read(h, buffer, 1, &count); }, false},
      {"write fails", [](auto& d) { d.failWriteAt = 0; },
       [&](HID_UART_DEVICE h) { return HidUart_Write(h, buffer, 1, &count); }, false},
      {"purge fails", [](auto& d) { d.failFeatures = {0x43}; },
       [](HID_UART_DEVICE h) { return HidUart_FlushBuffers(h, true, true); }, false},
      {"read times out", [](auto&) {},
       [&](HID_UART_DEVICE h) { return HidUart_Read(h, buffer, 1, &count); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenOneBridge();
    c.script(Device());
    EXPECT_NE(c.call(m_hDevice), HID_UART_SUCCESS);
    // The flag starts out opposite to the expected answer, so the check passes only if
    // HidUart_IsOpened writes it.
    bool opened = !c.stillOpen;
    EXPECT_EQ(HidUart_IsOpened(m_hDevice, &opened), HID_UART_SUCCESS);
    EXPECT_EQ(opened, c.stillOpen);
    // Close must succeed even on a handle that was marked as lost, so the loop can reopen on the
    // next case.
    EXPECT_EQ(HidUart_Close(m_hDevice), HID_UART_SUCCESS) << "a lost handle still closes";
    m_hDevice = nullptr;
  }
}

// The feature reports expected for each choice of directions to flush.
struct PurgeCase {
  bool transmit, receive;
  std::vector<Bytes> features;
};

TEST_F(HidUartTest, FlushSendsThePurgeForTheChosenDirections) {
  OpenOneBridge();
  const PurgeCase cases[] = {
      {true, true, {{0x43, 3}}},
      {true, false, {{0x43, 1}}},
      {false, true, {{0x43, 2}}},
      {false, false, {}},
  };
  // The purge byte uses 1 for transmit and 2 for receive, and 3 for both. A flush of neither
  // direction sends no report.
  for (const PurgeCase& c : cases) {
    Device().features.clear();
    EXPECT_EQ(HidUart_FlushBuffers(m_hDevice, c.transmit, c.receive), HID_UART_SUCCESS);
    EXPECT_EQ(Device().features, c.features) << c.transmit << c.receive;
  }
}

TEST_F(HidUartTest, AReceiveFlushDropsKeptBytesAndReportsAlreadyQueued) {
  OpenOneBridge();
  ASSERT_EQ(HidUart_SetTimeouts(m_hDevice, 600, 600), HID_UART_SUCCESS);
  // Reading one byte keeps nine from the first report. The 3-byte report stays queued on the
  // device, and both must be dropped by the flush.
  Device().inputs = {{DataReport(10, 0)}, {DataReport(3, 100)}};
  std::uint8_t byte = 0;
  std::uint32_t read = 0;
  ASSERT_EQ(HidUart_Read(m_hDevice, &byte, 1, &read), HID_UART_SUCCESS);
  const dotlink::TimeNs start = m_clock.Now();
  EXPECT_EQ(HidUart_FlushBuffers(m_hDevice, true, true), HID_UART_SUCCESS);
  EXPECT_THAT(Device().features, ElementsAre(ElementsAre(0x43, 3)));
  // The virtual clock has not moved, so the queued report was dropped without any waiting read.
  EXPECT_EQ(m_clock.Now(), start) << "a flush does not wait";

  Device().inputs.push_back({DataReport(2, 200)});
  Bytes buffer(2);
  ASSERT_EQ(HidUart_Read(m_hDevice, buffer.data(), 2, &read), HID_UART_SUCCESS);
  EXPECT_THAT(buffer, ElementsAre(200, 201)) << "only what came after the flush";
}

TEST_F(HidUartTest, ATransmitFlushKeepsReceivedBytes) {
  OpenOneBridge();
  // Reading one byte leaves 1 to 9 kept, and a transmit-only flush must leave them readable.
  Device().inputs = {{DataReport(10, 0)}};
  std::uint8_t byte = 0;
  std::uint32_t read = 0;
  ASSERT_EQ(HidUart_Read(m_hDevice, &byte, 1, &read), HID_UART_SUCCESS);
  ASSERT_EQ(HidUart_FlushBuffers(m_hDevice, true, false), HID_UART_SUCCESS);
  Bytes buffer(9);
  ASSERT_EQ(HidUart_Read(m_hDevice, buffer.data(), 9, &read), HID_UART_SUCCESS);
  EXPECT_EQ(buffer, Sequence(9, 1));
}

// ---- Hold-ups -------------------------------------------------------------

// The line at 230400 baud 8N1: 63 bytes take 2.73 ms. With a gap limit, a
// write stops once the line may have been silent that long since the bytes
// before, whether the program was held between two writes or inside one.
TEST_F(HidUartTest, AWriteStopsOnceTheLineMayHaveFallenSilent) {
  // holdAtWrite is a zero-based index over every report since the open, and -1 holds none. Index 1
  // is therefore the first report of the second write.
  struct Case {
    const char* name;
    std::uint32_t limitMs;
    dotlink::TimeNs between;     // the clock moves on between the two writes
    int holdAtWrite;             // a report of the second write held 20 ms
    dotlink::TimeNs writeTakes;  // each report blocks this long
    HID_UART_STATUS second;
    std::uint32_t secondWritten;
  };
  const Case cases[] = {
      {"no limit, long pause", 0, Ms(500), -1, 0, HID_UART_SUCCESS, 126},
      {"within the limit", 12, Ms(10), -1, 0, HID_UART_SUCCESS, 126},
      // 63 bytes keep the line busy 2.73 ms: 15 ms later it has been silent
      // for more than 12.
      {"held between the writes", 12, Ms(15), -1, 0, HID_UART_WRITE_GAP, 0},
      // The first report of the second write is taken 20 ms late: counted,
      // but the write stops there.
      {"held inside the write", 12, 0, 1, 0, HID_UART_WRITE_GAP, 63},
      // A device that blocks while its buffer drains is no silence.
      {"a write that blocks", 12, 0, -1, 2'734'000, HID_UART_SUCCESS, 126},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenOneBridge();
    ASSERT_EQ(HidUart_SetUartConfig(m_hDevice, 230400, HID_UART_EIGHT_DATA_BITS, HID_UART_NO_PARITY,
                                    HID_UART_SHORT_STOP_BIT, HID_UART_NO_FLOW_CONTROL),
              HID_UART_SUCCESS);
    Device().writeTakes = c.writeTakes;
    Device().holdAtWrite = c.holdAtWrite;
    Device().holdFor = Ms(20);
    // The first write sends 63 bytes (one report). The second sends 126 bytes, which would be two
    // reports.
    const Bytes data = Sequence(126);
    std::uint32_t written = 0;
    ASSERT_EQ(HidUart_Write(m_hDevice, data.data(), 63, &written), HID_UART_SUCCESS);
    // The silence is counted from the bytes before, whenever the limit came.
    ASSERT_EQ(HidUart_SetWriteGapLimit(m_hDevice, c.limitMs), HID_UART_SUCCESS);
    // For example, 63 bytes at 230400 baud with 10 bits per byte take about 2.73 ms. Moving 10 ms
    // later leaves 7.27 ms of silence, which is within 12. Moving 15 ms later leaves 12.27 ms,
    // which is not.
    m_clock.Advance(c.between);
    EXPECT_EQ(HidUart_Write(m_hDevice, data.data(), 126, &written), c.second);
    EXPECT_EQ(written, c.secondWritten);
    // One report comes from the first write, plus the second write's reports rounded up. For 126
    // bytes that is 1 + 2, for 63 it is 1 + 1, and for 0 it is 1 alone.
    EXPECT_EQ(Device().written.size(), 1 + (c.secondWritten + 62) / 63)
        << "nothing handed over after the silence was seen";
    HidUart_Close(m_hDevice);
    m_hDevice = nullptr;
  }
}

// Reports read between two sightings of an empty queue: from 63 on the
// system's queue of 64 (Linux keeps one slot free) may have overflowed, and the status says overrun
// once, then no more. A receive flush forgets it with what it drops.
TEST_F(HidUartTest, ManyReportsBetweenTwoEmptySightingsReadAsAPossibleOverrun) {
  // before is the number of reports queued together, and after is a second batch that arrives only
  // once the queue has been seen empty. The test also checks that a receive flush clears the
  // overrun flag.
  struct Case {
    const char* name;
    int before;  // reports waiting together
    int after;   // more, after a moment the queue was seen empty
    bool flush;
    bool overrun;
  };
  const Case cases[] = {
      {"62 waiting", 62, 0, false, false},
      {"63 waiting", 63, 0, false, true},
      {"two batches of 40", 40, 40, false, false},
      {"63 waiting, then a flush", 63, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenOneBridge();
    // Each report carries one byte equal to its index, so all the batches can be read in one call.
    for (int i = 0; i < c.before + c.after; ++i) {
      fakehid::Input input{DataReport(1, static_cast<std::uint8_t>(i))};
      // This only takes effect when after is non-zero. With after at 0, i never reaches before
      // inside the loop.
      if (i == c.before) input.delay = Ms(1);  // the queue runs dry first
      Device().inputs.push_back(input);
    }
    // The scripted chip reports 7 bytes in its transmit FIFO, and this must come through
    // unchanged.
    Device().uartStatus.txFifoCount = 7;
    Bytes buffer(static_cast<std::size_t>(c.before + c.after));
    std::uint32_t read = 0;
    ASSERT_EQ(
        HidUart_Read(m_hDevice, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &read),
        HID_UART_SUCCESS);
    if (c.flush) {
      ASSERT_EQ(HidUart_FlushBuffers(m_hDevice, false, true), HID_UART_SUCCESS);
    }
    std::uint16_t transmit = 0;
    // errors starts with every bit set, so the overrun check reads what the call wrote rather than
    // the starting value.
    std::uint8_t errors = 0xFF;
    ASSERT_EQ(HidUart_GetUartStatus(m_hDevice, &transmit, nullptr, &errors, nullptr),
              HID_UART_SUCCESS);
    EXPECT_EQ(transmit, 7u) << "the chip's own counts come through";
    EXPECT_EQ((errors & HID_UART_OVERRUN_ERROR) != 0, c.overrun);
    // Null pointers stand for outputs the caller does not want. This second query must find the
    // overrun already cleared.
    ASSERT_EQ(HidUart_GetUartStatus(m_hDevice, nullptr, nullptr, &errors, nullptr),
              HID_UART_SUCCESS);
    EXPECT_EQ(errors, 0) << "read once, then cleared";
    HidUart_Close(m_hDevice);
    m_hDevice = nullptr;
  }
}

}  // namespace
