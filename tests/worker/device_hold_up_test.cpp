// SPDX-License-Identifier: GPL-3.0-or-later
// The worker held up (a busy machine, Ctrl+Z, swapping) in the middle of a
// paste or a copy, in virtual time on the emulated display: the display
// takes 20 ms of silence as the end of a request and stores what came, and
// the system's queue of 64 input reports drops what a reader away too long
// does not take. Whatever the hold-up, a file is reported done only when it
// went through whole; a try that may have been cut is made again, and when
// every try was held up the result says so.
#include <gtest/gtest.h>

#include <string>

#include "sim/pattern_content.h"
#include "tests/worker/device_fixture.h"
#include "worker/request_outcome.h"

namespace device_test {
namespace {

using dotlink::Ms;
using dotlink::TimeNs;
using dotlink::sim::BridgeOptions;
using dotlink::sim::HoldUp;
using dotlink::sim::StorageId;

constexpr std::size_t kFileSize = 30'000;
constexpr char kPath[] = "\\NOTES.TXT";
// Code, length byte and path come before a paste's content.
constexpr std::uint64_t kContentStart = 3 + 1 + sizeof kPath - 1;
constexpr std::uint64_t kPasteBytes = kContentStart + kFileSize;
// A copy's reply: the acknowledgement, then the content.
constexpr std::uint64_t kReplyBytes = 3 + kFileSize;

enum class EPlace {
  Header,        // between the paced bytes of the request code
  EarlyContent,  // a few reports into the content: the bridge's buffer is nearly empty
  LastPiece,     // before the last report: the bridge's buffer is full
  ReplyStart,    // after the first report of the reply
  ReplyMiddle,
  ReplyEnd,  // the reply has all but arrived
};

struct Place {
  const char* name;
  EPlace place;
  bool paste;
  int pair;
  bool inReply;
  std::uint64_t atByte;
  // The shortest of the hold-ups below that may cut the request or lose
  // bytes of the reply, so that the try is made again (0: none does).
  TimeNs retriedFrom;
  // The same over the USB transport, up to 2 s.
  TimeNs usbRetriedFrom;
};

// Where the program stands when held. A paste's content fills the bridge's
// 480-byte buffer (about 21 ms of line) only once it has been going a
// while; a reply may wait in the system's queue for about 63 ms before the
// reader counts it as possibly cut. Pauses between the code's bytes are
// harmless to the display, but a write held longer than its 600 ms
// time-out is not known to have gone whole.
//
// Over USB the host controller keeps every report of the reply that the IN
// transfers queued ahead can hold (2 s), and sends what the program has
// queued while it is held: a paste is cut only where less line time was
// queued than the hold-up lasted (early in the content, a few reports; at
// its end, the whole 30,000-byte file is 1.3 s of line).
const Place kPlaces[] = {
    {"PasteHeader", EPlace::Header, true, CMD_WRITE_UDISK, false, 1, Ms(1000), Ms(1000)},
    {"PasteEarlyContent", EPlace::EarlyContent, true, CMD_WRITE_UDISK, false, kContentStart + 130,
     Ms(30), Ms(30)},
    {"PasteLastPiece", EPlace::LastPiece, true, CMD_WRITE_UDISK, false, kPasteBytes - 10, Ms(45),
     Ms(2000)},
    {"CopyReplyStart", EPlace::ReplyStart, false, CMD_UDISK_READ_RESULT, true, 0, Ms(100), 0},
    {"CopyReplyMiddle", EPlace::ReplyMiddle, false, CMD_UDISK_READ_RESULT, true, kReplyBytes / 2,
     Ms(100), 0},
    {"CopyReplyEnd", EPlace::ReplyEnd, false, CMD_UDISK_READ_RESULT, true, kReplyBytes - 10, 0, 0},
};

const TimeNs kLengths[] = {Ms(10), Ms(30), Ms(45), Ms(100), Ms(250), Ms(1000)};

class DeviceHoldUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_content = PatternContent(kFileSize);
    m_local = m_temp.WriteFile("NOTES.TXT", m_content);
  }

  // One transfer held `length` at `place`, `times` tries in a row; returns
  // the value posted and checks what the display or the buffer holds.
  std::int32_t Run(const Place& place, TimeNs length, int times, std::uint32_t* heldTries,
                   EBackend backend = EBackend::Emulated) {
    CWorkerRig rig(backend);
    dotlink::sim::CEmulatedBridge& bridge = rig.AddDisplay(BridgeOptions());
    if (!place.paste) {
      EXPECT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile(kPath, m_content));
    }
    EXPECT_EQ(rig.Connect(), 0);
    HoldUp hold;
    hold.pair = place.pair;
    hold.inReply = place.inReply;
    hold.atByte = place.atByte;
    hold.length = length;
    hold.times = times;
    bridge.SetHoldUp(hold);

    const MSG msg =
        place.paste ? rig.Paste(m_local.c_str(), "\\U Disk\\") : rig.Copy("\\U Disk\\NOTES.TXT");
    EXPECT_EQ(msg.message, place.paste ? WM_DEV_PASTED : WM_DEV_COPIED);
    EXPECT_GE(bridge.HoldUpsDone(), 1) << "the hold-up never happened";
    const auto value = static_cast<std::int32_t>(msg.lParam);
    if (place.paste && value == dotlink::kWriteStored) {
      Bytes stored;
      EXPECT_TRUE(bridge.ReadStoredFile(StorageId::UDisk, kPath, &stored));
      EXPECT_EQ(stored, m_content) << "reported stored, but the display holds another file";
    }
    if (!place.paste && value > 0) {
      EXPECT_EQ(value, static_cast<std::int32_t>(kReplyBytes));
      EXPECT_EQ(Bytes(rig.worker.m_pBuffer + 3, rig.worker.m_pBuffer + 3 + kFileSize), m_content)
          << "handed out as the file, with a hole in it";
    }
    *heldTries = rig.worker.HeldUpTries();
    return value;
  }

  CTempDir m_temp;
  Bytes m_content;
  std::string m_local;
};

// Held once: done whole, after a second try where the first may have been
// cut, and only there.
TEST_F(DeviceHoldUpTest, AHoldUpOnceEndsWholeAfterAtMostOneMoreTry) {
  for (const Place& place : kPlaces) {
    for (const TimeNs length : kLengths) {
      SCOPED_TRACE(std::string(place.name) + " held " + std::to_string(length / Ms(1)) + " ms");
      std::uint32_t held = 0;
      const std::int32_t value = Run(place, length, 1, &held, EBackend::Hidraw);
      const bool retried = place.retriedFrom != 0 && length >= place.retriedFrom;
      EXPECT_EQ(held, retried ? 1u : 0u);
      if (place.paste) {
        EXPECT_EQ(value, dotlink::kWriteStored);
      } else {
        EXPECT_EQ(value, static_cast<std::int32_t>(kReplyBytes));
      }
    }
  }
}

// Held at every try: where the hold-up cuts, the result is the held-up
// value, never "stored" nor a file; where it cannot, the first try stands.
TEST_F(DeviceHoldUpTest, AHoldUpAtEveryTryIsReportedAsSuch) {
  for (const Place& place : kPlaces) {
    for (const TimeNs length : {Ms(10), Ms(250)}) {
      SCOPED_TRACE(std::string(place.name) + " held " + std::to_string(length / Ms(1)) + " ms");
      std::uint32_t held = 0;
      const std::int32_t value = Run(place, length, kHeldUpTries, &held, EBackend::Hidraw);
      const bool cuts = place.retriedFrom != 0 && length >= place.retriedFrom;
      if (cuts) {
        EXPECT_EQ(value, dotlink::kResultHeldUp);
        EXPECT_EQ(held, static_cast<std::uint32_t>(kHeldUpTries));
      } else {
        EXPECT_EQ(held, 0u);
        EXPECT_EQ(value,
                  place.paste ? dotlink::kWriteStored : static_cast<std::int32_t>(kReplyBytes));
      }
    }
  }
}

// Over USB: a reply held up to 2 s goes through whole at the first try, and
// so does a paste as long as the line has content queued for the whole
// hold-up. Between the code's paced bytes the program paces the line itself,
// so there the display's patience still sets the limit.
TEST_F(DeviceHoldUpTest, OverUsbTheQueuedTransfersCarryAHoldUpOfTwoSeconds) {
  for (const Place& place : kPlaces) {
    for (const TimeNs length : {Ms(45), Ms(100), Ms(500), Ms(1000), Ms(2000)}) {
      SCOPED_TRACE(std::string(place.name) + " held " + std::to_string(length / Ms(1)) + " ms");
      std::uint32_t held = 0;
      const std::int32_t value = Run(place, length, 1, &held, EBackend::Usb);
      const bool retried = place.usbRetriedFrom != 0 && length >= place.usbRetriedFrom;
      EXPECT_EQ(held, retried ? 1u : 0u);
      EXPECT_EQ(value,
                place.paste ? dotlink::kWriteStored : static_cast<std::int32_t>(kReplyBytes));
    }
  }
}

// The faults are real: a reader away 100 ms in the middle of a reply loses
// reports in the system's queue, and a writer held 45 ms before its last
// piece leaves the display with a cut file under the name.
TEST_F(DeviceHoldUpTest, TheEmulatedPartsCutWhatAHoldUpCuts) {
  {
    CWorkerRig rig(EBackend::Hidraw);
    dotlink::sim::CEmulatedBridge& bridge = rig.AddDisplay(BridgeOptions());
    ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile(kPath, m_content));
    ASSERT_EQ(rig.Connect(), 0);
    bridge.SetHoldUp({CMD_UDISK_READ_RESULT, true, kReplyBytes / 2, Ms(100), 1});
    rig.Copy("\\U Disk\\NOTES.TXT");
    EXPECT_GT(bridge.DroppedReports(), 30u);
  }
  {
    CWorkerRig rig(EBackend::Hidraw);
    dotlink::sim::CEmulatedBridge& bridge = rig.AddDisplay(BridgeOptions());
    ASSERT_EQ(rig.Connect(), 0);
    // Every try cut: what stays on the display is a part of the file.
    bridge.SetHoldUp({CMD_WRITE_UDISK, false, kPasteBytes - 10, Ms(45), kHeldUpTries});
    EXPECT_EQ(rig.Paste(m_local.c_str(), "\\U Disk\\").lParam, dotlink::kResultHeldUp);
    Bytes stored;
    ASSERT_TRUE(bridge.ReadStoredFile(StorageId::UDisk, kPath, &stored));
    EXPECT_LT(stored.size(), m_content.size());
    EXPECT_EQ(stored, Bytes(m_content.begin(), m_content.begin() + stored.size()));
  }
}

}  // namespace
}  // namespace device_test
