// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's requests end to end: what goes on the wire for each device
// path, what comes back in the result message, and that every request gives
// exactly one result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link/listing_records.h"
#include "sim/pattern_content.h"
#include "tests/worker/device_fixture.h"

namespace device_test {
namespace {

using dotlink::ListingRow;
using dotlink::sim::BridgeOptions;
using dotlink::sim::DisplayCounters;
using dotlink::sim::StorageId;

// Texts for the two storages; kBraille holds bytes below 0x20 and above 0x7F, so a copy must carry
// bytes unchanged.
const char kAlice[] = "Alice was beginning to get very tired of sitting by her sister.";
const char kEmma[] = "Emma Woodhouse, handsome, clever, and rich.";
const char kNotes[] = "remember the milk";
const char kBraille[] = "\x01\x02\x03\xFF\xFF\x80 braille";

// The result message each request must answer with; 0 for anything else, so an unexpected request
// fails the message check.
UINT ResultOf(UINT request) {
  switch (request) {
    case WM_DEV_OPEN:
      return WM_DEV_OPENED;
    case WM_DEV_LIST:
      return WM_DEV_LISTED;
    case WM_DEV_COPY:
      return WM_DEV_COPIED;
    case WM_DEV_CLIPCOPY:
      return WM_DEV_CLIPCOPIED;
    case WM_DEV_PASTE:
      return WM_DEV_PASTED;
    default:
      return 0;
  }
}

// A display with a few files on both storages, connected.
class DeviceRequestsTest : public ::testing::Test {
 protected:
  // Every TEST_F here starts with the files below on a connected display.
  void SetUp() override {
    AddFiles(rig.AddDisplay());
    ASSERT_EQ(rig.Connect(), 0);
  }

  // These files fix the listings and copies the cases expect: on the U disk, BOOKS holds A.TXT and
  // NOVELS; the SD card root holds NOTES.TXT and BOOKS with B.BRL.
  static void AddFiles(dotlink::sim::CEmulatedBridge& display) {
    dotlink::sim::CMemoryStorage& uDisk = display.UseMemoryStorage(StorageId::UDisk);
    uDisk.AddFile("\\BOOKS\\A.TXT", kAlice);
    uDisk.AddFile("\\BOOKS\\NOVELS\\EMMA.TXT", kEmma);
    dotlink::sim::CMemoryStorage& sdCard = display.UseMemoryStorage(StorageId::SdCard);
    sdCard.AddFile("\\NOTES.TXT", kNotes);
    sdCard.AddFile("\\BOOKS\\B.BRL", kBraille);
  }

  CWorkerRig rig;
  CTempDir temp;
};

// ---- A closed port ---------------------------------------------------------

struct ClosedPortCase {
  const char* name;
  UINT request;
  // Device path, or for a paste the target directory.
  const char* path;
};

void PrintTo(const ClosedPortCase& c, std::ostream* os) { *os << c.name; }

class DeviceClosedPortTest : public ::testing::TestWithParam<ClosedPortCase> {};

TEST_P(DeviceClosedPortTest, GivesMinusOneAndSendsNothing) {
  const ClosedPortCase& c = GetParam();
  CWorkerRig rig;
  CTempDir temp;
  rig.AddDisplay();
  const std::string local = temp.WriteFile("Story.brl", ToBytes("text"));
  ASSERT_TRUE(rig.Prepare());  // the worker runs, but no open request came

  // A paste needs a local file; the other requests carry the path in wParam.
  const MSG msg = c.request == WM_DEV_PASTE
                      ? rig.Paste(local.c_str(), c.path)
                      : rig.Request(c.request, reinterpret_cast<WPARAM>(c.path));
  EXPECT_EQ(msg.message, ResultOf(c.request));
  // The buffer goes out as wParam even when the request fails.
  EXPECT_EQ(msg.wParam, rig.BufferParam());
  EXPECT_EQ(msg.lParam, -1);
  rig.ExpectNoMoreResults(msg.message);
  // Not one byte reached the display, and it was never opened.
  EXPECT_EQ(rig.Counters().bytesReceived, 0u);
  EXPECT_FALSE(rig.Display().IsOpen());
}

// One case per request kind, each refused with -1.
INSTANTIATE_TEST_SUITE_P(
    Requests, DeviceClosedPortTest,
    ::testing::Values(ClosedPortCase{"ListTopLevel", WM_DEV_LIST, "\\"},
                      ClosedPortCase{"ListDirectory", WM_DEV_LIST, "\\U Disk\\"},
                      ClosedPortCase{"Copy", WM_DEV_COPY, "\\U Disk\\A.TXT"},
                      ClosedPortCase{"ClipCopy", WM_DEV_CLIPCOPY, "\\SD Card\\A.TXT"},
                      ClosedPortCase{"Paste", WM_DEV_PASTE, "\\U Disk\\"}),
    CaseName<ClosedPortCase>);

// ---- Listing ---------------------------------------------------------------

TEST_F(DeviceRequestsTest, ListOfTheTopLevelGivesTheStorageSummary) {
  // The top level "\" names no storage, so it asks for the storage summary.
  const MSG msg = rig.List("\\");
  EXPECT_EQ(msg.message, WM_DEV_LISTED);
  EXPECT_EQ(msg.wParam, rig.BufferParam());
  EXPECT_EQ(msg.lParam, 3);
  rig.ExpectNoMoreResults(msg.message);
  const DisplayCounters counters = rig.Counters();
  // The root request is the bare code with no path.
  EXPECT_EQ(counters.lastRequestOfPair[CMD_LIST_ROOT], RequestCode(CMD_LIST_ROOT));
  EXPECT_EQ(counters.requests[CMD_LIST_ROOT], 1);
  // The result is fetched once, with its own request.
  EXPECT_EQ(counters.requests[CMD_ROOT_RESULT], 1);
}

struct ListCase {
  const char* name;
  const char* path;
  // Command pair of the listing request; its result pair is pair + 1.
  int pair;
  const char* wirePath;  // what follows the request code
  // Expected lParam, the byte length of the listing reply.
  std::int32_t replyLength;
  // Rows that DecodeListing must find in the reply.
  std::vector<ListingRow> rows;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class DeviceListTest : public DeviceRequestsTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(DeviceListTest, SendsThePathAsTheDisplayNamesItAndHandsOutTheListing) {
  const ListCase& c = GetParam();
  const MSG msg = rig.List(c.path);
  EXPECT_EQ(msg.message, WM_DEV_LISTED);
  EXPECT_EQ(msg.wParam, rig.BufferParam());
  EXPECT_EQ(msg.lParam, c.replyLength);
  // The buffer starts with the acknowledged code of the result pair.
  EXPECT_EQ(rig.BufferBytes(kCodeLength), Ack(c.pair + 1));
  // Decodes just lParam bytes, so anything past the reply cannot show up as rows.
  EXPECT_EQ(dotlink::DecodeListing(rig.worker.m_pBuffer, static_cast<std::size_t>(msg.lParam)),
            c.rows);
  rig.ExpectNoMoreResults(msg.message);

  const DisplayCounters counters = rig.Counters();
  // The storage name and trailing backslash are stripped; a storage root goes out as "\".
  EXPECT_EQ(counters.lastRequestOfPair[c.pair], Concat({RequestCode(c.pair), ToBytes(c.wirePath)}));
  // Only the listing pair and its result pair were used, once each; every other pair stays at
  // zero.
  for (int pair = CMD_LIST_ROOT; pair < kCommandPairs; ++pair) {
    EXPECT_EQ(counters.requests[pair], pair == c.pair || pair == c.pair + 1 ? 1 : 0)
        << "pair " << pair;
  }
}

// The parent row listed in subdirectories; the storage roots show none.
const ListingRow kParent{"directory", ".."};

// "\U Disk\BOOKS\" goes out as "\BOOKS", and the reply lists .., A.TXT and NOVELS in 46 bytes.
INSTANTIATE_TEST_SUITE_P(
    Directories, DeviceListTest,
    ::testing::Values(
        ListCase{"UDiskRoot", "\\U Disk\\", CMD_LIST_UDISK, "\\", 13, {{"directory", "BOOKS"}}},
        ListCase{"UDiskDirectory",
                 "\\U Disk\\BOOKS\\",
                 CMD_LIST_UDISK,
                 "\\BOOKS",
                 46,
                 {kParent, {"file", "A.TXT"}, {"directory", "NOVELS"}}},
        ListCase{"NestedDirectory",
                 "\\U Disk\\BOOKS\\NOVELS\\",
                 CMD_LIST_UDISK,
                 "\\BOOKS\\NOVELS",
                 36,
                 {kParent, {"file", "EMMA.TXT"}}},
        ListCase{"SdCardRoot",
                 "\\SD Card\\",
                 CMD_LIST_SD,
                 "\\",
                 26,
                 {{"file", "NOTES.TXT"}, {"directory", "BOOKS"}}},
        ListCase{"SdCardDirectory",
                 "\\SD Card\\BOOKS\\",
                 CMD_LIST_SD,
                 "\\BOOKS",
                 36,
                 {kParent, {"file", "B.BRL"}}}),
    CaseName<ListCase>);

// ---- Requests refused before anything is sent ------------------------------

struct RefusedCase {
  const char* name;
  UINT request;
  const char* path;       // device path, or the directory of a paste
  const char* localName;  // for a paste: the local file (null: missing)
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class DeviceRefusedTest : public DeviceRequestsTest,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DeviceRefusedTest, GivesZeroWithoutSpeakingToTheDisplay) {
  const RefusedCase& c = GetParam();
  // With no local name, the path points at a file that was never written.
  const std::string local = c.localName != nullptr ? temp.WriteFile(c.localName, ToBytes("text"))
                                                   : (temp.Path() / "missing.txt").string();
  const DisplayCounters before = rig.Counters();

  const MSG msg = c.request == WM_DEV_PASTE
                      ? rig.Paste(local.c_str(), c.path)
                      : rig.Request(c.request, reinterpret_cast<WPARAM>(c.path));
  EXPECT_EQ(msg.message, ResultOf(c.request));
  EXPECT_EQ(msg.wParam, rig.BufferParam());
  // 0 means refused, as opposed to -1 for a closed port.
  EXPECT_EQ(msg.lParam, 0);
  rig.ExpectNoMoreResults(msg.message);
  ExpectNothingSent(before, rig.Counters());
  // A refusal leaves the connection open.
  EXPECT_TRUE(rig.worker.m_port.IsOpen());
}

// Storage names must match in letter case; neither the top level nor an empty path can take a
// paste; "LONGNAME1" has nine letters before the dot.
INSTANTIATE_TEST_SUITE_P(
    Requests, DeviceRefusedTest,
    ::testing::Values(
        RefusedCase{"ListOfAnotherStorage", WM_DEV_LIST, "\\Other\\", nullptr},
        RefusedCase{"ListOfAnEmptyPath", WM_DEV_LIST, "", nullptr},
        RefusedCase{"ListWithTheStorageNameInLowerCase", WM_DEV_LIST, "\\u disk\\", nullptr},
        RefusedCase{"CopyFromAnotherStorage", WM_DEV_COPY, "\\Other\\A.TXT", nullptr},
        RefusedCase{"ClipCopyOfAnEmptyPath", WM_DEV_CLIPCOPY, "", nullptr},
        RefusedCase{"PasteIntoTheTopLevel", WM_DEV_PASTE, "\\", "Story.brl"},
        RefusedCase{"PasteIntoAnEmptyPath", WM_DEV_PASTE, "", "Story.brl"},
        RefusedCase{"PasteIntoAnotherStorage", WM_DEV_PASTE, "\\Other\\", "Story.brl"},
        // The display would store it cut, under another name than the user's.
        RefusedCase{"PasteOfANameThatDoesNotFit83", WM_DEV_PASTE, "\\U Disk\\", "LONGNAME1.TXT"},
        RefusedCase{"PasteOfAMissingFile", WM_DEV_PASTE, "\\U Disk\\", nullptr}),
    CaseName<RefusedCase>);

// ---- Copying ---------------------------------------------------------------

struct CopyCase {
  const char* name;
  UINT request;
  const char* path;
  // Read pair of the storage; its result pair is pair + 1.
  int pair;
  // Path after the code, with the storage name stripped.
  const char* wirePath;
  const char* content;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class DeviceCopyTest : public DeviceRequestsTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(DeviceCopyTest, SendsTheFilePathAndHandsOutTheWholeFile) {
  const CopyCase& c = GetParam();
  const MSG msg = rig.Copy(c.path, c.request);
  const Bytes content = ToBytes(c.content);
  EXPECT_EQ(msg.message, ResultOf(c.request));
  EXPECT_EQ(msg.wParam, rig.BufferParam());
  // ASSERT so that BufferBytes below never reads past a shorter reply; the length is the 3-byte
  // code plus the file.
  ASSERT_EQ(msg.lParam, static_cast<LPARAM>(kCodeLength + content.size()));
  // The reply is the result pair's acknowledged code followed by the file.
  EXPECT_EQ(rig.BufferBytes(kCodeLength + content.size()), Concat({Ack(c.pair + 1), content}));
  rig.ExpectNoMoreResults(msg.message);

  const DisplayCounters counters = rig.Counters();
  EXPECT_EQ(counters.lastRequestOfPair[c.pair], Concat({RequestCode(c.pair), ToBytes(c.wirePath)}));
  EXPECT_EQ(counters.requests[c.pair], 1);
  EXPECT_EQ(counters.requests[c.pair + 1], 1);
}

// Copy and clip copy send the same read request and differ only in the result message.
INSTANTIATE_TEST_SUITE_P(
    Files, DeviceCopyTest,
    ::testing::Values(CopyCase{"CopyFromUDisk", WM_DEV_COPY, "\\U Disk\\BOOKS\\A.TXT",
                               CMD_READ_UDISK, "\\BOOKS\\A.TXT", kAlice},
                      CopyCase{"ClipCopyFromUDisk", WM_DEV_CLIPCOPY, "\\U Disk\\BOOKS\\A.TXT",
                               CMD_READ_UDISK, "\\BOOKS\\A.TXT", kAlice},
                      CopyCase{"CopyFromSdCard", WM_DEV_COPY, "\\SD Card\\NOTES.TXT", CMD_READ_SD,
                               "\\NOTES.TXT", kNotes},
                      CopyCase{"ClipCopyFromSdCard", WM_DEV_CLIPCOPY, "\\SD Card\\BOOKS\\B.BRL",
                               CMD_READ_SD, "\\BOOKS\\B.BRL", kBraille},
                      // The path goes out in the case the listing showed it.
                      CopyCase{"CopyKeepsTheLetterCase", WM_DEV_COPY,
                               "\\U Disk\\BOOKS\\NOVELS\\emma.txt", CMD_READ_UDISK,
                               "\\BOOKS\\NOVELS\\emma.txt", kEmma}),
    CaseName<CopyCase>);

// ---- Ready polls per request -------------------------------------------------

struct PollCase {
  const char* name;
  UINT request;
  const char* path;
  // Pair whose request is sent but whose result is never fetched.
  int resultPair;
  // Expected number of ready polls, all of them unanswered.
  int polls;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class DeviceNeverReadyTest : public ::testing::TestWithParam<PollCase> {};

TEST_P(DeviceNeverReadyTest, PollsAsOftenAsTheRequestAllowsThenGivesZero) {
  const PollCase& c = GetParam();
  CWorkerRig rig;
  CTempDir temp;
  BridgeOptions options;
  // The display never answers a ready poll, so every request runs out of polls.
  options.faults.neverReady = true;
  rig.AddDisplay(options).UseMemoryStorage(StorageId::UDisk).AddFile("\\A.TXT", "text");
  ASSERT_EQ(rig.Connect(), 0);
  // Local file for the paste case; the other cases ignore it.
  const std::string local = temp.WriteFile("x/Story.brl", ToBytes("text"));

  const MSG msg = c.request == WM_DEV_PASTE
                      ? rig.Paste(local.c_str(), c.path)
                      : rig.Request(c.request, reinterpret_cast<WPARAM>(c.path));
  EXPECT_EQ(msg.message, ResultOf(c.request));
  EXPECT_EQ(msg.lParam, 0);
  rig.ExpectNoMoreResults(msg.message);
  const DisplayCounters counters = rig.Counters();
  EXPECT_EQ(counters.requests[CMD_READY], c.polls);
  EXPECT_EQ(counters.pollsUnanswered, c.polls);
  // The request went out once, but its result was never asked for.
  EXPECT_EQ(counters.requests[c.resultPair - 1], 1);
  EXPECT_EQ(counters.requests[c.resultPair], 0);
}

// Listings give up after 600 polls, and copies and the paste after 1200; the ClipCopy path need
// not exist, because the display never gets that far.
INSTANTIATE_TEST_SUITE_P(
    Requests, DeviceNeverReadyTest,
    ::testing::Values(
        PollCase{"ListTopLevel", WM_DEV_LIST, "\\", CMD_ROOT_RESULT, 600},
        PollCase{"ListDirectory", WM_DEV_LIST, "\\U Disk\\", CMD_UDISK_LIST_RESULT, 600},
        PollCase{"Copy", WM_DEV_COPY, "\\U Disk\\BOOKS\\A.TXT", CMD_UDISK_READ_RESULT, 1200},
        PollCase{"ClipCopy", WM_DEV_CLIPCOPY, "\\SD Card\\A.TXT", CMD_SD_READ_RESULT, 1200},
        PollCase{"Paste", WM_DEV_PASTE, "\\SD Card\\", CMD_SD_WRITE_RESULT, 1200}),
    CaseName<PollCase>);

// ---- Pasting ---------------------------------------------------------------

struct PasteCase {
  const char* name;
  const char* localFile;  // relative to the temporary folder
  const char* directory;
  int pair;
  Bytes wireHead;  // length byte and path
  StorageId storage;
  const char* storedPath;  // null: the display cannot keep the name
  // Expected lParam: 5 for the stored cases, 6 when the display cannot keep the name.
  std::int32_t status;
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class DevicePasteTest : public DeviceRequestsTest,
                        public ::testing::WithParamInterface<PasteCase> {};

TEST_P(DevicePasteTest, SendsTheUpperCasedPathAndTheWholeContent) {
  const PasteCase& c = GetParam();
  // 5000 bytes of content, the same for every case.
  const Bytes content = PatternContent(5000);
  const std::string local = temp.WriteFile(c.localFile, content);

  const MSG msg = rig.Paste(local.c_str(), c.directory);
  EXPECT_EQ(msg.message, WM_DEV_PASTED);
  EXPECT_EQ(msg.wParam, rig.BufferParam());
  EXPECT_EQ(msg.lParam, c.status);
  rig.ExpectNoMoreResults(msg.message);

  const DisplayCounters counters = rig.Counters();
  // The whole request in one piece: code, length byte, path and content.
  EXPECT_EQ(counters.lastRequestOfPair[c.pair], Concat({RequestCode(c.pair), c.wireHead, content}));
  EXPECT_EQ(counters.requests[c.pair], 1);
  EXPECT_EQ(counters.requests[c.pair + 1], 1);
  // A null storedPath skips the read-back, because no file can be found under the name that was
  // sent.
  if (c.storedPath != nullptr) {
    Bytes stored;
    ASSERT_TRUE(rig.Display().ReadStoredFile(c.storage, c.storedPath, &stored));
    EXPECT_EQ(stored, content);
  }
}

// The length byte counts bytes: "\STORY.BRL" is 10 (0x0A), "\BOOKS\NOVELS\NOTES.TXT" is 23 (0x17),
// "\BOOKS\A.TXT" is 12 (0x0C), and the name beyond ASCII is 1 + 2 + 1 + 2 + 4 = 10; only the local
// base name is sent, never its folder.
INSTANTIATE_TEST_SUITE_P(
    Files, DevicePasteTest,
    ::testing::Values(PasteCase{"IntoTheSdCardRoot", "x/Story.brl", "\\SD Card\\", CMD_WRITE_SD,
                                Concat({{0x0A}, ToBytes("\\STORY.BRL")}), StorageId::SdCard,
                                "\\STORY.BRL", 5},
                      PasteCase{"IntoAUDiskDirectory", "docs/notes.txt",
                                "\\U Disk\\BOOKS\\NOVELS\\", CMD_WRITE_UDISK,
                                Concat({{0x17}, ToBytes("\\BOOKS\\NOVELS\\NOTES.TXT")}),
                                StorageId::UDisk, "\\BOOKS\\NOVELS\\NOTES.TXT", 5},
                      PasteCase{"OverAnExistingFile", "a.txt", "\\U Disk\\BOOKS\\", CMD_WRITE_UDISK,
                                Concat({{0x0C}, ToBytes("\\BOOKS\\A.TXT")}), StorageId::UDisk,
                                "\\BOOKS\\A.TXT", 5},
                      // Only ASCII letters are upper-cased; the display keeps no such name.
                      PasteCase{"WithANameBeyondAscii", "\xC3\xA9t\xC3\xA9.txt", "\\SD Card\\",
                                CMD_WRITE_SD, Concat({{0x0A}, ToBytes("\\\xC3\xA9T\xC3\xA9.TXT")}),
                                StorageId::SdCard, nullptr, 6}),
    CaseName<PasteCase>);

// A file held under an exclusive flock by another descriptor is refused, then pasted once that
// lock is gone.
TEST_F(DeviceRequestsTest, PasteOfAFileAnotherDescriptorHoldsLockedGivesZero) {
  const Bytes content = ToBytes("locked away");
  const std::string local = temp.WriteFile("Held.txt", content);
  const int holder = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // LOCK_NB makes the test fail at once, rather than wait, if the lock cannot be taken.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const DisplayCounters before = rig.Counters();

  MSG msg = rig.Paste(local.c_str(), "\\U Disk\\");
  EXPECT_EQ(msg.message, WM_DEV_PASTED);
  EXPECT_EQ(msg.lParam, 0);
  rig.ExpectNoMoreResults(msg.message);
  ExpectNothingSent(before, rig.Counters());

  // Once the other holder lets go, the same file is pasted.
  ::close(holder);
  // Same file and target, now with no other holder, so it is stored as "\HELD.TXT".
  msg = rig.Paste(local.c_str(), "\\U Disk\\");
  EXPECT_EQ(msg.message, WM_DEV_PASTED);
  EXPECT_EQ(msg.lParam, 5);
  rig.ExpectNoMoreResults(msg.message);
  Bytes stored;
  ASSERT_TRUE(rig.Display().ReadStoredFile(StorageId::UDisk, "\\HELD.TXT", &stored));
  EXPECT_EQ(stored, content);
}

// The transfer buffer, the request length and the path are reused from one
// request to the next; nothing of an earlier request may leak into a later.
TEST_F(DeviceRequestsTest, RequestsOnOneConnectionEachGetTheirOwnResult) {
  // The first listing of BOOKS, 46 bytes, before BIG.BIN exists.
  MSG msg = rig.List("\\U Disk\\BOOKS\\");
  EXPECT_EQ(msg.message, WM_DEV_LISTED);
  EXPECT_EQ(msg.lParam, 46);

  // 70000 bytes, far longer than the replies around it, so a stale tail left in the buffer would
  // show.
  const Bytes big = PatternContent(70000);
  const std::string local = temp.WriteFile("big.bin", big);
  // The paste adds BIG.BIN to BOOKS.
  msg = rig.Paste(local.c_str(), "\\U Disk\\BOOKS\\");
  EXPECT_EQ(msg.message, WM_DEV_PASTED);
  EXPECT_EQ(msg.lParam, 5);

  // A short copy after the long paste must report only its own length and bytes.
  msg = rig.Copy("\\U Disk\\BOOKS\\A.TXT");
  EXPECT_EQ(msg.message, WM_DEV_COPIED);
  const Bytes alice = ToBytes(kAlice);
  ASSERT_EQ(msg.lParam, static_cast<LPARAM>(kCodeLength + alice.size()));
  EXPECT_EQ(rig.BufferBytes(kCodeLength + alice.size()),
            Concat({Ack(CMD_UDISK_READ_RESULT), alice}));

  msg = rig.List("\\U Disk\\BOOKS\\");
  EXPECT_EQ(msg.message, WM_DEV_LISTED);
  // The BIG.BIN row adds 13 bytes to the earlier 46.
  EXPECT_EQ(msg.lParam, 46 + 13);

  // The large file comes back whole as a clip copy.
  msg = rig.Copy("\\U Disk\\BOOKS\\BIG.BIN", WM_DEV_CLIPCOPY);
  EXPECT_EQ(msg.message, WM_DEV_CLIPCOPIED);
  ASSERT_EQ(msg.lParam, static_cast<LPARAM>(kCodeLength + big.size()));
  EXPECT_EQ(rig.BufferBytes(kCodeLength + big.size()), Concat({Ack(CMD_UDISK_READ_RESULT), big}));
  rig.ExpectNoMoreResults(msg.message);

  const DisplayCounters counters = rig.Counters();
  // The last read request holds exactly the BIG.BIN path, with nothing left over from the earlier
  // "\BOOKS\A.TXT".
  EXPECT_EQ(counters.lastRequestOfPair[CMD_READ_UDISK],
            Concat({RequestCode(CMD_READ_UDISK), ToBytes("\\BOOKS\\BIG.BIN")}));
  // One write, two reads and two listings, so no request was sent twice.
  EXPECT_EQ(counters.requests[CMD_WRITE_UDISK], 1);
  EXPECT_EQ(counters.requests[CMD_READ_UDISK], 2);
  EXPECT_EQ(counters.requests[CMD_LIST_UDISK], 2);
}

}  // namespace
}  // namespace device_test
