// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C typed on the terminal while files move, in real time as a user
// runs it: the program stops once the current request has ended, exits 130
// and leaves no partial file on either side.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_test::CliRun;
using cli_test::CliTest;
using cli_test::Slurp;
using cli_test::TerminalOptions;
using cli_test::TreeOf;
using cli_test::WriteFile;
namespace fs = std::filesystem;

class CliInterruptTest : public CliTest {
 protected:
  // Pastes three files in real time on a terminal and stops the program
  // with `signal` once the first is under way.
  void PutBatchStoppedAfterTheFirstFile(int signal, int status);
};

// Ctrl+C, a shutdown's SIGTERM and a closed terminal's SIGHUP all let the
// paste under way end: a paste cut off mid-request could leave the display
// with only the part that came, stored under the file's name.
TEST_F(CliInterruptTest, AStopDuringAPutBatchEndsItAfterTheCurrentFile) {
  const struct {
    const char* name;
    int signal;  // 0: Ctrl+C typed on the terminal
    int status;
  } stops[] = {{"Ctrl+C", 0, 130}, {"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.name);
    TearDown();
    SetUp();
    PutBatchStoppedAfterTheFirstFile(stop.signal, stop.status);
  }
}

void CliInterruptTest::PutBatchStoppedAfterTheFirstFile(int signal, int status) {
  const auto before = DisplayFiles();
  const fs::path local = m_root / "local";
  fs::create_directory(local);
  std::mt19937 random(5);
  std::vector<std::string> args{"put"};
  for (const char* name : {"P1.BIN", "P2.BIN", "P3.BIN"}) {
    std::string content(3000, '\0');
    for (char& c : content) c = static_cast<char>(random());
    WriteFile(local / name, content);
    args.push_back((local / name).string());
  }
  args.push_back("/SD Card");
  const auto localBefore = TreeOf(local);

  TerminalOptions options;
  options.realTime = true;
  options.interruptAfter = "Pasting 1 of 3";
  options.signal = signal;
  const CliRun run = CliOnTerminal(args, options);
  EXPECT_EQ(run.status, status) << run.err;
  EXPECT_NE(run.err.find((local / "P1.BIN").string() + ": Paste file successfully!\n"
                                                       "Interrupted.\n"
                                                       "1 done, 0 failed, 2 not done.\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Pasting 2 of 3"), std::string::npos) << run.err;
  // The current file went whole; nothing after it, nothing half-made.
  auto expected = before;
  expected.emplace_back("SD Card/P1.BIN", Slurp(local / "P1.BIN"));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(DisplayFiles(), expected);
  EXPECT_EQ(TreeOf(local), localBefore);
}

TEST_F(CliInterruptTest, CtrlCDuringGetRLeavesOnlyWholeFiles) {
  const fs::path local = m_root / "copy";
  TerminalOptions options;
  options.realTime = true;
  options.interruptAfter = "Copying 1 of 4";
  const CliRun run = CliOnTerminal({"get", "-r", "/U Disk", local.string()}, options);
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("\\U Disk\\NOTES.TXT: Copy file successfully!\n"
                         "Interrupted.\n"
                         "1 done, 0 failed, 3 not done.\n"),
            std::string::npos)
      << run.err;
  // The file under way when Ctrl+C came is written whole; nothing else is
  // there, not even a temporary file.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"NOTES.TXT", Slurp(m_display / "U Disk" / "NOTES.TXT")}};
  EXPECT_EQ(TreeOf(local), expected);
}

}  // namespace
