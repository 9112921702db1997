// SPDX-License-Identifier: GPL-3.0-or-later
// Every fault a bridge or its display can show, against every request the
// worker serves. Each cell starts from a fresh bridge, connects, runs one
// request and checks its one result: the value the table says, and no claim
// the display does not back (a paste reported stored is stored byte for
// byte; a copy or listing handed out is exactly what the display sent).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

#include "sim/pattern_content.h"
#include "tests/worker/device_fixture.h"

namespace device_test {
namespace {

using dotlink::Ms;
using dotlink::sim::BridgeFaults;
using dotlink::sim::BridgeOptions;
using dotlink::sim::StorageId;

constexpr std::string_view kFileText = "The display keeps this file in \\BOOKS.";
const char kListPath[] = "\\U Disk\\BOOKS\\";
const char kCopyPath[] = "\\U Disk\\BOOKS\\A.TXT";
const char kPasteDirectory[] = "\\U Disk\\BOOKS\\";

// The replies the display sends for the listing and the copy.
Bytes ListingLine() {
  return Concat({Ack(CMD_UDISK_LIST_RESULT),
                 {0x10, 8},
                 ToBytes(".       "),
                 {0x10, 8},
                 ToBytes("..      "),
                 {0x20, 11},
                 ToBytes("A       TXT")});
}
Bytes FileLine() { return Concat({Ack(CMD_UDISK_READ_RESULT), ToBytes(kFileText)}); }

enum ERequest { kOpen, kListTop, kListDirectory, kCopy, kClipCopy, kPaste, kRequests };

const char* const kRequestNames[kRequests] = {"Open", "ListTopLevel", "ListDirectory",
                                              "Copy", "ClipCopy",     "Paste"};

// Result values.
constexpr LPARAM kLost = -1;  // the port is not open
constexpr LPARAM kFailed = 0;
constexpr LPARAM kConnected = 0;
constexpr LPARAM kBoth = 3;  // storage summary
constexpr LPARAM kListing = 36;
constexpr LPARAM kFile = 3 + kFileText.size();
constexpr LPARAM kStored = 5;
constexpr LPARAM kNotStored = 6;

constexpr std::uint32_t kAfterProbe = dotlink::sim::kAllPairs & ~(1u << CMD_CONNECT);

struct FaultRow {
  const char* name;
  BridgeFaults faults;
  std::array<LPARAM, kRequests> values;  // open, list top, list directory, copy, clip, paste
};

void PrintTo(const FaultRow& c, std::ostream* os) { *os << c.name; }

// Connection-level faults leave the port closed: the open gives -1 and so
// does every later request. Faults after the probe fail the request (0),
// except a bridge lost on the way, which is a lost connection (-1).
// A reply cut or paused after its acknowledgement reads as a shorter reply.
const FaultRow kRows[] = {
    {"NoFault", {}, {kConnected, kBoth, kListing, kFile, kFile, kStored}},
    {"CannotBeOpened",
     {.openError = dotlink::HidOpenError::Busy},
     {kLost, kLost, kLost, kLost, kLost, kLost}},
    {"TakesNoBytes", {.takesNoBytes = true}, {kLost, kLost, kLost, kLost, kLost, kLost}},
    {"Silent", {.silent = true}, {kLost, kLost, kLost, kLost, kLost, kLost}},
    {"WrongAcknowledgement",
     {.wrongAcknowledgement = true},
     {kLost, kLost, kLost, kLost, kLost, kLost}},
    {"WrongAcknowledgementAfterTheProbe",
     {.wrongAcknowledgement = true, .replyFaultPairs = kAfterProbe},
     {kConnected, kFailed, kFailed, kFailed, kFailed, kFailed}},
    {"NeverReady", {.neverReady = true}, {kConnected, kFailed, kFailed, kFailed, kFailed, kFailed}},
    // The summary and the write status (4 bytes) are whole; longer replies
    // end after 8 bytes.
    {"ReplyCutAfter8Bytes", {.cutReplyAfter = 8}, {kConnected, kBoth, 8, 8, 8, kStored}},
    // Every result reply ends after its acknowledgement.
    {"ReplyCutAfter3Bytes", {.cutReplyAfter = 3}, {kConnected, kFailed, 3, 3, 3, kNotStored}},
    {"Garbage", {.garbage = true}, {kLost, kLost, kLost, kLost, kLost, kLost}},
    {"GarbageAfterTheProbe",
     {.garbage = true, .replyFaultPairs = kAfterProbe},
     {kConnected, kFailed, kFailed, kFailed, kFailed, kFailed}},
    {"UnpluggedDuringTheProbe",
     {.unplugAfterBytes = 2},
     {kLost, kLost, kLost, kLost, kLost, kLost}},
    // The probe crosses 6 bytes; the next request dies 5 bytes later, and
    // the lost bridge reads as a lost connection from then on.
    {"UnpluggedAfterTheProbe",
     {.unplugAfterBytes = 11},
     {kConnected, kLost, kLost, kLost, kLost, kLost}},
    {"PauseInReplyShorterThanTheReadTimeout",
     {.pauseAfterBytes = 3, .pauseLength = Ms(500)},
     {kConnected, kBoth, kListing, kFile, kFile, kStored}},
    {"PauseInReplyLongerThanTheReadTimeout",
     {.pauseAfterBytes = 3, .pauseLength = Ms(800)},
     {kConnected, kFailed, 3, 3, 3, kNotStored}},
    {"RefusesWrites",
     {.refusesWrites = true},
     {kConnected, kBoth, kListing, kFile, kFile, kNotStored}},
};

using Cell = std::tuple<FaultRow, ERequest>;

class DeviceFaultMatrixTest : public ::testing::TestWithParam<Cell> {};

std::string CellName(const ::testing::TestParamInfo<Cell>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + kRequestNames[std::get<1>(info.param)];
}

TEST_P(DeviceFaultMatrixTest, GivesOneResultAndClaimsNothingFalse) {
  const FaultRow& row = std::get<0>(GetParam());
  const ERequest request = std::get<1>(GetParam());
  CWorkerRig rig;
  CTempDir temp;
  BridgeOptions options;
  options.faults = row.faults;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay(options);
  display.UseMemoryStorage(StorageId::UDisk).AddFile("\\BOOKS\\A.TXT", kFileText);
  const Bytes pasted = PatternContent(700);
  const std::string local = temp.WriteFile("Story.brl", pasted);

  ASSERT_TRUE(rig.Prepare());
  MSG msg = rig.Request(WM_DEV_OPEN);
  EXPECT_EQ(msg.message, WM_DEV_OPENED);
  EXPECT_EQ(msg.lParam, row.values[kOpen]);
  UINT expected = WM_DEV_OPENED;
  switch (request) {
    case kOpen:
      break;
    case kListTop:
      msg = rig.List("\\");
      expected = WM_DEV_LISTED;
      break;
    case kListDirectory:
      msg = rig.List(kListPath);
      expected = WM_DEV_LISTED;
      break;
    case kCopy:
      msg = rig.Copy(kCopyPath);
      expected = WM_DEV_COPIED;
      break;
    case kClipCopy:
      msg = rig.Copy(kCopyPath, WM_DEV_CLIPCOPY);
      expected = WM_DEV_CLIPCOPIED;
      break;
    case kPaste:
      msg = rig.Paste(local.c_str(), kPasteDirectory);
      expected = WM_DEV_PASTED;
      break;
    case kRequests:
      break;
  }
  EXPECT_EQ(msg.message, expected);
  EXPECT_EQ(msg.lParam, row.values[request]);

  // Whatever the value, it must not claim more than the display did.
  const LPARAM value = msg.lParam;
  if ((request == kCopy || request == kClipCopy || request == kListDirectory) && value > 0) {
    const Bytes line = request == kListDirectory ? ListingLine() : FileLine();
    ASSERT_LE(static_cast<std::size_t>(value), line.size());
    EXPECT_EQ(rig.BufferBytes(static_cast<std::size_t>(value)),
              Bytes(line.begin(), line.begin() + value));
  }
  Bytes stored;
  const bool isStored = display.ReadStoredFile(StorageId::UDisk, "\\BOOKS\\STORY.BRL", &stored);
  if (request == kPaste && value == kStored) {
    EXPECT_TRUE(isStored);
    EXPECT_EQ(stored, pasted);
  }
  if (row.faults.refusesWrites || request != kPaste) {
    EXPECT_FALSE(isStored);
  }
  rig.ExpectNoMoreResults(msg.message);
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceFaultMatrixTest,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(kOpen, kListTop, kListDirectory,
                                                              kCopy, kClipCopy, kPaste)),
                         CellName);

}  // namespace
}  // namespace device_test
