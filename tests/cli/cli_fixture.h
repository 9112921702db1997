// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real dotlink-cli against a simulated display kept in a temporary
// copy of the sample folder: with its output in files, or on a terminal
// (a pseudo-terminal), where it shows progress and Ctrl+C can be typed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cli_test {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;  // the exit status; -1 when ended by a signal
  std::string out;
  std::string err;  // on a terminal: everything it printed, "\r" removed
};

// Keys typed on the terminal once the output holds `after`, looked for
// past where the previous keys' text was found. "\x1a" is Ctrl+Z, "\x03"
// Ctrl+C.
struct Keys {
  const char* after;
  std::string keys;
};

struct TerminalOptions {
  // Real time, as a user runs it; otherwise virtual time (fast).
  bool realTime = false;
  // Types Ctrl+C once the output holds this text (null: never).
  const char* interruptAfter = nullptr;
  // Sends this signal to the program instead of typing Ctrl+C (0: type it).
  int signal = 0;
  // Typed in turn, each once the output holds its text past where the
  // previous one's was found.
  std::vector<Keys> keys;
};

struct JobRun : CliRun {
  int stops = 0;  // how often the program stopped and was continued
};

std::string Slurp(const fs::path& path);
// What the pseudo-language leaves outside its brackets: nothing but line
// breaks when every message came from the catalogue.
std::string OutsideBrackets(const std::string& text);
void WriteFile(const fs::path& path, const std::string& content);
// Every folder and file below `root`: relative path and content ("<dir>"
// for a folder), sorted.
std::vector<std::pair<std::string, std::string>> TreeOf(const fs::path& root);

class CliTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs dotlink-cli with `args`; `simulate` adds --simulate on the copy.
  CliRun Cli(std::vector<std::string> args, bool simulate = true);
  // The same on a terminal, with --simulate.
  CliRun CliOnTerminal(std::vector<std::string> args, const TerminalOptions& options = {});
  // The same in real time as a shell with job control runs a command: in a
  // process group of its own that holds the terminal, the shell waiting for
  // it to end or stop. Each time it stops, the test checks that it is
  // stopped, `whileStopped` gets what it printed until then, and `fg`
  // continues it.
  JobRun CliAsJob(std::vector<std::string> args, const std::vector<Keys>& keys,
                  const std::function<void(const std::string& printed)>& whileStopped);

  // Every file of the simulated display with its content.
  std::vector<std::pair<std::string, std::string>> DisplayFiles() const;

  fs::path m_root;
  fs::path m_display;
  // Runs the program as the user nobody when the tests run as root, so
  // file permissions count (root may write anything).
  bool m_bAsNobody = false;
  // The locale variables of the runs (name, value); none: English.
  std::vector<std::pair<std::string, std::string>> m_language;
  // Further variables of the runs (name, value).
  std::vector<std::pair<std::string, std::string>> m_environment;
};

}  // namespace cli_test
