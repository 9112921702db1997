// SPDX-License-Identifier: GPL-3.0-or-later
// The meaning of the values the worker posts, as the window and the command
// line both read them.
#include "worker/request_outcome.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "link/protocol.h"

namespace dotlink {
namespace {

TEST(RequestOutcome, ListingValues) {
  EXPECT_EQ(ListingOutcome(-1), EOutcome::Lost);
  EXPECT_EQ(ListingOutcome(0), EOutcome::Failed);
  EXPECT_EQ(ListingOutcome(kSummaryUDisk), EOutcome::Done);
  EXPECT_EQ(ListingOutcome(3), EOutcome::Done);  // a reply of its header alone: an empty storage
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
