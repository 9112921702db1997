// SPDX-License-Identifier: GPL-3.0-or-later
// The meaning of the values the worker posts, as the window and the command
// line both read them.
#include "worker/request_outcome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace dotlink {
namespace {

TEST(RequestOutcome, ListingValues) {
  EXPECT_EQ(ListingOutcome(-1), EOutcome::Lost);
  EXPECT_EQ(ListingOutcome(0), EOutcome::Failed);
  EXPECT_EQ(ListingOutcome(kSummaryUDisk), EOutcome::Done);
  EXPECT_EQ(ListingOutcome(3), EOutcome::Done);  // a reply of its header alone: an empty storage
}

// The rows a listing shows: storages at the top level, records below it,
// none unless it is done.
TEST(RequestOutcome, ListingRowsByDirectory) {
  const std::uint8_t reply[] = {0xFF, 0xFF, 0xBC, 0x20, 11,  'B', 'O', 'O',
                                'K',  ' ',  ' ',  ' ',  ' ', 'T', 'X', 'T'};
  const auto length = static_cast<std::int32_t>(sizeof reply);
  const std::vector<ListingRow> book = {{"file", "BOOK.TXT"}};
  const std::vector<ListingRow> both = {{"directory", "U Disk"}, {"directory", "SD Card"}};
  struct Case {
    const char* directory;
    std::int32_t value;
    const std::uint8_t* buffer;
    EOutcome kind;
    std::vector<ListingRow> rows;
  };
  const Case cases[] = {
      {"\\", kSummaryBoth, nullptr, EOutcome::Done, both},
      {"\\", 0, nullptr, EOutcome::Failed, {}},
      {"\\", -1, nullptr, EOutcome::Lost, {}},
      {"\\U Disk\\", length, reply, EOutcome::Done, book},
      {"\\U Disk\\", 3, reply, EOutcome::Done, {}},  // an empty storage
      // Below a storage's top, no record at all (not even "..") is the
      // display's answer for a directory that is not there.
      {"\\U Disk\\BOOKS\\", 3, reply, EOutcome::Failed, {}},
      {"\\SD Card\\BOOKS\\", length, reply, EOutcome::Done, book},
      {"\\U Disk\\", length, nullptr, EOutcome::Done, {}},
      {"\\U Disk\\", -3, reply, EOutcome::Failed, {}},  // never read as a length
      {"\\U Disk\\", kResultHeldUp, reply, EOutcome::HeldUp, {}},
      {"\\U Disk\\", -1, reply, EOutcome::Lost, {}},
      {"\\U Disk\\", 0, reply, EOutcome::Failed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.directory) + " " + std::to_string(c.value));
    const Listing listing = ListingResult(c.directory, c.value, c.buffer);
    EXPECT_EQ(listing.kind, c.kind);
    EXPECT_EQ(listing.rows, c.rows);
  }
}

TEST(RequestOutcome, CopyNeedsTheWholeHeader) {
  const std::uint8_t reply[] = {0xFF, 0xFF, 0xBA, 'h', 'i'};
  struct Case {
    std::int32_t value;
    const std::uint8_t* buffer;
    EOutcome kind;
    std::size_t size;
  };
  const Case cases[] = {
      {-1, reply, EOutcome::Lost, 0},    {0, reply, EOutcome::Failed, 0},
      {1, reply, EOutcome::Failed, 0},   {2, reply, EOutcome::Failed, 0},
      {3, reply, EOutcome::Done, 0},     {5, reply, EOutcome::Done, 2},
      {5, nullptr, EOutcome::Failed, 0},
  };
  for (const Case& c : cases) {
    const CopiedFile file = CopyOutcome(c.value, c.buffer);
    EXPECT_EQ(file.kind, c.kind) << c.value;
    EXPECT_EQ(file.size, c.size) << c.value;
    if (file.kind == EOutcome::Done) {
      EXPECT_EQ(file.content, reply + 3);
    }
  }
}

TEST(RequestOutcome, PasteIsDoneOnlyWhenStored) {
  EXPECT_EQ(PasteOutcome(-1), EOutcome::Lost);
  EXPECT_EQ(PasteOutcome(kWriteStored), EOutcome::Done);
  EXPECT_EQ(PasteOutcome(kWriteNotStored), EOutcome::Failed);
  EXPECT_EQ(PasteOutcome(0), EOutcome::Failed);
  EXPECT_EQ(PasteOutcome(4), EOutcome::Failed);
}

}  // namespace
}  // namespace dotlink
