// SPDX-License-Identifier: GPL-3.0-or-later
// The four exchanges against the emulated display, driven on the test's
// thread in virtual time: ready polling and its exact pace, the connect
// probe over several bridges, and the decoding of result replies.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/pattern_content.h"
#include "tests/worker/device_fixture.h"

namespace device_test {
namespace {

using dotlink::Ms;
using dotlink::TimeNs;
using dotlink::sim::BridgeFaults;
using dotlink::sim::BridgeOptions;
using dotlink::sim::StorageId;

// One ready poll writes FF FF B3 with 50 ms after each of the first two
// bytes, pauses 50 ms, and reads until the line has been silent for 600 ms.
constexpr TimeNs kPoll = Ms(100 + 50 + 600);
// An unanswered poll is followed by a 100 ms pause.
constexpr TimeNs kUnansweredPoll = kPoll + Ms(100);

// ---- Ready polling ---------------------------------------------------------

struct WaitReadyCase {
  const char* name;
  int busyPolls;  // polls the display leaves unanswered after a command
  // The display answers no poll at all; in the NeverReady row every one of the 600 tries goes
  // unanswered.
  bool neverReady;
  // The most polls WaitReady may make; with 0 it returns false at once, with no poll sent and no
  // virtual time spent.
  std::uint32_t tries;
  bool ready;
  int polls;
  // Virtual time WaitReady takes: each unanswered poll costs kUnansweredPoll (850 ms), the
  // answered one kPoll (750 ms); BusyForThreePolls is 3 * 850 + 750 = 3300 ms.
  TimeNs duration;
};

// Lets gtest show the parameter by its row name instead of dumping the struct's bytes.
void PrintTo(const WaitReadyCase& c, std::ostream* os) { *os << c.name; }

class DeviceWaitReadyTest : public ::testing::TestWithParam<WaitReadyCase> {};

// The display is connected and given a pending list-root command before polling, so that busyPolls
// has a command to stay busy after; the clock is read only once SendCommand returns, so the
// measured span is WaitReady's own polling.
TEST_P(DeviceWaitReadyTest, PollsUntilReadyOrOutOfTries) {
  const WaitReadyCase& c = GetParam();
  CWorkerRig rig;
  BridgeOptions options;
  options.busyPolls = c.busyPolls;
  options.faults.neverReady = c.neverReady;
  rig.AddDisplay(options);
  ASSERT_TRUE(rig.ConnectHere());
  rig.Load(CMD_LIST_ROOT, {});
  ASSERT_TRUE(rig.worker.SendCommand(CMD_LIST_ROOT));

  const TimeNs start = rig.Now();
  EXPECT_EQ(rig.worker.WaitReady(CMD_READY, c.tries), c.ready);
  EXPECT_EQ(rig.Now() - start, c.duration);
  const dotlink::sim::DisplayCounters counters = rig.Counters();
  // The display must have heard exactly the expected number of polls, no more and no fewer.
  EXPECT_EQ(counters.requests[CMD_READY], c.polls);
  EXPECT_EQ(counters.pollsAnswered, c.ready ? 1 : 0);
  // Of the polls heard, at most one is answered, so the rest are the unanswered ones.
  EXPECT_EQ(counters.pollsUnanswered, c.polls - (c.ready ? 1 : 0));
}

// The two middle rows test the edge of the try count: 5 busy polls with 6 tries leaves the last
// try to be answered, while 5 tries all go unanswered and fail after 5 * 850 = 4250 ms.
INSTANTIATE_TEST_SUITE_P(
    Displays, DeviceWaitReadyTest,
    ::testing::Values(
        WaitReadyCase{"ReadyAtOnce", 0, false, 600, true, 1, kPoll},
        WaitReadyCase{"BusyForThreePolls", 3, false, 600, true, 4, 3 * kUnansweredPoll + kPoll},
        WaitReadyCase{"BusyOnePollLessThanTheTries", 5, false, 6, true, 6,
                      5 * kUnansweredPoll + kPoll},
        WaitReadyCase{"BusyAsLongAsTheTries", 5, false, 5, false, 5, 5 * kUnansweredPoll},
        WaitReadyCase{"NeverReady", 0, true, 600, false, 600, 600 * kUnansweredPoll},
        WaitReadyCase{"NoTries", 0, false, 0, false, 0, 0}),
    CaseName<WaitReadyCase>);

// The buffer still holds FF FF B4 from the poll before; a poll that reads
// nothing must not pass for that old answer.
TEST(DevicePollReadyTest, AnEmptyReplyDoesNotPassForTheAnswerBefore) {
  CWorkerRig rig;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
  ASSERT_TRUE(rig.ConnectHere());
  // A first answered poll puts the ready acknowledgement into the transfer buffer, which the next
  // step relies on.
  ASSERT_TRUE(rig.worker.PollReady(CMD_READY));
  ASSERT_EQ(rig.BufferBytes(kCodeLength), Ack(CMD_READY));

  BridgeFaults silent;
  silent.silent = true;
  // From here the display sends nothing, so any success could only come from the stale bytes in
  // the buffer.
  display.SetFaults(silent);
  EXPECT_FALSE(rig.worker.PollReady(CMD_READY));
  EXPECT_FALSE(rig.worker.WaitReady(CMD_READY, 3));
  // 1 answered poll, 1 silent PollReady and 3 silent WaitReady tries make 5.
  EXPECT_EQ(rig.Counters().requests[CMD_READY], 5);
}

// ---- The connect probe -----------------------------------------------------

struct ProbeCase {
  const char* name;
  BridgeFaults firstBridge;
  // 0 where the probe never reaches the display: the bridge cannot be opened or takes no bytes.
  int probesHeardByFirst;  // the first display heard the probe (or never got it)
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

// Each helper returns BridgeFaults with one fault set and every other field left at its default.
BridgeFaults WrongAcknowledgement() {
  BridgeFaults faults;
  faults.wrongAcknowledgement = true;
  return faults;
}
BridgeFaults Silent() {
  BridgeFaults faults;
  faults.silent = true;
  return faults;
}
BridgeFaults Garbage() {
  BridgeFaults faults;
  faults.garbage = true;
  return faults;
}
BridgeFaults TakesNoBytes() {
  BridgeFaults faults;
  faults.takesNoBytes = true;
  return faults;
}
BridgeFaults CannotBeOpened() {
  BridgeFaults faults;
  faults.openError = dotlink::HidOpenError::Busy;
  return faults;
}

class DeviceProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DeviceProbeTest, MovesOnToTheSecondBridge) {
  const ProbeCase& c = GetParam();
  CWorkerRig rig;
  BridgeOptions first;
  first.faults = c.firstBridge;
  rig.AddDisplay(first);
  rig.AddDisplay();

  // The bridges are counted first; the probe then tries them in turn.
  ASSERT_TRUE(rig.worker.m_port.Enumerate());
  EXPECT_TRUE(rig.worker.SendCommand(CMD_CONNECT));
  // In this test and the next one the index ends at 2, whether the probe succeeded on the second
  // bridge or failed on both.
  EXPECT_EQ(rig.worker.m_port.m_nDeviceIndex, 2u);
  EXPECT_TRUE(rig.worker.m_port.IsOpen());
  // The failed first bridge must have been closed, so only the answering one stays open.
  EXPECT_FALSE(rig.Display(0).IsOpen());
  EXPECT_TRUE(rig.Display(1).IsOpen());
  EXPECT_EQ(rig.Counters(0).requests[CMD_CONNECT], c.probesHeardByFirst);
  EXPECT_EQ(rig.Counters(1).requests[CMD_CONNECT], 1);
  // The acknowledgement in the buffer is the one read back from the second display.
  EXPECT_EQ(rig.BufferBytes(kCodeLength), Ack(CMD_CONNECT));
}

INSTANTIATE_TEST_SUITE_P(
    FirstBridgeFails, DeviceProbeTest,
    ::testing::Values(ProbeCase{"WrongAcknowledgement", WrongAcknowledgement(), 1},
                      ProbeCase{"Silent", Silent(), 1}, ProbeCase{"Garbage", Garbage(), 1},
                      ProbeCase{"TakesNoBytes", TakesNoBytes(), 0},
                      ProbeCase{"CannotBeOpened", CannotBeOpened(), 0}),
    CaseName<ProbeCase>);

TEST(DeviceProbeTest, FailsWithNoBridgeOpenWhenNoDisplayAnswers) {
  CWorkerRig rig;
  BridgeOptions silent;
  silent.faults = Silent();
  BridgeOptions wrong;
  wrong.faults = WrongAcknowledgement();
  rig.AddDisplay(silent);
  rig.AddDisplay(wrong);

  ASSERT_TRUE(rig.worker.m_port.Enumerate());
  EXPECT_FALSE(rig.worker.SendCommand(CMD_CONNECT));
  EXPECT_FALSE(rig.worker.m_port.IsOpen());
  EXPECT_EQ(rig.worker.m_port.m_nDeviceIndex, 2u);
  EXPECT_FALSE(rig.Display(0).IsOpen());
  EXPECT_FALSE(rig.Display(1).IsOpen());
  // Each display hears the probe once; a failed bridge is not probed again.
  EXPECT_EQ(rig.Counters(0).requests[CMD_CONNECT], 1);
  EXPECT_EQ(rig.Counters(1).requests[CMD_CONNECT], 1);
}

// ---- Result replies --------------------------------------------------------

struct ForeignAckCase {
  const char* name;
  // Request pair sent first; its result is fetched through the next pair (commandPair + 1).
  int commandPair;
  // Bytes appended after the request code by Load.
  std::string payload;
};

void PrintTo(const ForeignAckCase& c, std::ostream* os) { *os << c.name; }

class DeviceForeignAcknowledgementTest : public ::testing::TestWithParam<ForeignAckCase> {};

// Only the result reply carries another pair's acknowledgement: the command
// and the ready poll go through, the fetch fails and keeps the value.
TEST_P(DeviceForeignAcknowledgementTest, FailsTheFetchAndLeavesTheValue) {
  const ForeignAckCase& c = GetParam();
  const int resultPair = c.commandPair + 1;
  CWorkerRig rig;
  BridgeOptions options;
  options.faults.wrongAcknowledgement = true;
  // replyFaultPairs is a mask indexed by pair, so the wrong acknowledgement is limited to the
  // result reply and the command and ready poll still succeed.
  options.faults.replyFaultPairs = 1u << resultPair;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay(options);
  // Gives the read case an existing file to read.
  display.UseMemoryStorage(StorageId::UDisk).AddFile("\\A.TXT", "some text");
  ASSERT_TRUE(rig.ConnectHere());

  rig.Load(c.commandPair, ToBytes(c.payload));
  ASSERT_TRUE(rig.worker.SendCommand(c.commandPair));
  ASSERT_TRUE(rig.worker.WaitReady(CMD_READY, kListReadyTries));
  // A sentinel that a failed FetchResult must leave untouched.
  std::int32_t value = 1234;
  EXPECT_FALSE(rig.worker.FetchResult(resultPair, value));
  EXPECT_EQ(value, 1234);
  // The failing fetch is sent once and not retried.
  EXPECT_EQ(rig.Counters().requests[resultPair], 1);
}

// In WriteStatus, 0x06 is the length of the path "\B.TXT" (six characters), followed by the file's
// content.
INSTANTIATE_TEST_SUITE_P(ResultPairs, DeviceForeignAcknowledgementTest,
                         ::testing::Values(ForeignAckCase{"StorageSummary", CMD_LIST_ROOT, ""},
                                           ForeignAckCase{"Listing", CMD_LIST_UDISK, "\\"},
                                           ForeignAckCase{"FileContent", CMD_READ_UDISK, "\\A.TXT"},
                                           ForeignAckCase{"WriteStatus", CMD_WRITE_UDISK,
                                                          "\x06\\B.TXTcontent"}),
                         CaseName<ForeignAckCase>);

struct SummaryCase {
  const char* name;
  bool uDisk;
  bool sdCard;
  // The expected summary, per the rows: the U Disk counts 2 and the SD card 1, added together
  // (both 3, none 0).
  std::int32_t summary;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class DeviceStorageSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(DeviceStorageSummaryTest, NamesTheStoragesPresent) {
  const SummaryCase& c = GetParam();
  CWorkerRig rig;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
  if (!c.uDisk) display.RemoveStorage(StorageId::UDisk);
  if (!c.sdCard) display.RemoveStorage(StorageId::SdCard);
  ASSERT_TRUE(rig.ConnectHere());

  rig.Load(CMD_LIST_ROOT, {});
  ASSERT_TRUE(rig.worker.SendCommand(CMD_LIST_ROOT));
  ASSERT_TRUE(rig.worker.WaitReady(CMD_READY, kListReadyTries));
  // Starting at -7 shows that FetchResult really wrote a 0 in the None row.
  std::int32_t value = -7;
  EXPECT_TRUE(rig.worker.FetchResult(CMD_ROOT_RESULT, value));
  EXPECT_EQ(value, c.summary);
}

INSTANTIATE_TEST_SUITE_P(Storages, DeviceStorageSummaryTest,
                         ::testing::Values(SummaryCase{"Both", true, true, 3},
                                           SummaryCase{"UDiskOnly", true, false, 2},
                                           SummaryCase{"SdCardOnly", false, true, 1},
                                           SummaryCase{"None", false, false, 0}),
                         CaseName<SummaryCase>);

struct WriteStatusCase {
  const char* name;
  bool refusesWrites;
  // Expected write status: 5 when the display stored the file, 6 when it refused.
  std::int32_t status;
};

void PrintTo(const WriteStatusCase& c, std::ostream* os) { *os << c.name; }

class DeviceWriteStatusTest : public ::testing::TestWithParam<WriteStatusCase> {};

TEST_P(DeviceWriteStatusTest, SaysWhetherTheDisplayStoredTheFile) {
  const WriteStatusCase& c = GetParam();
  CWorkerRig rig;
  BridgeOptions options;
  options.faults.refusesWrites = c.refusesWrites;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay(options);
  ASSERT_TRUE(rig.ConnectHere());

  const Bytes content = PatternContent(300);
  // Same layout as a paste: a length byte of 6 for "\N.BRL", the path, then 300 bytes of pattern
  // content.
  rig.Load(CMD_WRITE_SD, Concat({{6}, ToBytes("\\N.BRL"), content}));
  ASSERT_TRUE(rig.worker.SendCommand(CMD_WRITE_SD));
  // A write is waited on with the transfer try count rather than the list one.
  ASSERT_TRUE(rig.worker.WaitReady(CMD_READY, kTransferReadyTries));
  std::int32_t value = -7;
  EXPECT_TRUE(rig.worker.FetchResult(CMD_SD_WRITE_RESULT, value));
  EXPECT_EQ(value, c.status);

  Bytes stored;
  // ReadStoredFile reports whether the file exists, so a refusing display must leave no file at
  // all, and a storing one the exact bytes sent.
  EXPECT_EQ(display.ReadStoredFile(StorageId::SdCard, "\\N.BRL", &stored), !c.refusesWrites);
  if (!c.refusesWrites) {
    EXPECT_EQ(stored, content);
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, DeviceWriteStatusTest,
                         ::testing::Values(WriteStatusCase{"Stores", false, 5},
                                           WriteStatusCase{"RefusesWrites", true, 6}),
                         CaseName<WriteStatusCase>);

}  // namespace
}  // namespace device_test
