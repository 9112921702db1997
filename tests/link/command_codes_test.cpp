// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/command_codes.h"

#include <gtest/gtest.h>

#include <set>

// Every entry starts with two 0xFF bytes. The third bytes must all differ and must avoid the four
// excluded values, and a few positions are pinned to known codes.
TEST(CommandCodes, SixteenPairsOfDistinctCodesSkippingTheUnusedBytes) {
  std::set<int> seen;
  for (int i = 0; i < kCommandCodes; ++i) {
    EXPECT_EQ(g_commandCodes[i][0], 0xFF);
    EXPECT_EQ(g_commandCodes[i][1], 0xFF);
    seen.insert(g_commandCodes[i][2]);
  }
  // Thirty-two distinct third bytes means no two entries share a code.
  EXPECT_EQ(seen.size(), 32u);
  for (int unused : {0xBF, 0xC0, 0xCF, 0xD0}) EXPECT_EQ(seen.count(unused), 0u);
  EXPECT_EQ(g_commandCodes[0][2], 0xB1);   // connect
  EXPECT_EQ(g_commandCodes[3][2], 0xB4);   // ready acknowledgement
  EXPECT_EQ(g_commandCodes[16][2], 0xC3);  // read from the flash drive
  EXPECT_EQ(g_commandCodes[28][2], 0xD1);  // write to the memory card
  EXPECT_EQ(g_commandCodes[31][2], 0xD4);
}

// Requests sit at even indexes and their acknowledgements at the next odd one. PairOfRequestCode
// must map entry 2*pair back to pair and return -1 for every acknowledgement.
TEST(CommandCodes, RequestCodesMapBackToTheirPairAndAcknowledgementsDoNot) {
  for (int pair = 0; pair < kCommandPairs; ++pair) {
    EXPECT_EQ(PairOfRequestCode(g_commandCodes[2 * pair]), pair);
    EXPECT_EQ(PairOfRequestCode(g_commandCodes[2 * pair + 1]), -1);
  }
}
