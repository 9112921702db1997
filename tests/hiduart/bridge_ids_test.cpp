// SPDX-License-Identifier: GPL-3.0-or-later
// Which USB ids count as bridges.
#include "hiduart/bridge_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

using dotlink::BridgeId;
using testing::ElementsAre;

namespace {

struct ParseCase {
  const char* text;
  std::vector<BridgeId> expected;
};

// Entries split on commas and are trimmed of spaces. Each half takes one to four hex digits in
// either case, so "1:2" is kept and "12345" dropped. A "0x" prefix, a zero half and a third part
// are refused, and a repeat is kept once. A bad entry is skipped without losing its good
// neighbours.
TEST(BridgeIds, ParseKeepsWellFormedEntriesAndSkipsTheRest) {
  const ParseCase cases[] = {
      {"", {}},
      {"1234:5678", {{0x1234, 0x5678}}},
      {"1234:5678,ABCD:ef01", {{0x1234, 0x5678}, {0xabcd, 0xef01}}},
      {" 04d8:000a , 1:2 ", {{0x04d8, 0x000a}, {0x0001, 0x0002}}},
      {"1234:5678,,nonsense,12345:1,1234,1234:,:5678,zz:01,04d8:000a",
       {{0x1234, 0x5678}, {0x04d8, 0x000a}}},
      {"0x10:0x20", {}},
      {"0000:5678,1234:0", {}},  // a zero half would mean "any"
      {"1234:5678:9,1234:5678", {{0x1234, 0x5678}}},
      {"1234:5678,1234:5678", {{0x1234, 0x5678}}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(dotlink::ParseBridgeIds(c.text), c.expected) << '"' << c.text << '"';
  }
}

class BridgeIdsFromEnvironment : public testing::Test {
 protected:
  // Unsets the variable so a value set by one test never reaches the next.
  void TearDown() override { unsetenv(dotlink::kBridgeIdsVariable); }
};

TEST_F(BridgeIdsFromEnvironment, DefaultAloneWithoutTheVariable) {
  unsetenv(dotlink::kBridgeIdsVariable);
  EXPECT_THAT(dotlink::SupportedBridgeIds(), ElementsAre(BridgeId{0x10c4, 0xea80}));
}

// The default comes first and the extras follow in their order. 10C4:EA80 repeats the default and
// is dropped, and "bad" is skipped.
TEST_F(BridgeIdsFromEnvironment, ExtrasFollowTheDefaultEachOnce) {
  setenv(dotlink::kBridgeIdsVariable, "1234:5678,10C4:EA80,bad,1234:5678", 1);
  EXPECT_THAT(dotlink::SupportedBridgeIds(),
              ElementsAre(BridgeId{0x10c4, 0xea80}, BridgeId{0x1234, 0x5678}));
}

// A zero half of the filter matches any value. The filter only picks from the supported list, so
// an id outside it gives nothing.
TEST_F(BridgeIdsFromEnvironment, AFilterOnlyNarrowsTheSupportedIds) {
  setenv(dotlink::kBridgeIdsVariable, "10c4:8888,1234:5678", 1);
  EXPECT_THAT(
      dotlink::SupportedBridgeIdsMatching(0, 0),
      ElementsAre(BridgeId{0x10c4, 0xea80}, BridgeId{0x10c4, 0x8888}, BridgeId{0x1234, 0x5678}));
  EXPECT_THAT(dotlink::SupportedBridgeIdsMatching(0x10c4, 0),
              ElementsAre(BridgeId{0x10c4, 0xea80}, BridgeId{0x10c4, 0x8888}));
  EXPECT_THAT(dotlink::SupportedBridgeIdsMatching(0x1234, 0x5678),
              ElementsAre(BridgeId{0x1234, 0x5678}));
  // A keyboard's id is no bridge, whoever asks for it.
  EXPECT_THAT(dotlink::SupportedBridgeIdsMatching(0x046d, 0xc31c), testing::IsEmpty());
}

}  // namespace
