// SPDX-License-Identifier: GPL-3.0-or-later
// The words a failed connect attempt ends in.
#include "link/probe_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

bool Says(const std::string& line, const char* words) {
  return line.find(words) != std::string::npos;
}

TEST(ProbeReport, ExtraBridgeIdsAreNamedWhenNoBridgeIsFound) {
  ::setenv("DOTLINK_BRIDGE_IDS", "1234:5678", 1);
  const std::vector<std::string> lines = dotlink::DescribeProbe({});
  ::unsetenv("DOTLINK_BRIDGE_IDS");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Says(lines[0], "id 10c4:ea80 or 1234:5678 is plugged in")) << lines[0];
}

TEST(ProbeReport, ABridgeThatWasListedIsNeverCalledMissing) {
  // Every listed bridge met some obstacle, even when the attempt stopped
  // before trying them all.
  dotlink::ProbeReport report;
  report.bridges = 2;
  const std::vector<std::string> lines = dotlink::DescribeProbe(report);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(Says(lines[0], "No bridge found")) << lines[0];
}

TEST(ProbeReport, CountsAreSpelledForOneAndForMany) {
  dotlink::ProbeReport report;
  report.bridges = 3;
  report.busy = 1;
  report.opened = 2;
  report.claimedElsewhere = 2;
  const std::vector<std::string> lines = dotlink::DescribeProbe(report);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(Says(lines[0], "2 bridges (USB id 10c4:ea80) are plugged in")) << lines[0];
  EXPECT_TRUE(Says(lines[1], "A bridge was found, but another program holds it")) << lines[1];
  EXPECT_TRUE(Says(lines[2], "2 bridges were opened")) << lines[2];
}

// Another Dotlink program on the display is the one thing the user can act on
// at once: it comes first, in the words the command line prints.
TEST(ProbeReport, ADisplayInUseBySomeoneElseComesFirst) {
  dotlink::ProbeReport report;
  report.bridges = 2;
  report.inUse = 1;
  report.opened = 1;
  const std::vector<std::string> lines = dotlink::DescribeProbe(report);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "The display is in use by another Dotlink program.");
  EXPECT_TRUE(Says(lines[1], "A bridge was opened, but no display answered")) << lines[1];
}

// After a lost connection, a fresh count of the bridges tells why, in one
// line: taken by another program outranks the rest.
TEST(ProbeReport, ALostConnectionIsToldFromAFreshCount) {
  struct Case {
    std::uint32_t bridges;
    std::uint32_t claimedElsewhere;
    const char* words;
  };
  const Case cases[] = {
      {0, 0, "The display was unplugged."},
      {1, 0, "The connection to the display was lost. Press Connect to connect again."},
      {0, 1, "A bridge (USB id 10c4:ea80) is plugged in, but another program has taken it"},
      {1, 1, "A bridge (USB id 10c4:ea80) is plugged in, but another program has taken it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    dotlink::ProbeReport report;
    report.bridges = c.bridges;
    report.claimedElsewhere = c.claimedElsewhere;
    const std::vector<std::string> lines = dotlink::DescribeLoss(report);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Says(lines[0], c.words)) << lines[0];
  }
}

}  // namespace
