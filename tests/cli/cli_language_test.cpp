// SPDX-License-Identifier: GPL-3.0-or-later
// dotlink-cli in the user's language: chosen from the environment as the C
// library does, with English as the fallback, even where no locale is set
// up (as in CI); German usage, results and errors; plural forms; and a
// pseudo-language whose every text is bracketed, so that a message printed
// without the catalogue stands out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_test::CliRun;
using cli_test::CliTest;
using cli_test::WriteFile;
namespace fs = std::filesystem;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST_F(CliTest, TheEnvironmentChoosesTheLanguageWithEnglishAsTheFallback) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> environment;
    const char* usage;  // the first line of --help
  };
  const Case cases[] = {
      {{}, "Usage:"},
      {{{"LANGUAGE", "de"}}, "Aufruf:"},
      {{{"LANGUAGE", "fr"}}, "Utilisation\u00a0:"},
      {{{"LANGUAGE", "es"}}, "Uso:"},
      {{{"LANGUAGE", "zh_CN"}}, "用法："},
      // A list: the first language with a catalogue.
      {{{"LANGUAGE", "sv:de"}}, "Aufruf:"},
      {{{"LANGUAGE", "xx"}}, "Usage:"},
      // A locale this system may not have generated still names the language.
      {{{"LANG", "de_DE.UTF-8"}}, "Aufruf:"},
      {{{"LC_MESSAGES", "es_ES.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "Uso:"},
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "Utilisation\u00a0:"},
      {{{"LANGUAGE", "zh_CN"}, {"LANG", "de_DE.UTF-8"}}, "用法："},
      // The C locale asks for the untranslated texts.
      {{{"LANGUAGE", "de"}, {"LC_ALL", "C"}}, "Usage:"},
      {{{"LANG", "POSIX"}}, "Usage:"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& [variable, value] : c.environment) name += variable + "=" + value + " ";
    SCOPED_TRACE(name);
    m_language = c.environment;
    const CliRun run = Cli({"--help"}, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(FirstLine(run.out), c.usage);
  }
}

TEST_F(CliTest, GermanUsageResultsAndErrors) {
  m_language = {{"LANGUAGE", "de"}};
  const CliRun usage = Cli({"ls", "/X Disk"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(usage.err.starts_with(
      "Kein solcher Speicher: X Disk (die Speicher heißen \"U Disk\" und \"SD Card\")\n"
      "Aufruf:\n"))
      << usage.err;
  EXPECT_NE(usage.err.find("Rückgabewert: 0 Erfolg;"), std::string::npos);

  const CliRun missing = Cli({"get", "/U Disk/NOPE.TXT", (m_root / "nope.txt").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Keine solche Datei auf der Braillezeile: NOPE.TXT\n");

  const CliRun empty = Cli({"ls", "/U Disk/NOSUCH"});
  EXPECT_EQ(empty.err, "kein Inhalt\n");

  // The listing's kinds stay as scripts read them.
  const CliRun listing = Cli({"ls", "/SD Card"});
  EXPECT_EQ(listing.out, "file\tHELLO.BRL\nfile\tLETTER.TXT\n");

  const fs::path first = m_root / "a.txt";
  fs::create_directory(m_root / "sub");
  const fs::path second = m_root / "sub" / "A.TXT";
  WriteFile(first, "one");
  WriteFile(second, "two");
  const CliRun put = Cli({"put", first.string(), second.string(), "/SD Card"});
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.err, first.string() + ": Datei erfolgreich eingefügt!\n" + second.string() +
                         ": Diese Datei kann nicht eingefügt werden. (die Braillezeile würde sie "
                         "wie " +
                         first.string() + " als A.TXT speichern)\n1 erledigt, 1 fehlgeschlagen.\n");

  const CliRun noDisplay = Cli({"ls", "/"}, false);
  EXPECT_EQ(noDisplay.status, 3);
  EXPECT_EQ(FirstLine(noDisplay.err), "Nicht geöffnet!");
}

TEST_F(CliTest, TheCountsTakeTheLanguagesPluralForms) {
  struct Case {
    const char* language;
    bool clash;  // the second file clashes with the first, and fails
    const char* summary;
  };
  const Case cases[] = {
      {"de", false, "2 erledigt, 0 fehlgeschlagen.\n"},
      {"de", true, "1 erledigt, 1 fehlgeschlagen.\n"},
      // French counts 0 and 1 alike.
      {"fr", false, "2 réussis, 0 en échec.\n"},
      {"fr", true, "1 réussi, 1 en échec.\n"},
      {"es", false, "2 hechos, 0 fallidos.\n"},
      {"es", true, "1 hecho, 1 fallido.\n"},
      {"zh_CN", true, "1 个完成，1 个失败。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.clash ? " clash" : ""));
    m_language = {{"LANGUAGE", c.language}};
    fs::remove_all(m_root / "files");
    fs::create_directories(m_root / "files" / "sub");
    const fs::path first = m_root / "files" / "a.txt";
    const fs::path second = m_root / "files" / (c.clash ? "sub/A.TXT" : "b.txt");
    WriteFile(first, "one");
    WriteFile(second, "two");
    const CliRun run = Cli({"put", first.string(), second.string(), "/SD Card"});
    EXPECT_TRUE(run.err.ends_with(c.summary)) << run.err;
  }
}

TEST_F(CliTest, EveryMessageComesFromTheCatalogue) {
  m_language = {{"LANGUAGE", "en@pseudo"}};
  const fs::path good = m_root / "a.txt";
  const fs::path longName = m_root / "longer-than-eight.txt";
  WriteFile(good, "one");
  WriteFile(longName, "two");
  fs::create_directory(m_root / "blocked");
  WriteFile(m_root / "blocked" / "BOOKS", "a file where a folder goes");
  WriteFile(m_root / "blocked" / "NOTES.TXT", "a file -i would ask about");
  struct Case {
    std::vector<std::string> args;
    bool simulate;
  };
  const Case cases[] = {
      {{"--help"}, false},
      {{"ls", "/X Disk"}, true},
      {{"frobnicate"}, true},
      {{"ls", "/"}, false},
      {{"ls", "/U Disk/NOSUCH"}, true},
      {{"get", "/U Disk/NOPE.TXT", (m_root / "x").string()}, true},
      {{"get", "/U Disk/NOTES.TXT", (m_root / "no/such/folder").string()}, true},
      {{"get", "/U Disk/NOTES.TXT", (m_root / "notes.txt").string()}, true},
      {{"put", good.string(), longName.string(), (m_root / "gone.txt").string(), "/SD Card"}, true},
      // No terminal for -i's question: as -n, said once.
      {{"get", "-r", "-i", "/U Disk", (m_root / "blocked").string()}, true},
      {{"--simulate", "/no/such/folder", "ls", "/"}, false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& arg : c.args) name += arg + " ";
    SCOPED_TRACE(name);
    const CliRun run = Cli(c.args, c.simulate);
    EXPECT_FALSE(run.err.empty() && run.out.empty());
    const std::string outside =
        cli_test::OutsideBrackets(run.err + (c.args[0] == "--help" ? run.out : ""));
    // Outside the brackets only the name that starts a file's line, "PATH: ".
    std::size_t start = 0;
    for (std::size_t end; (end = outside.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = outside.substr(start, end - start);
      EXPECT_TRUE(line.empty() || line.ends_with(": ")) << line << "\nin\n" << run.err;
    }
    EXPECT_EQ(outside.substr(start), "");
  }
  // The progress lines on a terminal.
  const CliRun terminal = CliOnTerminal({"put", good.string(), "/SD Card"});
  EXPECT_NE(terminal.err.find("[Pá"), std::string::npos) << terminal.err;
  const std::string outside = cli_test::OutsideBrackets(terminal.err);
  EXPECT_EQ(outside.find_first_not_of('\n'), std::string::npos) << terminal.err;
}

}  // namespace
