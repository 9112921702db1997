// SPDX-License-Identifier: GPL-3.0-or-later
// The cases where a plain reading of the protocol would lose or corrupt a
// file, or close the port under a running exchange, and what the worker does
// instead. Every refusal happens before anything reaches the display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sim/pattern_content.h"
#include "tests/worker/device_fixture.h"

namespace device_test {
namespace {

using dotlink::sim::DisplayCounters;
using dotlink::sim::StorageId;

// The transfer buffer, and the longest reply the PC reads into it.
constexpr std::size_t kBufferBytes = 0x100001;
// The reply read is one byte shorter than the buffer; a copy whose reply fills all 0x100000 bytes
// is refused, as the DeviceCopyReplyLengthTest cases expect.
constexpr std::size_t kLongestRead = 0x100000;

// ---- Content that does not fit the transfer buffer --------------------------

struct FitCase {
  const char* name;
  std::size_t beyondRoom;  // content bytes beyond what fits after code, length and path
  // The lParam expected in WM_DEV_PASTED: 5 when the file is stored whole, 0 when the paste is
  // refused.
  std::int32_t status;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class DevicePasteContentFitTest : public ::testing::TestWithParam<FitCase> {};

// Room is 0x100001 - 12 = 1048565 bytes, so FillsTheBuffer sends 3 + 1 + 8 + 1048565 = 1048577
// bytes, exactly kBufferBytes; one more content byte must be refused.
TEST_P(DevicePasteContentFitTest, StoresTheLargestFileWholeAndRefusesALargerOne) {
  const FitCase& c = GetParam();
  CWorkerRig rig;
  CTempDir temp;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
  ASSERT_EQ(rig.Connect(), 0);
  // Code (3), length byte (1) and "\BIG.BIN" (8) come before the content.
  const std::size_t room = kBufferBytes - 3 - 1 - 8;
  // Content of an exact size; the byte-for-byte comparison below catches any cut or shift.
  const Bytes content = PatternContent(room + c.beyondRoom);
  const std::string local = temp.WriteFile("big.bin", content);
  // Counters are taken after Connect, so ExpectNothingSent looks only at what this paste may have
  // sent.
  const DisplayCounters before = rig.Counters();

  // Pasting into the U disk root, where the local name big.bin goes out upper-cased as "\BIG.BIN",
  // the 8 bytes counted in room.
  const MSG msg = rig.Paste(local.c_str(), "\\U Disk\\");
  EXPECT_EQ(msg.message, WM_DEV_PASTED);
  EXPECT_EQ(msg.lParam, c.status);
  // Each request must end in exactly one result message.
  rig.ExpectNoMoreResults(msg.message);

  Bytes stored;
  const bool isStored = display.ReadStoredFile(StorageId::UDisk, "\\BIG.BIN", &stored);
  if (c.status == 5) {
    ASSERT_TRUE(isStored);
    // Comparing with == inside EXPECT_TRUE limits a failure to the two sizes instead of printing a
    // megabyte of bytes.
    EXPECT_TRUE(stored == content) << "stored " << stored.size() << " of " << content.size();
    // The last write request is code, length byte, path and content, and together they fill the
    // buffer to its last byte.
    EXPECT_EQ(rig.Counters().lastRequestOfPair[CMD_WRITE_UDISK].size(), kBufferBytes);
  } else {
    EXPECT_FALSE(isStored);
    ExpectNothingSent(before, rig.Counters());
  }
}

// A beyondRoom of 0 fills the buffer and is stored (5); 1 byte over and 300000 bytes over are both
// refused (0).
INSTANTIATE_TEST_SUITE_P(Sizes, DevicePasteContentFitTest,
                         ::testing::Values(FitCase{"FillsTheBuffer", 0, 5},
                                           FitCase{"OneByteTooMany", 1, 0},
                                           FitCase{"FarTooLarge", 300000, 0}),
                         CaseName<FitCase>);

// ---- Paths the length byte cannot name --------------------------------------

struct PathLengthCase {
  const char* name;
  const char* localName;
  // Bytes of the path after the length byte, with the storage name stripped and the file name
  // upper-cased.
  std::size_t wirePathLength;
  std::int32_t status;
};

void PrintTo(const PathLengthCase& c, std::ostream* os) { *os << c.name; }

class DevicePastePathLengthTest : public ::testing::TestWithParam<PathLengthCase> {};

// The length byte can carry at most 255; a 256-byte path does not fit in it and must be refused
// before sending.
TEST_P(DevicePastePathLengthTest, SendsUpTo255BytesAndRefusesLonger) {
  const PathLengthCase& c = GetParam();
  CWorkerRig rig;
  CTempDir temp;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
  // 27 directories of 9 bytes each ("\DIR00001" ...): 243 bytes.
  std::string directories;
  // Each name is "\DIR" plus five digits, 1 + 3 + 5 = 9 bytes.
  for (int i = 1; i <= 27; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "\\DIR%05d", i);
    directories += name;
  }
  ASSERT_EQ(directories.size(), 243u);
  // The directory chain must exist on the U disk so the display has a place for the deep file.
  ASSERT_TRUE(display.UseMemoryStorage(StorageId::UDisk).AddDirectory(directories));
  ASSERT_EQ(rig.Connect(), 0);

  const Bytes content = ToBytes("deep inside");
  const std::string local = temp.WriteFile(c.localName, content);
  std::string upperName = c.localName;
  // Upper-cases ASCII letters only, matching the name the paste is expected to send.
  std::transform(upperName.begin(), upperName.end(), upperName.begin(),
                 [](char ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; });
  // 243 + 1 + "ABCDEFG.TXT" (11) = 255; "ABCDEFGH.TXT" (12) gives 256.
  const std::string wirePath = directories + "\\" + upperName;
  ASSERT_EQ(wirePath.size(), c.wirePathLength);
  // The device path the user picks: storage name, then the directories, then a trailing backslash.
  const std::string directory = "\\U Disk" + directories + "\\";
  const DisplayCounters before = rig.Counters();

  const MSG msg = rig.Paste(local.c_str(), directory.c_str());
  EXPECT_EQ(msg.message, WM_DEV_PASTED);
  EXPECT_EQ(msg.lParam, c.status);
  rig.ExpectNoMoreResults(msg.message);

  if (c.status == 5) {
    // 0xFF is the 255-byte path length, placed between the request code and the content.
    EXPECT_EQ(rig.Counters().lastRequestOfPair[CMD_WRITE_UDISK],
              Concat({RequestCode(CMD_WRITE_UDISK), {0xFF}, ToBytes(wirePath), content}));
    Bytes stored;
    ASSERT_TRUE(display.ReadStoredFile(StorageId::UDisk, wirePath, &stored));
    EXPECT_EQ(stored, content);
  } else {
    ExpectNothingSent(before, rig.Counters());
  }
}

INSTANTIATE_TEST_SUITE_P(Names, DevicePastePathLengthTest,
                         ::testing::Values(PathLengthCase{"FillsTheLengthByte", "abcdefg.txt", 255,
                                                          5},
                                           PathLengthCase{"OneByteLonger", "abcdefgh.txt", 256, 0}),
                         CaseName<PathLengthCase>);

// ---- Copies that fill the whole read ----------------------------------------

struct ReplyLengthCase {
  const char* name;
  // Size of the file on the SD card; the reply puts the 3-byte code in front of it.
  std::size_t fileSize;
  // Expected lParam: the reply length when the file came whole, 0 when it is refused.
  std::int32_t value;
};

void PrintTo(const ReplyLengthCase& c, std::ostream* os) { *os << c.name; }

class DeviceCopyReplyLengthTest : public ::testing::TestWithParam<ReplyLengthCase> {};

TEST_P(DeviceCopyReplyLengthTest, HandsOutOnlyAFileThatCameWhole) {
  const ReplyLengthCase& c = GetParam();
  CWorkerRig rig;
  const Bytes content = PatternContent(c.fileSize);
  rig.AddDisplay().UseMemoryStorage(StorageId::SdCard).AddFile("\\LONG.BRL", content);
  ASSERT_EQ(rig.Connect(), 0);

  const MSG msg = rig.Copy("\\SD Card\\LONG.BRL");
  EXPECT_EQ(msg.message, WM_DEV_COPIED);
  EXPECT_EQ(msg.lParam, c.value);
  // The buffer is checked only when a length came back.
  if (c.value > 0) {
    EXPECT_TRUE(rig.BufferBytes(kCodeLength + c.fileSize) ==
                Concat({Ack(CMD_SD_READ_RESULT), content}));
  }
  rig.ExpectNoMoreResults(msg.message);
}

// kLongestRead - 4 gives a reply of 3 + 0xFFFFC = 0xFFFFF bytes, which is reported as is;
// kLongestRead - 3 fills all 0x100000 bytes of the read and is refused, since nothing shows
// whether more bytes followed; longer files are refused too.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DeviceCopyReplyLengthTest,
    ::testing::Values(ReplyLengthCase{"OneByteShortOfTheRead", kLongestRead - 4,
                                      static_cast<std::int32_t>(kLongestRead - 1)},
                      ReplyLengthCase{"FillsTheWholeRead", kLongestRead - 3, 0},
                      ReplyLengthCase{"LongerThanTheRead", kLongestRead + 1000, 0}),
    CaseName<ReplyLengthCase>);

// ---- A local file that cannot be read ---------------------------------------

TEST(DevicePasteReadErrorTest, GivesZeroAndSendsNothing) {
  CWorkerRig rig;
  CTempDir temp;
  rig.AddDisplay();
  ASSERT_EQ(rig.Connect(), 0);
  // A folder opens and locks like a file, but reading it fails (EISDIR).
  temp.WriteFile("story/inside.txt", ToBytes("x"));
  // The folder exists because WriteFile created it to hold inside.txt.
  const std::string folder = (temp.Path() / "story").string();
  // These checks confirm on this system what the comment above relies on: open and exclusive lock
  // succeed, and the read fails.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  char byte = 0;
  EXPECT_LT(::read(fd, &byte, 1), 0);
  ::close(fd);
  const DisplayCounters before = rig.Counters();

  const MSG msg = rig.Paste(folder.c_str(), "\\U Disk\\");
  EXPECT_EQ(msg.message, WM_DEV_PASTED);
  // A failed read gives 0, the same as a refusal, not -1.
  EXPECT_EQ(msg.lParam, 0);
  rig.ExpectNoMoreResults(msg.message);
  ExpectNothingSent(before, rig.Counters());
}

// ---- Shutdown while a request runs -------------------------------------------

struct ShutdownCase {
  const char* name;
  // WM_DEV_COPY or WM_DEV_PASTE, posted straight to the worker thread.
  UINT request;
  bool gateTheWrite;  // else the read of the reply to the request
};

void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class DeviceShutdownDuringRequestTest : public ::testing::TestWithParam<ShutdownCase> {};

// Index of the first call of kind at or after from, or calls.size() when there is none.
std::size_t IndexOf(const std::vector<CDeviceCall>& calls, EDeviceCall kind, std::size_t from) {
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i].kind == kind) return i;
  }
  return calls.size();
}

TEST_P(DeviceShutdownDuringRequestTest, ClosesThePortOnlyAfterTheExchangeLetGo) {
  const ShutdownCase& c = GetParam();
  // The gated backend can hold one device call until Release, so Shutdown can start while an
  // exchange is inside the device.
  CWorkerRig rig(EBackend::Gated);
  CTempDir temp;
  dotlink::sim::CEmulatedBridge& display = rig.AddDisplay();
  display.UseMemoryStorage(StorageId::UDisk).AddFile("\\BOOKS\\A.TXT", "text");
  ASSERT_EQ(rig.Connect(), 0);
  const std::string local = temp.WriteFile("new.txt", ToBytes("new text"));
  // Static storage keeps these strings alive while the worker reads them through the posted
  // pointers.
  static const char kFile[] = "\\U Disk\\BOOKS\\A.TXT";
  static const char kDirectory[] = "\\U Disk\\BOOKS\\";

  // Arms the gate on the next write, or on the read of the reply.
  if (c.gateTheWrite) {
    rig.gated.ArmWrite();
  } else {
    rig.gated.ArmRead();
  }
  const bool paste = c.request == WM_DEV_PASTE;
  // Posted without waiting, because the result only arrives after the gate is released below.
  ASSERT_TRUE(PostThreadMessageA(rig.worker.GetThreadId(), c.request,
                                 reinterpret_cast<WPARAM>(paste ? local.c_str() : kFile),
                                 paste ? reinterpret_cast<LPARAM>(kDirectory) : 0));
  ASSERT_TRUE(rig.gated.WaitUntilBlocked());
  // The last of these calls is the held one; any call after it would mean the device was used
  // mid-exchange.
  const std::size_t callsWhenBlocked = rig.gated.Calls().size();

  std::atomic<bool> returned{false};
  const std::uint64_t readsBefore = rig.clock.Reads();
  // Shutdown blocks until the exchange lets go, so it runs on its own thread.
  std::thread closer([&] {
    rig.worker.Shutdown();
    returned = true;
  });
  // Shutdown waits for the worker on the clock and looks at it every
  // millisecond; once it has looked many times it is waiting there.
  EXPECT_TRUE(Eventually([&] {
    return rig.clock.Reads() >= readsBefore + 20 || returned ||
           rig.gated.Calls().size() != callsWhenBlocked;
  }));
  EXPECT_FALSE(returned) << "Shutdown returned while the exchange was blocked";
  EXPECT_TRUE(rig.gated.IsBlocked());
  EXPECT_EQ(rig.gated.Calls().size(), callsWhenBlocked)
      << "the device was called while an exchange was inside it";

  // The held call returns and the request ends; only then may Shutdown close the port.
  rig.gated.Release();
  closer.join();
  EXPECT_TRUE(returned);

  MSG msg{};
  ASSERT_TRUE(rig.window.TryGet(msg));
  EXPECT_EQ(msg.message, c.request == WM_DEV_PASTE ? WM_DEV_PASTED : WM_DEV_COPIED);
  // -1, the same value a request on a closed port gets.
  EXPECT_EQ(msg.lParam, -1);
  EXPECT_FALSE(rig.window.TryGet(msg)) << "a second message " << msg.message;

  const std::vector<CDeviceCall> calls = rig.gated.Calls();
  const EDeviceCall blocked = c.gateTheWrite ? EDeviceCall::Write : EDeviceCall::ReadBegin;
  ASSERT_EQ(calls[callsWhenBlocked - 1].kind, blocked);
  // Searched from the start; the checks below place it after the held call and last of all.
  const std::size_t close = IndexOf(calls, EDeviceCall::Close, 0);
  ASSERT_LT(close, calls.size()) << "the device was never closed";
  EXPECT_GT(close, callsWhenBlocked - 1);
  if (!c.gateTheWrite) {
    // For a held read, the matching ReadEnd must come before Close.
    EXPECT_LT(IndexOf(calls, EDeviceCall::ReadEnd, callsWhenBlocked), close)
        << "closed before the blocked read returned";
  }
  EXPECT_EQ(close, calls.size() - 1) << "the device was used after it was closed";
  EXPECT_FALSE(rig.worker.m_port.IsOpen());
  // Both the worker's port and the emulated display end up closed.
  EXPECT_FALSE(display.IsOpen());
  if (c.gateTheWrite) {
    // Only the first byte of the request went out.
    Bytes stored;
    EXPECT_FALSE(display.ReadStoredFile(StorageId::UDisk, "\\BOOKS\\NEW.TXT", &stored));
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, DeviceShutdownDuringRequestTest,
                         ::testing::Values(ShutdownCase{"CopyInARead", WM_DEV_COPY, false},
                                           ShutdownCase{"PasteInARead", WM_DEV_PASTE, false},
                                           ShutdownCase{"PasteInAWrite", WM_DEV_PASTE, true}),
                         CaseName<ShutdownCase>);

}  // namespace
}  // namespace device_test
