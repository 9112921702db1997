// SPDX-License-Identifier: GPL-3.0-or-later
// The switches of the automation server are matched like the original
// framework matched them: - or / (and -- here), any case, whole words only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/automation/command_line.h"

namespace {

// One row per command line: the arguments as separate words, and the fields ParseCommandLine
// should leave in CCommandLineInfo. FileNew is the command and the simulate folder is empty when
// nothing sets them.
struct SwitchCase {
  std::vector<std::string> args;
  CCommandLineInfo::ShellCommand command;
  bool embedded;
  bool automated;
  const char* simulate;
  bool verbose;
};

// Switch words match in any case after a single -, / or --, and register and unregister each take
// two spellings. A word without a prefix, a shortened or different word, or three dashes is
// ignored rather than refused, since every row must parse. --simulate takes its folder as the next
// word or after an equals sign. That word is used up even when it looks like a switch, so a
// -Regserver after it sets no command.
const SwitchCase kSwitchCases[] = {
    {{"-Regserver"}, CCommandLineInfo::AppRegister, false, false, "", false},
    {{"/register"}, CCommandLineInfo::AppRegister, false, false, "", false},
    {{"/unregserver"}, CCommandLineInfo::AppUnregister, false, false, "", false},
    {{"-UNREGISTER"}, CCommandLineInfo::AppUnregister, false, false, "", false},
    {{"--Automation"}, CCommandLineInfo::FileNew, false, true, "", false},
    {{"/EMBEDDING"}, CCommandLineInfo::FileNew, true, false, "", false},
    // Neither prefix-less words, nor parts of a switch, nor a third dash.
    {{"Automation"}, CCommandLineInfo::FileNew, false, false, "", false},
    {{"-Automate", "/Reg", "---Automation"}, CCommandLineInfo::FileNew, false, false, "", false},
    {{"junk", "-junk", "/tmp/file", "-", "/"}, CCommandLineInfo::FileNew, false, false, "", false},
    // Every switch counts; which one wins is the start-up's decision.
    {{"-Automation", "/Unregserver"}, CCommandLineInfo::AppUnregister, false, true, "", false},
    {{"--simulate", "/tmp/display", "--verbose"},
     CCommandLineInfo::FileNew,
     false,
     false,
     "/tmp/display",
     true},
    {{"--simulate=/tmp/display", "/Automation"},
     CCommandLineInfo::FileNew,
     false,
     true,
     "/tmp/display",
     false},
    // The folder is taken as written, even when it looks like a switch.
    {{"--simulate", "-Regserver"}, CCommandLineInfo::FileNew, false, false, "-Regserver", false},
};

// Joining the words with blanks gives SCOPED_TRACE a label naming the row behind any failed
// expectation. The ASSERT ends the whole test at the first row that fails to parse.
TEST(AutomationCommandLine, MatchesSwitchesAndOptions) {
  for (const SwitchCase& c : kSwitchCases) {
    std::string args;
    for (const std::string& arg : c.args) args += arg + " ";
    SCOPED_TRACE(args);
    CCommandLineInfo info;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.args, info, error));
    EXPECT_EQ(info.m_nShellCommand, c.command);
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
    EXPECT_EQ(info.m_bRunAutomated, c.automated);
    EXPECT_EQ(info.m_strSimulateFolder, c.simulate);
    EXPECT_EQ(info.m_bVerbose, c.verbose);
  }
}

// --trace takes its path the same two ways as --simulate, before or after other switches. "/tmp/t"
// is stored whole although, like a switch, it begins with a slash.
TEST(AutomationCommandLine, TakesTheTraceFileAsWritten) {
  const std::vector<std::vector<std::string>> cases = {{"--trace", "/tmp/t"},
                                                       {"--trace=/tmp/t", "--simulate", "d"},
                                                       {"/Automation", "--trace", "/tmp/t"}};
  for (const std::vector<std::string>& args : cases) {
    CCommandLineInfo info;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(args, info, error)) << args.front();
    EXPECT_EQ(info.m_strTraceFile, "/tmp/t");
  }
}

// A value-taking option that is last on the line, that is followed by an empty word, or that ends
// in a bare equals sign fails the parse. In the last row --simulate has its value, so the error
// must name --trace.
TEST(AutomationCommandLine, RefusesSimulateOrTraceWithoutItsValue) {
  struct Case {
    std::vector<std::string> args;
    const char* option;
  };
  const Case cases[] = {{{"--simulate"}, "--simulate"},
                        {{"-Automation", "--simulate"}, "--simulate"},
                        {{"--simulate="}, "--simulate"},
                        {{"--simulate", ""}, "--simulate"},
                        {{"--trace"}, "--trace"},
                        {{"--trace="}, "--trace"},
                        {{"--simulate", "d", "--trace", ""}, "--trace"}};
  for (const Case& c : cases) {
    CCommandLineInfo info;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.args, info, error)) << c.args.back();
    // rfind with position 0 only tries a match starting at index 0, so it returns 0 exactly when
    // the error message begins with the option's name, and npos otherwise.
    EXPECT_EQ(error.rfind(c.option, 0), 0u) << error;
  }
}

}  // namespace
