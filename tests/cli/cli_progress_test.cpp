// SPDX-License-Identifier: GPL-3.0-or-later
// Progress lines on a terminal: one per file, with the time the display's
// pace allows, exact for a paste and a lower bound for a copy. Virtual time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "link/protocol_floor.h"
#include "tests/cli/cli_fixture.h"

namespace {

using cli_test::CliRun;
using cli_test::CliTest;
using cli_test::WriteFile;
namespace fs = std::filesystem;
using dotlink::TimeNs;

// A time as the lines print it below a minute: cut to the tenth, so a
// lower bound is never overstated.
std::string Seconds(TimeNs time) {
  const long long tenths = time / dotlink::Ms(100);
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%lld s", tenths / 10, tenths % 10);
  return text;
}

// The floor model's figures, worked out here from the request layouts: a
// paste's request carries the path without the storage name and the whole
// file, and its result is four bytes; a copy's result is at least its three
// acknowledgement bytes.
TimeNs PasteTime(std::int64_t wirePathBytes, std::int64_t size) {
  return dotlink::ChainFloor(dotlink::WriteRequestBytes(wirePathBytes, size), 4);
}
TimeNs CopyTime(std::int64_t wirePathBytes) {
  return dotlink::ChainFloor(dotlink::PathRequestBytes(wirePathBytes), 3);
}

using CliProgressTest = CliTest;

TEST_F(CliProgressTest, APutShowsTheFloorModelsTimeForEachFileAndForTheRest) {
  const fs::path small = m_root / "SMALL.TXT", big = m_root / "BIG.BRL";
  WriteFile(small, std::string(1000, 's'));
  WriteFile(big, std::string(60000, 'b'));
  // On the wire: \SMALL.TXT (10 bytes) and \BIG.BRL (8 bytes).
  const TimeNs first = PasteTime(10, 1000), second = PasteTime(8, 60000);
  ASSERT_NE(Seconds(first), Seconds(second)) << "the sizes must tell the files apart";

  const CliRun run = CliOnTerminal({"put", small.string(), big.string(), "/SD Card"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "Pasting 1 of 2, " + small.string() + " (1000 bytes): about " +
                         Seconds(first) + "; all 2 left: about " + Seconds(first + second) + "\n" +
                         small.string() +
                         ": Paste file successfully!\n"
                         "Pasting 2 of 2, " +
                         big.string() + " (60000 bytes): about " + Seconds(second) +
                         "; all 1 left: about " + Seconds(second) + "\n" + big.string() +
                         ": Paste file successfully!\n"
                         "2 done, 0 failed.\n");

  // The same with standard error in a file: the results alone.
  const CliRun quiet = Cli({"put", small.string(), big.string(), "/SD Card"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, small.string() + ": Paste file successfully!\n" + big.string() +
                           ": Paste file successfully!\n2 done, 0 failed.\n");
}

TEST_F(CliProgressTest, ACopyShowsOnlyTheLeastTimeSinceItsSizeIsUnknown) {
  const CliRun one = CliOnTerminal({"get", "/U Disk/BOOKS/STORY.BRL", (m_root / "s").string()});
  EXPECT_EQ(one.status, 0) << one.err;
  // \BOOKS\STORY.BRL: 16 bytes on the wire.
  EXPECT_EQ(one.err, "Copying \\U Disk\\BOOKS\\STORY.BRL: at least " + Seconds(CopyTime(16)) +
                         "\nCopy file successfully!\n");

  const CliRun tree = CliOnTerminal({"get", "-r", "/U Disk", (m_root / "t").string()});
  EXPECT_EQ(tree.status, 0) << tree.err;
  // \NOTES.TXT, \README.TXT, \BOOKS\CHAPTER1.TXT, \BOOKS\STORY.BRL
  const TimeNs all = CopyTime(10) + CopyTime(11) + CopyTime(19) + CopyTime(16);
  EXPECT_EQ(
      tree.err.rfind("Listing \\U Disk\\\nListing \\U Disk\\BOOKS\\\n"
                     "Copying 1 of 4, \\U Disk\\NOTES.TXT: at least " +
                         Seconds(CopyTime(10)) + "; all 4 left: at least " + Seconds(all) + "\n",
                     0),
      0u)
      << tree.err;
  EXPECT_NE(tree.err.find("Copying 4 of 4, \\U Disk\\BOOKS\\STORY.BRL: at least " +
                          Seconds(CopyTime(16)) + "; all 1 left: at least " +
                          Seconds(CopyTime(16)) + "\n"),
            std::string::npos)
      << tree.err;
  EXPECT_EQ(tree.err.find('%'), std::string::npos) << "no percentage it cannot know";
}

}  // namespace
