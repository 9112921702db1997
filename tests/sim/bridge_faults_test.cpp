// SPDX-License-Identifier: GPL-3.0-or-later
// Each fault does what it says.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "link/command_codes.h"
#include "sim_fixture.h"

namespace dotlink::sim::test {
namespace {

const std::string kContent(100, 'c');

// Builds a default BridgeFaults and lets the setter change only the fields a case needs. Because
// the parameter is a plain function pointer, the lambdas passed in must not capture anything.
BridgeFaults Faults(void (*set)(BridgeFaults&)) {
  BridgeFaults faults;
  set(faults);
  return faults;
}

// Describes one parameterised case: which faults the bridge gets, the requests sent in order, and
// the bytes the last exchange must return. An empty `expected` means that exchange got no reply at
// all.
struct ReplyFaultCase {
  const char* name;
  BridgeFaults faults;
  std::vector<Bytes> requests;  // only the last reply is checked
  Bytes expected;
};

// Lets gtest print a failing case by its name instead of dumping the whole struct.
void PrintTo(const ReplyFaultCase& c, std::ostream* out) { *out << c.name; }

class ReplyFaultTest : public SimTest, public ::testing::WithParamInterface<ReplyFaultCase> {};

TEST_P(ReplyFaultTest, ChangesTheReply) {
  BridgeOptions options;
  options.faults = GetParam().faults;
  // Every case starts from a freshly attached bridge with the same 100-byte file, so earlier cases
  // cannot leave state behind.
  CEmulatedBridge& bridge = Attach(options);
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\A.TXT", kContent));
  Bytes reply;
  // Earlier requests only set the display up, for example the read before its result request; each
  // reply overwrites the last, so only the final one is compared.
  for (const Bytes& request : GetParam().requests) reply = m_host->Exchange(request);
  EXPECT_EQ(reply, GetParam().expected);
}

// The read request and its result request form the usual two-step read. Every "Result" case sends
// both.
const Bytes kRead = PathRequest(CMD_READ_UDISK, "\\A.TXT");
const Bytes kReadResult = Code(2 * CMD_UDISK_READ_RESULT);
// The unfaulted answer to the result request is 103 bytes: 3 bytes around the 100 content bytes,
// as the pause test's 10 + 93 byte timings show.
const Bytes kFullReply = Reply(CMD_UDISK_READ_RESULT, ToBytes(kContent));

// The case names become test names through the generator below, so each one must be unique and a
// valid identifier. The wrong-acknowledgement cases expect the next command's reply: CONNECT
// answered as READY, the U-disk read result as READ_SD. The last pair, SD write result, wraps
// around to CONNECT.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReplyFaultTest,
    ::testing::Values(ReplyFaultCase{"None", {}, {kRead, kReadResult}, kFullReply},
                      ReplyFaultCase{"SilentConnect",
                                     Faults([](BridgeFaults& f) { f.silent = true; }),
                                     {Code(2 * CMD_CONNECT)},
                                     {}},
                      ReplyFaultCase{"SilentResult",
                                     Faults([](BridgeFaults& f) { f.silent = true; }),
                                     {kRead, kReadResult},
                                     {}},
                      ReplyFaultCase{"WrongAcknowledgementOfConnect",
                                     Faults([](BridgeFaults& f) { f.wrongAcknowledgement = true; }),
                                     {Code(2 * CMD_CONNECT)},
                                     Reply(CMD_READY)},
                      ReplyFaultCase{"WrongAcknowledgementOfResult",
                                     Faults([](BridgeFaults& f) { f.wrongAcknowledgement = true; }),
                                     {kRead, kReadResult},
                                     Reply(CMD_READ_SD, ToBytes(kContent))},
                      ReplyFaultCase{"WrongAcknowledgementOfLastPairWraps",
                                     Faults([](BridgeFaults& f) { f.wrongAcknowledgement = true; }),
                                     {Code(2 * CMD_SD_WRITE_RESULT)},
                                     Reply(CMD_CONNECT)},
                      ReplyFaultCase{"FaultOnOtherPairLeavesConnect",
                                     Faults([](BridgeFaults& f) {
                                       f.wrongAcknowledgement = true;
                                       // replyFaultPairs is a bit mask indexed by command. With
                                       // only the U-disk read result's bit set, the connect reply
                                       // comes back unchanged.
                                       f.replyFaultPairs = 1U << CMD_UDISK_READ_RESULT;
                                     }),
                                     {Code(2 * CMD_CONNECT)},
                                     Reply(CMD_CONNECT)},
                      ReplyFaultCase{"FaultOnResultPairOnly",
                                     Faults([](BridgeFaults& f) {
                                       f.cutReplyAfter = 5;
                                       // The cut applies only to the result pair. The reply keeps
                                       // its first 5 of 103 bytes, while the read request's own
                                       // acknowledgement is left whole.
                                       f.replyFaultPairs = 1U << CMD_UDISK_READ_RESULT;
                                     }),
                                     {kRead, kReadResult},
                                     Bytes(kFullReply.begin(), kFullReply.begin() + 5)},
                      ReplyFaultCase{"NeverReady",
                                     Faults([](BridgeFaults& f) { f.neverReady = true; }),
                                     {kRead, Code(2 * CMD_READY)},
                                     {}},
                      ReplyFaultCase{"NeverReadyStillConnects",
                                     Faults([](BridgeFaults& f) { f.neverReady = true; }),
                                     {Code(2 * CMD_CONNECT)},
                                     Reply(CMD_CONNECT)},
                      ReplyFaultCase{"CutAfterTen",
                                     Faults([](BridgeFaults& f) { f.cutReplyAfter = 10; }),
                                     {kRead, kReadResult},
                                     Bytes(kFullReply.begin(), kFullReply.begin() + 10)},
                      ReplyFaultCase{"CutAfterTwo",
                                     Faults([](BridgeFaults& f) { f.cutReplyAfter = 2; }),
                                     {Code(2 * CMD_CONNECT)},
                                     {0xFF, 0xFF}},
                      ReplyFaultCase{"CutBeyondTheReply",
                                     Faults([](BridgeFaults& f) { f.cutReplyAfter = 1000; }),
                                     {kRead, kReadResult},
                                     kFullReply},
                      ReplyFaultCase{"RefusesWrites",
                                     Faults([](BridgeFaults& f) { f.refusesWrites = true; }),
                                     {WriteRequest(CMD_WRITE_UDISK, "\\NEW.TXT", "x"),
                                      Code(2 * CMD_UDISK_WRITE_RESULT)},
                                     Reply(CMD_UDISK_WRITE_RESULT, {0})}),
    [](const ::testing::TestParamInfo<ReplyFaultCase>& info) { return info.param.name; });

using FaultTest = SimTest;

// Garbage replaces reply bytes without changing how many there are. No byte may be 0xFF, which
// begins a real reply, as CutAfterTwo shows.
TEST_F(FaultTest, GarbageKeepsTheLengthAndNeverLooksLikeACode) {
  BridgeOptions options;
  options.faults.garbage = true;
  CEmulatedBridge& bridge = Attach(options);
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\A.TXT", kContent));
  for (const Bytes& request : {Code(2 * CMD_CONNECT), kReadResult}) {
    // Each round sends the read request first, so the result request has a pending read to answer.
    m_host->Exchange(kRead);
    const Bytes reply = m_host->Exchange(request);
    ASSERT_FALSE(reply.empty());
    // 103 bytes for the read result and 3 for the connect acknowledgement, the same lengths as
    // without the fault.
    EXPECT_EQ(reply.size(), request == kReadResult ? kFullReply.size() : 3u);
    for (std::uint8_t byte : reply) EXPECT_NE(byte, 0xFF);
  }
}

// With refusesWrites the display still acknowledges the write, as the RefusesWrites case shows,
// but nothing is stored.
TEST_F(FaultTest, RefusedWriteStoresNothing) {
  BridgeOptions options;
  options.faults.refusesWrites = true;
  CEmulatedBridge& bridge = Attach(options);
  m_host->Exchange(WriteRequest(CMD_WRITE_UDISK, "\\NEW.TXT", "x"));
  std::vector<std::uint8_t> content;
  EXPECT_FALSE(bridge.ReadStoredFile(StorageId::UDisk, "\\NEW.TXT", &content));
}

// A silent display still parses and counts what it hears. It answers nothing, so the ready poll is
// counted as unanswered and the write is never carried out.
TEST_F(FaultTest, SilentDisplayStillHearsButDoesNothing) {
  BridgeOptions options;
  options.faults.silent = true;
  CEmulatedBridge& bridge = Attach(options);
  m_host->Exchange(WriteRequest(CMD_WRITE_UDISK, "\\NEW.TXT", "x"));
  m_host->Exchange(Code(2 * CMD_READY));
  const DisplayCounters counters = bridge.Counters();
  EXPECT_EQ(counters.requests[CMD_WRITE_UDISK], 1);
  EXPECT_EQ(counters.pollsUnanswered, 1);
  std::vector<std::uint8_t> content;
  EXPECT_FALSE(bridge.ReadStoredFile(StorageId::UDisk, "\\NEW.TXT", &content));
}

TEST_F(FaultTest, PauseInTheMiddleOfAReply) {
  BridgeOptions options;
  options.faults.pauseAfterBytes = 10;
  options.faults.pauseLength = Ms(30);
  CEmulatedBridge& bridge = Attach(options);
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\A.TXT", kContent));
  m_host->Exchange(kRead);
  // Starting at 10 s leaves the read exchange's traffic long finished, so the offsets in the
  // comment below are measured from `start`.
  const TimeNs start = Ms(10'000);
  m_clock.SleepUntil(start, nullptr);
  ASSERT_TRUE(m_host->Write(kReadResult));
  const std::vector<TimedReport> reports = m_host->ReadReports(kReplySilenceMs);
  EXPECT_EQ(Concatenate(reports), kFullReply);
  // The reply starts at +130208 ns; its first 10 bytes take 434027 ns, then
  // 30 ms of silence, then 93 bytes in 4036458 ns: the last arrives at
  // +34600693 ns (+4600694 ns without the pause).
  ASSERT_FALSE(reports.empty());
  // Reports are handed over at whole milliseconds. The 10th byte is complete at 130208 + 434027 =
  // 564235 ns, so it becomes readable at +1 ms.
  EXPECT_EQ(reports.front().readAt, start + Ms(1));
  // The last byte arrives at +34600693 ns, which is readable at the next whole millisecond, +35
  // ms.
  EXPECT_EQ(reports.back().readAt, start + Ms(35));
  // Only bytes that arrive before the 30 ms pause can be readable by +1 ms, so exactly the 10
  // bytes before the pause are counted.
  std::size_t beforePause = 0;
  for (const TimedReport& report : reports) {
    if (report.readAt <= start + Ms(1)) beforePause += report.data.size();
  }
  EXPECT_EQ(beforePause, 10u);
}

TEST_F(FaultTest, CannotBeOpened) {
  // Each open error gets a fresh set of bridges, so one reason cannot affect the next.
  for (HidOpenError reason : {HidOpenError::AccessDenied, HidOpenError::Busy,
                              HidOpenError::NotFound, HidOpenError::Other}) {
    CEmulatedBridges bridges;
    BridgeOptions options;
    options.faults.openError = reason;
    CEmulatedBridge& bridge = bridges.AddBridge(options);
    // It is still listed: the system sees the device but cannot open it.
    EXPECT_EQ(bridges.Enumerate(0x10c4, 0xea80).size(), 1u);
    // The error starts as None, so the check below proves that Open wrote the reason.
    HidOpenError error = HidOpenError::None;
    EXPECT_EQ(bridges.Open(bridge.Info().path, &error), nullptr);
    EXPECT_EQ(error, reason);
  }
}

TEST_F(FaultTest, TakesNoBytes) {
  BridgeOptions options;
  options.faults.takesNoBytes = true;
  CEmulatedBridge& bridge = Attach(options);
  // Report id 1 carries one data byte.
  const std::uint8_t report[] = {1, 0xFF};
  // The data report is refused as a whole (-1), while feature reports still succeed.
  EXPECT_EQ(m_host->Device().WriteReport(report, sizeof report), -1);
  // The chip itself still answers.
  std::uint8_t version[3] = {kFeatureVersion};
  EXPECT_EQ(m_host->Device().GetFeatureReport(version, sizeof version), 3);
  EXPECT_EQ(bridge.Counters().bytesReceived, 0u);
}

class UnplugTest : public SimTest {
 protected:
  // Checks every way the host can reach a device after an unplug. The already opened device fails
  // data reads, data writes and feature get and set with -1, enumeration no longer lists it, and a
  // new Open reports NotFound.
  void ExpectGone(CEmulatedBridge& bridge) {
    IHidDevice& device = m_host->Device();
    std::uint8_t report[64] = {1, 0xFF};
    EXPECT_EQ(device.WriteReport(report, 2), -1);
    EXPECT_EQ(device.ReadReport(report, sizeof report, 0), -1);
    std::uint8_t status[7] = {kFeatureUartStatus};
    EXPECT_EQ(device.GetFeatureReport(status, sizeof status), -1);
    const std::uint8_t purge[] = {kFeaturePurgeFifos, 3};
    EXPECT_EQ(device.SendFeatureReport(purge, sizeof purge), -1);
    EXPECT_TRUE(m_bridges.Enumerate(0x10c4, 0xea80).empty());
    HidOpenError error = HidOpenError::None;
    EXPECT_EQ(m_bridges.Open(bridge.Info().path, &error), nullptr);
    EXPECT_EQ(error, HidOpenError::NotFound);
  }
};

TEST_F(UnplugTest, AfterHostBytes) {
  BridgeOptions options;
  options.faults.unplugAfterBytes = 2;
  CEmulatedBridge& bridge = Attach(options);
  ASSERT_TRUE(m_host->Write(Code(2 * CMD_CONNECT)));
  // The first byte is complete at 43402 ns, the second at 86805 ns; the
  // display heard two bytes and never the third.
  m_clock.SleepUntil(86804, nullptr);
  EXPECT_TRUE(bridge.IsPluggedIn());
  m_clock.SleepUntil(86805, nullptr);
  EXPECT_FALSE(bridge.IsPluggedIn());
  // The third byte of the code never reaches the display, because the bridge vanished after the
  // second.
  EXPECT_EQ(bridge.Counters().bytesReceived, 2u);
  ExpectGone(bridge);
}

TEST_F(UnplugTest, InTheMiddleOfAReply) {
  BridgeOptions options;
  // The read request, its acknowledgement, the result request, then the
  // first 100 bytes of the reply.
  options.faults.unplugAfterBytes = static_cast<std::int64_t>(kRead.size() + 3 + 3 + 100);
  CEmulatedBridge& bridge = Attach(options);
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\A.TXT", std::string(4000, 'a')));
  m_host->Exchange(kRead);
  const TimeNs start = Ms(10'000);
  m_clock.SleepUntil(start, nullptr);
  ASSERT_TRUE(m_host->Write(kReadResult));

  std::uint8_t report[64];
  std::size_t received = 0;
  int length = 0;
  // Reads until a read returns 0 (silence) or -1 (gone). Each report's first byte is its id, so it
  // is not counted as data.
  while ((length = m_host->Device().ReadReport(report, sizeof report, kReplySilenceMs)) > 0) {
    received += static_cast<std::size_t>(length - 1);
  }
  // The loop must end on -1, the unplug, not on a silent timeout.
  EXPECT_EQ(length, -1);
  // The reply starts at +130208 ns and its 100th byte arrives at +4470485
  // ns: the reports of the first four milliseconds, 89 bytes, got through.
  EXPECT_EQ(received, 89u);
  // The failing read returns at +5 ms, the first report boundary after the 100th byte arrived.
  EXPECT_EQ(m_clock.Now(), start + Ms(5));
  ExpectGone(bridge);
}

TEST_F(UnplugTest, ReplugGivesAFreshChipAndKeepsTheFiles) {
  CEmulatedBridge& bridge = Attach();
  m_host->Exchange(WriteRequest(CMD_WRITE_UDISK, "\\NEW.TXT", "kept"));
  bridge.Unplug();
  ExpectGone(bridge);
  bridge.Replug();
  // Replugging gives a chip in its reset state, with the UART disabled again.
  EXPECT_FALSE(bridge.IsUartEnabled());
  // The device opened before stays dead; a new one works.
  std::uint8_t version[3] = {kFeatureVersion};
  EXPECT_EQ(m_host->Device().GetFeatureReport(version, sizeof version), -1);
  ASSERT_EQ(m_bridges.Enumerate(0x10c4, 0xea80).size(), 1u);
  // The error starts as Other, so None afterwards proves that Open set it.
  HidOpenError error = HidOpenError::Other;
  CReportHost host(m_bridges.Open(bridge.Info().path, &error));
  ASSERT_EQ(error, HidOpenError::None);
  // A fresh chip must be configured with the display's line settings before any exchange can be
  // understood.
  ASSERT_TRUE(host.Configure(kDisplaySettings));
  EXPECT_EQ(host.Exchange(Code(2 * CMD_CONNECT)), Reply(CMD_CONNECT));
  std::vector<std::uint8_t> content;
  // The stored file survives the unplug and replug, because the storage belongs to the bridge and
  // not to the chip.
  ASSERT_TRUE(bridge.ReadStoredFile(StorageId::UDisk, "\\NEW.TXT", &content));
  EXPECT_EQ(content, ToBytes("kept"));
}

}  // namespace
}  // namespace dotlink::sim::test
