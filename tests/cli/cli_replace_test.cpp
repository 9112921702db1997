// SPDX-License-Identifier: GPL-3.0-or-later
// -i on a terminal: the window's question about a name that exists
// already, with its four answers typed as digits, in virtual time on a
// pseudo-terminal. (What each answer means for the rest of a batch is the
// batch's rule, tested with it.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_test::CliRun;
using cli_test::CliTest;
using cli_test::Keys;
using cli_test::Slurp;
using cli_test::TerminalOptions;
using cli_test::WriteFile;
namespace fs = std::filesystem;

constexpr char kAnswers[] = " 1 Replace, 2 Skip, 3 Replace all, 4 Skip all: ";

// get -r -i into a folder that holds NOTES.TXT and README.TXT already.
TEST_F(CliTest, InteractiveAsksOnTheTerminalAndTakesEachAnswer) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // one per question, in turn
    bool notesReplaced;
    bool readmeReplaced;
    int status;
    const char* summary;
  };
  const Case cases[] = {
      {"Replace, then Skip", {"1\n", "2\n"}, true, false, 0, "3 done, 0 failed, 1 skipped.\n"},
      {"Skip, then Replace", {"2\n", "1\n"}, false, true, 0, "3 done, 0 failed, 1 skipped.\n"},
      {"Replace all", {"3\n"}, true, true, 0, "4 done, 0 failed.\n"},
      {"Skip all", {"4\n"}, false, false, 0, "2 done, 0 failed, 2 skipped.\n"},
      // Anything but a digit asks again.
      {"a word, then Skip all",
       {"yes\n", "4\n"},
       false,
       false,
       0,
       "2 done, 0 failed, 2 skipped.\n"},
      // The end of the input is the window's Escape: Skip all.
      {"Ctrl+D", {"\x04"}, false, false, 0, "2 done, 0 failed, 2 skipped.\n"},
      // Ctrl+C at the question: nothing more is started.
      {"Ctrl+C", {"\x03"}, false, false, 130, "Interrupted.\n0 done, 0 failed, 4 not done.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const fs::path local = m_root / "copy";
    fs::create_directory(local);
    WriteFile(local / "NOTES.TXT", "my notes");
    WriteFile(local / "README.TXT", "my readme");
    TerminalOptions options;
    for (const std::string& typed : c.typed) options.keys.push_back({kAnswers, typed});
    const CliRun run = CliOnTerminal({"get", "-r", "-i", "/U Disk", local.string()}, options);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string notes = (local / "NOTES.TXT").string();
    const std::string question = notes + " exists already. Replace it?" + kAnswers;
    EXPECT_NE(run.err.find(question), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with(c.summary)) << run.err;
    EXPECT_EQ(Slurp(local / "NOTES.TXT") != "my notes", c.notesReplaced);
    EXPECT_EQ(Slurp(local / "README.TXT") != "my readme", c.readmeReplaced);
  }
}

// A put asks about the display's name, and Replace replaces it there.
TEST_F(CliTest, InteractivePutAsksAboutTheDisplaysName) {
  const fs::path mine = m_root / "hello.brl";
  WriteFile(mine, "my hello");
  TerminalOptions options;
  options.keys.push_back({kAnswers, "1\n"});
  const CliRun run = CliOnTerminal({"put", "-i", mine.string(), "/SD Card"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\\SD Card\\HELLO.BRL exists already. Replace it?" +
                         std::string(kAnswers) + "1\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.err.ends_with("Paste file successfully!\n")) << run.err;
  EXPECT_EQ(Slurp(m_display / "SD Card" / "HELLO.BRL"), "my hello");
}

}  // namespace
