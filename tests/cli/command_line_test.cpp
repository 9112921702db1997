// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's words and the time text, in process.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/estimate.h"

namespace {

using dotlink::ECommand;

// Each case's words follow the program's name. For a rejected line only the false return is
// checked, so its command and operand count are never read. "-r" after get switches to GetTree
// whether or not the folder ends in "/", while a plain get refuses a source ending in "/".
TEST(CommandLine, WordsMakeACommandOrAUsageError) {
  struct Case {
    std::vector<const char*> words;  // after the program's name
    bool valid;
    ECommand command;
    // Expected operand count, with the destination counted among them: put with a, b, c and "/U
    // Disk" gives 4.
    std::size_t operands;
  };
  const Case cases[] = {
      {{"--help"}, true, ECommand::Help, 0},
      {{"-h"}, true, ECommand::Help, 0},
      {{"--version"}, true, ECommand::Version, 0},
      {{"ls", "/"}, true, ECommand::List, 1},
      {{"--simulate", "d", "ls", "/"}, true, ECommand::List, 1},
      {{"get", "/U Disk/A.TXT", "a"}, true, ECommand::Get, 2},
      {{"get", "-r", "/U Disk/", "a"}, true, ECommand::GetTree, 2},
      {{"get", "-r", "/U Disk", "a"}, true, ECommand::GetTree, 2},
      {{"put", "a", "/U Disk"}, true, ECommand::Put, 2},
      {{"put", "a", "b", "c", "/U Disk"}, true, ECommand::Put, 4},
      {{"put", "-r", "/U Disk"}, true, ECommand::Put, 2},  // -r is a file name here
      {{}, false, ECommand::Help, 0},
      {{"--simulate", "d"}, false, ECommand::Help, 0},
      {{"ls"}, false, ECommand::Help, 0},
      {{"ls", "/", "/"}, false, ECommand::Help, 0},
      {{"get", "/U Disk/A.TXT"}, false, ECommand::Help, 0},
      {{"get", "/U Disk/", "a"}, false, ECommand::Help, 0},  // a directory is not a file
      // Several files are got with -r only.
      {{"get", "/U Disk/A.TXT", "/U Disk/B.TXT", "dir"}, false, ECommand::Help, 0},
      {{"get", "-r", "/U Disk/"}, false, ECommand::Help, 0},
      {{"get", "-r", "/U Disk/", "a", "b"}, false, ECommand::Help, 0},
      {{"get", "-r", "/U Disk/", ""}, false, ECommand::Help, 0},
      {{"put", "/U Disk"}, false, ECommand::Help, 0},
      {{"ls", "-r", "/"}, false, ECommand::Help, 0},
      {{"frobnicate", "/"}, false, ECommand::Help, 0},
  };
  for (const Case& c : cases) {
    // ParseCommandLine takes argc and argv as main gets them, so the program's name comes first
    // and argv.size() counts it: {"ls", "/"} is passed as 3 words.
    std::vector<const char*> argv{"dotlink-cli"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    std::string trace;
    // Joins the words with a trailing space each so a failure names its row. A row with no words
    // traces as empty text.
    for (const char* word : c.words) trace += std::string(word) + " ";
    SCOPED_TRACE(trace);
    dotlink::CommandLine parsed;
    // ASSERT returns from the whole TEST body on a wrong verdict, so the rows after a failing one
    // are not run.
    ASSERT_EQ(dotlink::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &parsed),
              c.valid);
    // A rejected line has no command or operands worth comparing.
    if (!c.valid) continue;
    EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.operands.size(), c.operands);
  }
}

// get and put take -i and -n (and their long names) before their operands;
// the later of the two wins, as with cp; "--" ends the options.
TEST(CommandLine, ReplaceOptionsOfGetAndPut) {
  using dotlink::EReplace;
  // Operands are compared in full here, so their order and the literal "-n" kept after "--" are
  // both checked.
  struct Case {
    std::vector<const char*> words;
    bool valid;
    ECommand command;
    EReplace replace;
    std::vector<std::string> operands;
  };
  // "-i -n" ends as Never and "-n --interactive" as Ask, since the later option wins. In "put -n
  // /SD Card" the -n is taken as an option, which leaves one operand, so the line is refused. A
  // repeated -r is refused, and so is -n with ls or before the command.
  const Case cases[] = {
      {{"get", "/U Disk/A.TXT", "a"},
       true,
       ECommand::Get,
       EReplace::Always,
       {"/U Disk/A.TXT", "a"}},
      {{"get", "-i", "/U Disk/A.TXT", "a"},
       true,
       ECommand::Get,
       EReplace::Ask,
       {"/U Disk/A.TXT", "a"}},
      {{"get", "-r", "-n", "/", "a"}, true, ECommand::GetTree, EReplace::Never, {"/", "a"}},
      {{"get", "--no-clobber", "-r", "/", "a"},
       true,
       ECommand::GetTree,
       EReplace::Never,
       {"/", "a"}},
      {{"get", "-n", "--interactive", "-r", "/", "a"},
       true,
       ECommand::GetTree,
       EReplace::Ask,
       {"/", "a"}},
      {{"put", "-i", "-n", "a", "/SD Card"},
       true,
       ECommand::Put,
       EReplace::Never,
       {"a", "/SD Card"}},
      {{"put", "--", "-n", "/SD Card"}, true, ECommand::Put, EReplace::Always, {"-n", "/SD Card"}},
      {{"put", "-n", "/SD Card"}, false, ECommand::Help, EReplace::Always, {}},
      {{"get", "-r", "-r", "/", "a"}, false, ECommand::Help, EReplace::Always, {}},
      {{"ls", "-n", "/"}, false, ECommand::Help, EReplace::Always, {}},
      {{"-n", "ls", "/"}, false, ECommand::Help, EReplace::Always, {}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"dotlink-cli"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    std::string trace;
    for (const char* word : c.words) trace += std::string(word) + " ";
    SCOPED_TRACE(trace);
    dotlink::CommandLine parsed;
    ASSERT_EQ(dotlink::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &parsed),
              c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(parsed.command, c.command);
    // With neither -i nor -n, replace is Always, as the first row shows.
    EXPECT_EQ(parsed.replace, c.replace);
    EXPECT_EQ(parsed.operands, c.operands);
  }
}

// The options come before the command, in either order, each at most once.
TEST(CommandLine, VerboseSimulateAndTraceBeforeTheCommandInEitherOrder) {
  // The trace field has a default, so rows given four values expect traceFile to be the empty
  // text.
  struct Case {
    std::vector<const char*> words;
    bool valid;
    bool verbose;
    bool simulated;
    const char* trace = "";
  };
  // --trace takes the next word as its file even when that word is "--verbose". So in the sixth
  // row one "--verbose" is the trace file and the other sets verbose, and the line is valid. An
  // empty trace name, a repeated option, an option after the command and an option with no command
  // are all refused.
  const Case cases[] = {
      {{"ls", "/"}, true, false, false},
      {{"--verbose", "ls", "/"}, true, true, false},
      {{"--simulate", "d", "--verbose", "ls", "/"}, true, true, true},
      {{"--verbose", "--simulate", "d", "ls", "/"}, true, true, true},
      {{"--trace", "t", "ls", "/"}, true, false, false, "t"},
      {{"--simulate", "d", "--trace", "--verbose", "--verbose", "ls", "/"},
       true,
       true,
       true,
       "--verbose"},
      {{"--verbose", "--verbose", "ls", "/"}, false, false, false},
      {{"--simulate", "d", "--simulate", "e", "ls", "/"}, false, false, false},
      {{"--trace", "t", "--trace", "u", "ls", "/"}, false, false, false},
      {{"--trace", "", "ls", "/"}, false, false, false},
      {{"ls", "--verbose", "/"}, false, false, false},
      {{"--verbose"}, false, false, false},
      {{"--trace"}, false, false, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"dotlink-cli"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    std::string trace;
    for (const char* word : c.words) trace += std::string(word) + " ";
    SCOPED_TRACE(trace);
    dotlink::CommandLine parsed;
    ASSERT_EQ(dotlink::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &parsed),
              c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(parsed.verbose, c.verbose);
    EXPECT_EQ(parsed.simulated, c.simulated);
    EXPECT_EQ(parsed.traceFile, c.trace);
    // Every valid row ends in "ls /", so the only operand is "/".
    EXPECT_EQ(parsed.operands, std::vector<std::string>{"/"});
  }
}

TEST(CommandLine, SimulateKeepsItsFolderAndTheOperandsStayInOrder) {
  // --simulate takes "/tmp/d" as its folder. The 7 passed below counts the program's name and the
  // six words.
  const char* argv[] = {"dotlink-cli", "--simulate", "/tmp/d", "put", "x", "y", "/SD Card"};
  dotlink::CommandLine parsed;
  ASSERT_TRUE(dotlink::ParseCommandLine(7, argv, &parsed));
  EXPECT_TRUE(parsed.simulated);
  EXPECT_EQ(parsed.simulateFolder, "/tmp/d");
  // The two sources keep their order, and the destination stays last.
  EXPECT_EQ(parsed.operands, (std::vector<std::string>{"x", "y", "/SD Card"}));
}

// Below a minute the text shows tenths, cut rather than rounded: Ms(2499) gives 2.4 s, and
// Ms(59999) gives 59.9 s, not 60.0. From Ms(60000) it shows minutes and whole seconds, so
// Ms(125999) gives 2 min 5 s. Minutes are never folded into hours: Ms(3600000) gives 60 min 0 s.
TEST(DurationText, TenthsBelowAMinuteThenMinutesAndSecondsNeverRoundedUp) {
  struct Case {
    dotlink::TimeNs time;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.0 s"},
      // Cut, never rounded up: a lower bound stays one.
      {dotlink::Ms(2499), "2.4 s"},
      {dotlink::Ms(2500), "2.5 s"},
      {dotlink::Ms(59999), "59.9 s"},
      {dotlink::Ms(60000), "1 min 0 s"},
      {dotlink::Ms(125999), "2 min 5 s"},
      {dotlink::Ms(3600000), "60 min 0 s"},
  };
  // Streaming c.time prints the failing input beside the mismatch.
  for (const Case& c : cases) EXPECT_EQ(dotlink::DurationText(c.time), c.text) << c.time;
}

// The window's time left: whole seconds, cut, so a lower bound stays one.
TEST(DurationText, TimeLeftInWholeSeconds) {
  // exact picks "about" and its absence picks "at least". Seconds are whole and cut even below a
  // minute: Ms(31999) gives 31 s, not 31.9. From a minute up, the text uses the same min and s
  // form as DurationText.
  struct Case {
    dotlink::TimeNs time;
    bool exact;
    const char* text;
  };
  const Case cases[] = {
      {dotlink::Ms(31999), true, "Pasting...40%, about 31 s left"},
      {dotlink::Ms(59999), false, "Pasting...40%, at least 59 s left"},
      {dotlink::Ms(125999), true, "Pasting...40%, about 2 min 5 s left"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dotlink::WithTimeLeft("Pasting...40%", c.time, c.exact), c.text) << c.time;
}

}  // namespace
