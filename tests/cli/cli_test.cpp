// SPDX-License-Identifier: GPL-3.0-or-later
// dotlink-cli end to end against a simulated display kept in a temporary
// copy of the sample folder. The simulation runs in virtual time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/worker/fake_realtime_kit.h"

namespace {

using cli_test::CliRun;
using cli_test::CliTest;
using cli_test::Slurp;
using cli_test::WriteFile;
namespace fs = std::filesystem;

TEST_F(CliTest, ListsTheTopLevelAStorageAndADirectoryInEitherPathForm) {
  struct Case {
    const char* path;
    const char* rows;
  };
  const Case cases[] = {
      {"/", "directory\tU Disk\ndirectory\tSD Card\n"},
      {"/U Disk", "directory\tBOOKS\nfile\tNOTES.TXT\nfile\tREADME.TXT\n"},
      {"\\U Disk\\BOOKS\\", "directory\t..\nfile\tCHAPTER1.TXT\nfile\tSTORY.BRL\n"},
      {"/SD Card/", "file\tHELLO.BRL\nfile\tLETTER.TXT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const CliRun run = Cli({"ls", c.path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.rows);
  }
}

TEST_F(CliTest, AnEmptyDirectoryPrintsNothing) {
  fs::create_directory(m_display / "SD Card" / "EMPTY");
  const CliRun run = Cli({"ls", "/SD Card/EMPTY"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "directory\t..\n");
}

TEST_F(CliTest, AMissingDirectoryIsNoContentWhileAnEmptyStorageIsEmpty) {
  // The display answers both with a listing of no records; only a storage's
  // top has no ".." row.
  const CliRun missing = Cli({"ls", "/U Disk/NOSUCH"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "no content\n");
  EXPECT_EQ(missing.out, "");

  for (const auto& entry : fs::directory_iterator(m_display / "SD Card")) fs::remove(entry);
  const CliRun empty = Cli({"ls", "/SD Card"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
  const CliRun copy = Cli({"get", "-r", "/SD Card", (m_root / "sd").string()});
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_TRUE(fs::is_directory(m_root / "sd"));
  EXPECT_TRUE(fs::is_empty(m_root / "sd"));
}

TEST_F(CliTest, A200KiBFileSurvivesARoundTripByteForByte) {
  std::string content(200 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  const fs::path local = m_root / "Big.brl";
  std::ofstream(local, std::ios::binary) << content;

  const CliRun put = Cli({"put", local.string(), "/SD Card"});
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.err, "Paste file successfully!\n");
  EXPECT_EQ(Slurp(m_display / "SD Card" / "BIG.BRL"), content);

  const fs::path back = m_root / "back.brl";
  const CliRun get = Cli({"get", "/SD Card/BIG.BRL", back.string()});
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(Slurp(back), content);
}

TEST_F(CliTest, RefusedPastesExitOneAndLeaveTheDisplayUnchanged) {
  const auto before = DisplayFiles();
  const fs::path oversize = m_root / "HUGE.TXT";
  std::ofstream(oversize, std::ios::binary) << std::string(0x100000 + 1, 'x');
  const fs::path longName = m_root / "LONGNAME1.txt";
  std::ofstream(longName) << "x";
  struct Case {
    fs::path file;
    const char* message;
  };
  const Case cases[] = {
      {oversize, "Can't paste this file. (too large)\n"},
      {longName, "Can't paste this file. (name does not fit 8.3)\n"},
      {m_root / "MISSING.TXT", "Can't paste this file. (No such file or directory)\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const CliRun run = Cli({"put", c.file.string(), "/U Disk/"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
  }
  EXPECT_EQ(DisplayFiles(), before);
}

TEST_F(CliTest, AFailedCopyLeavesNoLocalFile) {
  const fs::path target = m_root / "never.txt";
  // The display answers a file it does not have with an empty reply.
  const CliRun run = Cli({"get", "/U Disk/NOSUCH.TXT", target.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "No such file on the display: NOSUCH.TXT\n");
  EXPECT_FALSE(fs::exists(target));
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(m_root)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{"display", "stderr", "stdout"}));
}

TEST_F(CliTest, ACopyNeverReplacesWhatTheUserMayNotWriteAndSaysWhy) {
  // Room for the other user: the folders open to all, a protected file.
  fs::permissions(m_root, fs::perms::all);
  const fs::path open = m_root / "open", closed = m_root / "closed";
  fs::create_directory(open);
  fs::create_directory(closed);
  fs::permissions(open, fs::perms::all);
  WriteFile(open / "keep.txt", "mine");
  fs::permissions(open / "keep.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(closed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  if (::geteuid() != 0) fs::permissions(closed, fs::perms::owner_write, fs::perm_options::remove);
  m_bAsNobody = true;
  struct Case {
    fs::path local;
    const char* err;
  };
  const Case cases[] = {
      {open / "keep.txt", "Create file error! (Permission denied)\n"},
      {closed / "new.txt", "Create file error! (Permission denied)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    const CliRun run = Cli({"get", "/U Disk/NOTES.TXT", c.local.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(Slurp(open / "keep.txt"), "mine");
  EXPECT_FALSE(fs::exists(closed / "new.txt"));
  // A file the user may write is replaced and keeps its permissions.
  fs::permissions(open / "keep.txt", fs::perms::all);
  const CliRun run = Cli({"get", "/U Disk/NOTES.TXT", (open / "keep.txt").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp(open / "keep.txt"), Slurp(m_display / "U Disk" / "NOTES.TXT"));
  EXPECT_EQ(fs::status(open / "keep.txt").permissions(), fs::perms::all);
}

TEST_F(CliTest, ExitStatusesForUsageAndForNoDisplay) {
  EXPECT_EQ(Cli({}, false).status, 2);
  EXPECT_EQ(Cli({"ls"}).status, 2);
  EXPECT_EQ(Cli({"frobnicate", "/"}).status, 2);
  EXPECT_EQ(Cli({"get", "/U Disk/", "x"}).status, 2) << "a directory is not a file";
  // Storage names are exact: a near miss is a typo, not the storage.
  const CliRun typo = Cli({"put", (m_display / "U Disk" / "NOTES.TXT").string(), "/U Disk2/"});
  EXPECT_EQ(typo.status, 2);
  EXPECT_EQ(typo.err.rfind("No such storage: U Disk2 (the storages are \"U Disk\" and \"SD "
                           "Card\")\nUsage:",
                           0),
            0u)
      << typo.err;
  const CliRun help = Cli({"--help"}, false);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);

  // No --simulate: this machine has no bridge attached.
  const CliRun none = Cli({"ls", "/"}, false);
  EXPECT_EQ(none.status, 3);
  // The window's text, then the plain words for why.
  EXPECT_EQ(none.err.rfind("Not Open!\nNo bridge found: ", 0), 0u) << none.err;

  fs::remove_all(m_display / "U Disk");
  fs::remove_all(m_display / "SD Card");
  // A summary of no storage cannot be told from a failed listing.
  const CliRun empty = Cli({"ls", "/"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "no content\n");
  EXPECT_EQ(empty.out, "");
}

// --verbose adds two lines on standard error, after the connect: whether the
// worker got real-time scheduling, and the transport. The worker asks either way; the listing
// is the same.
TEST_F(CliTest, VerboseSaysWhetherTheWorkerRunsWithRealtimePriority) {
  realtime_test::CPrivateBus bus;
  ASSERT_FALSE(bus.Address().empty());
  const realtime_test::CFakeRealtimeKit fake(bus.Address(), {});
  const std::string noBus = "unix:path=/nonexistent/system_bus_socket";
  struct Case {
    const char* name;
    std::string busAddress;
    bool verbose;
    const char* err;       // standard error starts so
    std::size_t requests;  // the fake's, so far
  };
  const Case cases[] = {
      {"quiet", bus.Address(), false, "", 1},
      {"granted", bus.Address(), true, "dotlink-cli: realtime: granted (priority 1)\n", 2},
      {"no bus", noBus, true, "dotlink-cli: realtime: not available (no system bus (", 2},
  };
  const std::string listing = "directory\tU Disk\ndirectory\tSD Card\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_environment = {{"DBUS_SYSTEM_BUS_ADDRESS", c.busAddress}};
    const CliRun run = c.verbose ? Cli({"--verbose", "ls", "/"}) : Cli({"ls", "/"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, listing);
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    // Then the transport that carries the display.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.verbose ? 2 : 0) << run.err;
    if (c.verbose) {
      EXPECT_NE(run.err.find("\ndotlink-cli: transport: hidraw\n"), std::string::npos);
    }
    const auto requests = fake.Requests();
    ASSERT_EQ(requests.size(), c.requests);
    // The program's worker thread asked, not the test.
    EXPECT_EQ(requests.back().threadName, "CDeviceThread");
    EXPECT_NE(requests.back().process, ::getpid());
  }
}

}  // namespace
