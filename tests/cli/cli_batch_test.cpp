// SPDX-License-Identifier: GPL-3.0-or-later
// Commands that move several files, end to end: what get -r and put print
// and exit with, and what -n does. Virtual time. (The batch's rules are
// tested with it, in tests/worker/transfer_batch_test.cpp.)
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

// -n skips every name that exists already and counts it; -i with no
// terminal to ask on does the same and says so once. Skipping is no
// failure.
TEST_F(CliBatchTest, NoClobberSkipsWhatExistsAndSaysSo) {
  const fs::path local = m_root / "copy";
  fs::create_directories(local / "BOOKS");
  WriteFile(local / "NOTES.TXT", "mine");
  WriteFile(local / "BOOKS" / "STORY.BRL", "my story");
  const std::string note =
      "No terminal to ask on: names that exist already are not replaced, as with -n.\n";
  for (const char* option : {"-n", "--no-clobber", "-i"}) {
    SCOPED_TRACE(option);
    const CliRun run = Cli({"get", "-r", option, "/U Disk", local.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string expected = (std::string(option) == "-i" ? note : "") +
                                 "\\U Disk\\NOTES.TXT: not replaced\n"
                                 "\\U Disk\\README.TXT: Copy file successfully!\n"
                                 "\\U Disk\\BOOKS\\CHAPTER1.TXT: Copy file successfully!\n"
                                 "\\U Disk\\BOOKS\\STORY.BRL: not replaced\n"
                                 "\\U Disk\\BOOKS\\OLD\\DRAFT.BRL: Copy file successfully!\n"
                                 "3 done, 0 failed, 2 skipped.\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(Slurp(local / "NOTES.TXT"), "mine");
    EXPECT_EQ(Slurp(local / "BOOKS" / "STORY.BRL"), "my story");
    fs::remove(local / "README.TXT");
    fs::remove(local / "BOOKS" / "CHAPTER1.TXT");
    fs::remove(local / "BOOKS" / "OLD" / "DRAFT.BRL");
  }

  // One file: its line alone. A put lists the directory for its names.
  const CliRun get = Cli({"get", "-n", "/U Disk/NOTES.TXT", (local / "NOTES.TXT").string()});
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.err, "not replaced\n");
  const std::string notes = Slurp(m_display / "U Disk" / "NOTES.TXT");
  const fs::path mine = m_root / "notes.txt", other = m_root / "NEW.TXT";
  WriteFile(mine, "mine");
  WriteFile(other, "new");
  const CliRun put = Cli({"put", "-n", mine.string(), other.string(), "/U Disk"});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.err, mine.string() + ": not replaced\n" + other.string() +
                         ": Paste file successfully!\n1 done, 0 failed, 1 skipped.\n");
  EXPECT_EQ(Slurp(m_display / "U Disk" / "NOTES.TXT"), notes);
  // A directory that cannot be listed leaves nothing to ask about: nothing goes.
  const CliRun missing = Cli({"put", "-n", other.string(), "/U Disk/NOSUCH"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "no content\n");
}

}  // namespace
