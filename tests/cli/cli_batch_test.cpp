// SPDX-License-Identifier: GPL-3.0-or-later
// Commands that move several files: get -r of a tree, put of several files,
// and a batch that goes on after a file fails. Virtual time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_test::CliRun;
using cli_test::CliTest;
using cli_test::Slurp;
using cli_test::TreeOf;
using cli_test::WriteFile;
namespace fs = std::filesystem;

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::mt19937 random(seed);
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class CliBatchTest : public CliTest {
 protected:
  // The sample display plus what a tree copy must get right: a directory
  // two levels down with a binary file, and an empty directory.
  void SetUp() override {
    CliTest::SetUp();
    fs::create_directories(m_display / "U Disk" / "BOOKS" / "OLD");
    WriteFile(m_display / "U Disk" / "BOOKS" / "OLD" / "DRAFT.BRL", RandomBytes(40000, 3));
    fs::create_directory(m_display / "SD Card" / "EMPTY");
  }
};

TEST_F(CliBatchTest, GetRCopiesATreeByteForByte) {
  struct Case {
    const char* device;
    fs::path source;  // below the display folder
    const char* local;
    const char* summary;
  };
  const Case cases[] = {
      {"/", ".", "all", "7 done, 0 failed.\n"},
      {"\\U Disk\\BOOKS\\", "U Disk/BOOKS", "books", "3 done, 0 failed.\n"},
      // Missing parents of LOCAL-DIR are made too.
      {"/SD Card", "SD Card", "a/b/sd", "2 done, 0 failed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const fs::path local = m_root / c.local;
    const CliRun run = Cli({"get", "-r", c.device, local.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TreeOf(local), TreeOf(m_display / c.source));
    EXPECT_TRUE(run.err.ends_with(c.summary)) << run.err;
    // Not a terminal: results only, no progress lines.
    EXPECT_EQ(run.err.find("Listing"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Copying"), std::string::npos) << run.err;
  }
}

TEST_F(CliBatchTest, GetRGoesOnPastAFolderItCannotMakeAndReplacesOlderFiles) {
  const fs::path local = m_root / "copy";
  fs::create_directory(local);
  WriteFile(local / "BOOKS", "a file where the folder BOOKS should go");
  WriteFile(local / "NOTES.TXT", "an older copy");
  WriteFile(local / "MINE.TXT", "only here");

  const CliRun run = Cli({"get", "-r", "/U Disk", local.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "\\U Disk\\NOTES.TXT: Copy file successfully!\n"
            "\\U Disk\\README.TXT: Copy file successfully!\n" +
                (local / "BOOKS").string() + ": Create folder error! (Not a directory)\n" +
                "\\U Disk\\BOOKS\\CHAPTER1.TXT: Create file error! (its folder was not made)\n"
                "\\U Disk\\BOOKS\\STORY.BRL: Create file error! (its folder was not made)\n"
                "\\U Disk\\BOOKS\\OLD\\DRAFT.BRL: Create file error! (its folder was not made)\n"
                "2 done, 4 failed.\n");
  EXPECT_EQ(Slurp(local / "NOTES.TXT"), Slurp(m_display / "U Disk" / "NOTES.TXT"));
  EXPECT_EQ(Slurp(local / "README.TXT"), Slurp(m_display / "U Disk" / "README.TXT"));
  EXPECT_EQ(Slurp(local / "BOOKS"), "a file where the folder BOOKS should go");
  EXPECT_EQ(Slurp(local / "MINE.TXT"), "only here");
  EXPECT_EQ(TreeOf(local).size(), 4u) << "no temporary file is left";
}

TEST_F(CliBatchTest, GetRFailuresThatLeaveNothingLocal) {
  struct Case {
    const char* device;
    const char* err;
  };
  const Case cases[] = {
      {"/U Disk/NOSUCH", "\\U Disk\\NOSUCH\\: no content\n0 done, 1 failed.\n"},
      {"/U Disk/README.TXT/", "\\U Disk\\README.TXT\\: no content\n0 done, 1 failed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // The display answers a directory that is not there with no records.
    const CliRun run = Cli({"get", "-r", c.device, (m_root / "copy").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(fs::exists(m_root / "copy"));
  }
}

TEST_F(CliBatchTest, GetRStopsGoingDownThirtyTwoLevelsBelowItsDirectory) {
  // A damaged FAT can hold a directory inside itself; the copy must end.
  // (A name of its own at each level: a listing that repeats the one above
  // it is taken for a loop before the depth counts.)
  fs::path deepest = m_display / "SD Card";
  std::string device = "\\SD Card\\";
  for (int level = 1; level <= 33; ++level) {
    deepest /= "D" + std::to_string(level);
    device += "D" + std::to_string(level) + "\\";
  }
  fs::create_directories(deepest);
  WriteFile(deepest / "X.TXT", "x");

  const fs::path local = m_root / "sd";
  const CliRun run = Cli({"get", "-r", "/SD Card", local.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(device + ": too deep, left out\n"), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with("2 done, 1 failed.\n")) << run.err;
  fs::path last = local;
  for (int level = 1; level <= 32; ++level) last /= "D" + std::to_string(level);
  EXPECT_TRUE(fs::is_directory(last));
  EXPECT_TRUE(fs::is_empty(last));
}

TEST_F(CliBatchTest, PutOfSeveralFilesGoesOnAfterTheOnesThatFail) {
  const auto before = DisplayFiles();
  const fs::path first = m_root / "First.txt", last = m_root / "LAST.BRL";
  const fs::path longName = m_root / "LONGNAME1.txt", missing = m_root / "MISSING.TXT";
  const fs::path fifo = m_root / "PIPE.TXT", folder = m_root / "FOLDER.TXT";
  WriteFile(first, RandomBytes(3000, 1));
  WriteFile(last, RandomBytes(5000, 2));
  WriteFile(longName, "x");
  // Opening a FIFO for reading waits for a writer: it must be refused, not
  // hold the worker.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);

  const CliRun run = Cli({"put", first.string(), longName.string(), missing.string(), fifo.string(),
                          folder.string(), last.string(), "/U Disk/BOOKS"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, first.string() + ": Paste file successfully!\n" + longName.string() +
                         ": Can't paste this file.\n" + missing.string() +
                         ": Paste file error! (No such file or directory)\n" + fifo.string() +
                         ": Paste file error! (Not a regular file)\n" + folder.string() +
                         ": Paste file error! (Is a directory)\n" + last.string() +
                         ": Paste file successfully!\n2 done, 4 failed.\n");
  auto expected = before;
  expected.emplace_back("U Disk/BOOKS/FIRST.TXT", Slurp(first));
  expected.emplace_back("U Disk/BOOKS/LAST.BRL", Slurp(last));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(DisplayFiles(), expected);
}

TEST_F(CliBatchTest, PutOfSeveralFilesThatAllGoExitsZero) {
  const fs::path a = m_root / "A.TXT", b = m_root / "B.TXT";
  WriteFile(a, "first");
  WriteFile(b, "");
  const CliRun run = Cli({"put", a.string(), b.string(), "\\SD Card\\"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.err.ends_with("2 done, 0 failed.\n")) << run.err;
  EXPECT_EQ(Slurp(m_display / "SD Card" / "A.TXT"), "first");
  EXPECT_TRUE(fs::exists(m_display / "SD Card" / "B.TXT"));
  EXPECT_EQ(Slurp(m_display / "SD Card" / "B.TXT"), "");
}

}  // namespace
