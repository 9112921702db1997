// SPDX-License-Identifier: GPL-3.0-or-later
// The display answers every pair as the protocol lays it out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "link/command_codes.h"
#include "sim_fixture.h"

namespace dotlink::sim::test {
namespace {

Bytes Record(std::uint8_t type, const std::string& name) {
  // Built byte by byte: GCC 12 at -O2 warns falsely about inserting a range
  // into a vector that starts from an initializer list.
  Bytes record;
  // Reserves one type byte, one length byte and the name; "BOOKS   " has 8 characters, so its
  // record is 10 bytes: type, 8, then the eight name bytes.
  record.reserve(2 + name.size());
  record.push_back(type);
  record.push_back(static_cast<std::uint8_t>(name.size()));
  for (const char c : name) record.push_back(static_cast<std::uint8_t>(c));
  return record;
}

// Appends the parts in the order given. The cases use it for listings of several records and to
// build a deliberately malformed write request by hand.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// One parameterised case: a test name, which storages stay attached, the requests sent in turn,
// and the reply expected to the last of them.
struct ExchangeCase {
  const char* name;
  // When false, SetUp removes the U-disk storage after filling it, so the display reports it as
  // absent.
  bool uDisk;
  bool sdCard;
  std::vector<Bytes> requests;  // sent in order; only the last reply is checked
  Bytes expected;
};

// GoogleTest calls this to print a parameter in failure output; printing only the name keeps the
// request bytes out of the test log.
void PrintTo(const ExchangeCase& exchange, std::ostream* out) { *out << exchange.name; }

// Every case starts from the same two filled memory storages. The flags of the case then take
// storages away.
class DisplayProtocolTest : public SimTest, public ::testing::WithParamInterface<ExchangeCase> {
 protected:
  // The U disk gets "\\Book.txt" in mixed case, a BOOKS folder holding A.TXT, README (which has no
  // extension) and the empty NOVELS, and the SD card gets SD.BRL. A fatal failure here skips the
  // test body.
  void SetUp() override {
    CEmulatedBridge& bridge = Attach();
    CMemoryStorage& uDisk = bridge.UseMemoryStorage(StorageId::UDisk);
    ASSERT_TRUE(uDisk.AddFile("\\Book.txt", "hello"));
    ASSERT_TRUE(uDisk.AddFile("\\BOOKS\\A.TXT", "abc"));
    ASSERT_TRUE(uDisk.AddFile("\\BOOKS\\README", "r"));
    ASSERT_TRUE(uDisk.AddDirectory("\\BOOKS\\NOVELS"));
    ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::SdCard).AddFile("\\SD.BRL", "sd"));
    // Removal comes after filling, so a case flag only takes the storage away; the tree it would
    // hold is the same in every case.
    if (!GetParam().uDisk) bridge.RemoveStorage(StorageId::UDisk);
    if (!GetParam().sdCard) bridge.RemoveStorage(StorageId::SdCard);
  }
};

// Each reply overwrites the one before, so earlier requests only set up state for the last one,
// and an empty request list would compare an empty reply.
TEST_P(DisplayProtocolTest, AnswersAsLaidOut) {
  Bytes reply;
  for (const Bytes& request : GetParam().requests) reply = m_host->Exchange(request);
  EXPECT_EQ(reply, GetParam().expected);
}

// Names are padded 8.3 style without a dot: an 8-character base padded with blanks, followed by a
// 3-character extension. Folder records carry only the padded 8-character base. Note that
// "\\Book.txt" was stored in mixed case but is listed in upper case.
const Bytes kBookTxt = Record(0x20, "BOOK    TXT");
const Bytes kBooksDir = Record(0x10, "BOOKS   ");
const Bytes kDot = Record(0x10, ".       ");
const Bytes kDotDot = Record(0x10, "..      ");

// The cases show these rules. A result request with no command before it gets its acknowledgement
// with an empty payload, or {0} for the root summary. A listing with a trailing backslash or of a
// missing path comes back empty. A result request for the other storage than the one listed is
// answered empty. Subfolder listings begin with "." and "..", but the root listing does not. Read
// paths match with case and blanks ignored. A write whose declared path length of 20 exceeds the 6
// path bytes sent fails with {0}.
INSTANTIATE_TEST_SUITE_P(
    Pairs, DisplayProtocolTest,
    ::testing::Values(
        ExchangeCase{"Connect", true, true, {Code(0)}, Reply(CMD_CONNECT)},
        ExchangeCase{"Ready", true, true, {Code(2)}, Reply(CMD_READY)},
        ExchangeCase{"ListRootAcknowledged", true, true, {Code(4)}, Reply(CMD_LIST_ROOT)},
        ExchangeCase{"SummaryBoth", true, true, {Code(4), Code(6)}, Reply(CMD_ROOT_RESULT, {2})},
        ExchangeCase{
            "SummaryUDiskOnly", true, false, {Code(4), Code(6)}, Reply(CMD_ROOT_RESULT, {1, 'u'})},
        ExchangeCase{
            "SummarySdCardOnly", false, true, {Code(4), Code(6)}, Reply(CMD_ROOT_RESULT, {1, 's'})},
        ExchangeCase{"SummaryNone", false, false, {Code(4), Code(6)}, Reply(CMD_ROOT_RESULT, {0})},
        ExchangeCase{"SummaryWithoutCommand", true, true, {Code(6)}, Reply(CMD_ROOT_RESULT, {0})},
        ExchangeCase{"ListUDiskAcknowledged",
                     true,
                     true,
                     {PathRequest(CMD_LIST_UDISK, "\\")},
                     Reply(CMD_LIST_UDISK)},
        ExchangeCase{"ListingOfRoot",
                     true,
                     true,
                     {PathRequest(CMD_LIST_UDISK, "\\"), Code(2 * CMD_UDISK_LIST_RESULT)},
                     Reply(CMD_UDISK_LIST_RESULT, Join({kBookTxt, kBooksDir}))},
        ExchangeCase{"ListingOfSubDirectoryIgnoresCase",
                     true,
                     true,
                     {PathRequest(CMD_LIST_UDISK, "\\books"), Code(2 * CMD_UDISK_LIST_RESULT)},
                     Reply(CMD_UDISK_LIST_RESULT,
                           Join({kDot, kDotDot, Record(0x20, "A       TXT"),
                                 Record(0x20, "README     "), Record(0x10, "NOVELS  ")}))},
        ExchangeCase{
            "ListingOfEmptySubDirectory",
            true,
            true,
            {PathRequest(CMD_LIST_UDISK, "\\BOOKS\\NOVELS"), Code(2 * CMD_UDISK_LIST_RESULT)},
            Reply(CMD_UDISK_LIST_RESULT, Join({kDot, kDotDot}))},
        ExchangeCase{"ListingOfSdCard",
                     true,
                     true,
                     {PathRequest(CMD_LIST_SD, "\\"), Code(2 * CMD_SD_LIST_RESULT)},
                     Reply(CMD_SD_LIST_RESULT, Record(0x20, "SD      BRL"))},
        ExchangeCase{"ListingOfMissingDirectory",
                     true,
                     true,
                     {PathRequest(CMD_LIST_UDISK, "\\NONE"), Code(2 * CMD_UDISK_LIST_RESULT)},
                     Reply(CMD_UDISK_LIST_RESULT)},
        ExchangeCase{"ListingWithTrailingBackslash",
                     true,
                     true,
                     {PathRequest(CMD_LIST_UDISK, "\\BOOKS\\"), Code(2 * CMD_UDISK_LIST_RESULT)},
                     Reply(CMD_UDISK_LIST_RESULT)},
        ExchangeCase{"ListingOfMissingStorage",
                     true,
                     false,
                     {PathRequest(CMD_LIST_SD, "\\"), Code(2 * CMD_SD_LIST_RESULT)},
                     Reply(CMD_SD_LIST_RESULT)},
        ExchangeCase{"ListingResultWithoutCommand",
                     true,
                     true,
                     {Code(2 * CMD_UDISK_LIST_RESULT)},
                     Reply(CMD_UDISK_LIST_RESULT)},
        ExchangeCase{"ListingResultOfOtherStorage",
                     true,
                     true,
                     {PathRequest(CMD_LIST_UDISK, "\\"), Code(2 * CMD_SD_LIST_RESULT)},
                     Reply(CMD_SD_LIST_RESULT)},
        ExchangeCase{
            "FileContent",
            true,
            true,
            {PathRequest(CMD_READ_UDISK, "\\BOOKS\\a.txt"), Code(2 * CMD_UDISK_READ_RESULT)},
            Reply(CMD_UDISK_READ_RESULT, ToBytes("abc"))},
        // The window shows the record "README" plus blanks as the row
        // "README.   "; FAT finds the file by that name.
        ExchangeCase{
            "FileWithoutExtensionByItsRowName",
            true,
            true,
            {PathRequest(CMD_READ_UDISK, "\\BOOKS\\README.   "), Code(2 * CMD_UDISK_READ_RESULT)},
            Reply(CMD_UDISK_READ_RESULT, ToBytes("r"))},
        ExchangeCase{
            "FileByPaddedNameInAnyCase",
            true,
            true,
            {PathRequest(CMD_READ_UDISK, "\\books   \\readme."), Code(2 * CMD_UDISK_READ_RESULT)},
            Reply(CMD_UDISK_READ_RESULT, ToBytes("r"))},
        ExchangeCase{"FileContentOfSdCard",
                     true,
                     true,
                     {PathRequest(CMD_READ_SD, "\\SD.BRL"), Code(2 * CMD_SD_READ_RESULT)},
                     Reply(CMD_SD_READ_RESULT, ToBytes("sd"))},
        ExchangeCase{"MissingFile",
                     true,
                     true,
                     {PathRequest(CMD_READ_UDISK, "\\NONE.TXT"), Code(2 * CMD_UDISK_READ_RESULT)},
                     Reply(CMD_UDISK_READ_RESULT)},
        ExchangeCase{"DirectoryIsNoFile",
                     true,
                     true,
                     {PathRequest(CMD_READ_UDISK, "\\BOOKS"), Code(2 * CMD_UDISK_READ_RESULT)},
                     Reply(CMD_UDISK_READ_RESULT)},
        ExchangeCase{"WriteStored",
                     true,
                     true,
                     {WriteRequest(CMD_WRITE_UDISK, "\\BOOKS\\NEW.TXT", "new"),
                      Code(2 * CMD_UDISK_WRITE_RESULT)},
                     Reply(CMD_UDISK_WRITE_RESULT, {1})},
        ExchangeCase{"WrittenFileReadsBack",
                     true,
                     true,
                     {WriteRequest(CMD_WRITE_SD, "\\NEW.TXT", "new"),
                      PathRequest(CMD_READ_SD, "\\NEW.TXT"), Code(2 * CMD_SD_READ_RESULT)},
                     Reply(CMD_SD_READ_RESULT, ToBytes("new"))},
        ExchangeCase{"WriteReplaces",
                     true,
                     true,
                     {WriteRequest(CMD_WRITE_UDISK, "\\BOOK.TXT", "again"),
                      PathRequest(CMD_READ_UDISK, "\\BOOK.TXT"), Code(2 * CMD_UDISK_READ_RESULT)},
                     Reply(CMD_UDISK_READ_RESULT, ToBytes("again"))},
        ExchangeCase{"WriteIntoMissingDirectory",
                     true,
                     true,
                     {WriteRequest(CMD_WRITE_UDISK, "\\NONE\\NEW.TXT", "new"),
                      Code(2 * CMD_UDISK_WRITE_RESULT)},
                     Reply(CMD_UDISK_WRITE_RESULT, {0})},
        ExchangeCase{"WriteOfLongName",
                     true,
                     true,
                     {WriteRequest(CMD_WRITE_UDISK, "\\LONGFILENAME.TXT", "new"),
                      Code(2 * CMD_UDISK_WRITE_RESULT)},
                     Reply(CMD_UDISK_WRITE_RESULT, {0})},
        ExchangeCase{
            "WriteOverDirectory",
            true,
            true,
            {WriteRequest(CMD_WRITE_UDISK, "\\BOOKS", "new"), Code(2 * CMD_UDISK_WRITE_RESULT)},
            Reply(CMD_UDISK_WRITE_RESULT, {0})},
        ExchangeCase{
            "WriteToMissingStorage",
            true,
            false,
            {WriteRequest(CMD_WRITE_SD, "\\NEW.TXT", "new"), Code(2 * CMD_SD_WRITE_RESULT)},
            Reply(CMD_SD_WRITE_RESULT, {0})},
        ExchangeCase{"WriteShorterThanItsPathLength",
                     true,
                     true,
                     {Join({Code(2 * CMD_WRITE_UDISK), {20}, ToBytes("\\A.TXT")}),
                      Code(2 * CMD_UDISK_WRITE_RESULT)},
                     Reply(CMD_UDISK_WRITE_RESULT, {0})},
        ExchangeCase{"WriteResultWithoutCommand",
                     true,
                     true,
                     {Code(2 * CMD_SD_WRITE_RESULT)},
                     Reply(CMD_SD_WRITE_RESULT)}),
    [](const ::testing::TestParamInfo<ExchangeCase>& info) { return info.param.name; });

using DisplayTest = SimTest;

// The content of the pasted write holds bytes that resemble request codes; the counters must still
// show exactly one write and one result request.
TEST_F(DisplayTest, KeepsTheRequestAndCountsWhatItSaw) {
  CEmulatedBridge& bridge = Attach();
  // Attaches an empty SD storage so the write has a target.
  bridge.UseMemoryStorage(StorageId::SdCard);
  // Bytes that look like codes inside a write's content stay content.
  const Bytes paste = WriteRequest(CMD_WRITE_SD, "\\X.BIN", "\xFF\xFF\xB1\xFF\xFF\xC3");
  m_host->Exchange(paste);
  m_host->Exchange(Code(2 * CMD_SD_WRITE_RESULT));

  const DisplayCounters counters = bridge.Counters();
  // lastRequest holds only the most recent request, here the bare result code.
  EXPECT_EQ(counters.lastRequest, Code(2 * CMD_SD_WRITE_RESULT));
  EXPECT_EQ(counters.requests[CMD_WRITE_SD], 1);
  EXPECT_EQ(counters.requests[CMD_SD_WRITE_RESULT], 1);
  EXPECT_EQ(counters.requests[CMD_CONNECT], 0);
  EXPECT_EQ(counters.requests[CMD_READ_UDISK], 0);
  // The bare result request is three bytes (Code's length, the same as the write's leading code),
  // so 3 + 1 + 6 + 6 = 16 bytes of paste plus 3 gives 19.
  EXPECT_EQ(counters.bytesReceived, paste.size() + 3);
  std::vector<std::uint8_t> stored;
  // Reads the storage directly rather than through the protocol, so the check does not depend on
  // the read commands.
  ASSERT_TRUE(bridge.ReadStoredFile(StorageId::SdCard, "\\X.BIN", &stored));
  EXPECT_EQ(stored, ToBytes("\xFF\xFF\xB1\xFF\xFF\xC3"));
}

// The stored request includes the path bytes after the code, not only the code.
TEST_F(DisplayTest, LastRequestHoldsExactlyWhatThePcSent) {
  CEmulatedBridge& bridge = Attach();
  const Bytes request = PathRequest(CMD_READ_UDISK, "\\BOOKS\\A.TXT");
  m_host->Exchange(request);
  EXPECT_EQ(bridge.Counters().lastRequest, request);
}

TEST_F(DisplayTest, ResynchronisesOnNoise) {
  Attach();
  // Noise, a lone FF, an acknowledgement code and an unused code byte come
  // first; the display still finds the connect request behind them.
  const Bytes noisy{0x00, 0xFF, 0x12, 0xFF, 0xFF, 0xB2, 0xFF, 0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xB1};
  // A plain Write sends everything in one go with no purge and no pacing, so the noise reaches the
  // display in the same stream as the connect request.
  ASSERT_TRUE(m_host->Write(noisy));
  EXPECT_EQ(m_host->ReadReply(), Reply(CMD_CONNECT));
}

// With busyPolls = 2, the two ready polls after each command go unanswered and the third gets an
// answer. Over two commands this gives 1 + 2×2 = 5 answered polls, 2×2 = 4 unanswered polls, and 9
// ready requests in all.
TEST_F(DisplayTest, BusyAfterEachCommandForTheConfiguredPolls) {
  BridgeOptions options;
  options.busyPolls = 2;
  CEmulatedBridge& bridge = Attach(options);
  // Before any command the display is ready.
  EXPECT_EQ(m_host->Exchange(Code(2 * CMD_READY)), Reply(CMD_READY));
  for (int command : {CMD_LIST_ROOT, CMD_READ_UDISK}) {
    SCOPED_TRACE(command);
    // The list-root code is followed by path bytes here; the case still counts as a command that
    // starts the busy period.
    m_host->Exchange(PathRequest(command, "\\A.TXT"));
    EXPECT_EQ(m_host->Exchange(Code(2 * CMD_READY)), Bytes());
    EXPECT_EQ(m_host->Exchange(Code(2 * CMD_READY)), Bytes());
    EXPECT_EQ(m_host->Exchange(Code(2 * CMD_READY)), Reply(CMD_READY));
    EXPECT_EQ(m_host->Exchange(Code(2 * CMD_READY)), Reply(CMD_READY));
  }
  const DisplayCounters counters = bridge.Counters();
  EXPECT_EQ(counters.pollsAnswered, 5);
  EXPECT_EQ(counters.pollsUnanswered, 4);
  EXPECT_EQ(counters.requests[CMD_READY], 9);
}

}  // namespace
}  // namespace dotlink::sim::test
