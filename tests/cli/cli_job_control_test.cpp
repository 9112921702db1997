// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+Z typed on the terminal while files move, in real time, with the
// program run as a shell with job control runs it: the program stops only
// once the request under way has ended, and after fg goes on with the next
// file. Every time it stops and at the end, the files on the display and
// on the PC are exactly those it reported done, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_test::CliTest;
using cli_test::JobRun;
using cli_test::Keys;
using cli_test::Slurp;
using cli_test::TreeOf;
using cli_test::WriteFile;
namespace fs = std::filesystem;

constexpr char kCtrlZ[] = "\x1a";
constexpr char kCtrlC[] = "\x03";
constexpr char kSuspendNotice[] = "Suspending once the current request has ended.\n";

// One stop of the program: how many files it has reported done by then,
// and a line it must not have printed yet (null: none to check).
struct Stop {
  std::size_t done;
  const char* notYet;
};

struct Case {
  const char* name;
  std::vector<std::string> args;  // after --simulate; "LOCAL" stands for the local folder
  std::vector<Keys> keys;
  std::vector<Stop> stops;
  int status;
  std::size_t done;     // files reported done at the end
  const char* summary;  // the last lines it prints
};

// A file the command moves: the line that reports it done, where it lands
// and what it must hold there.
struct Item {
  std::string doneLine;
  std::string target;  // relative to the display folder (put) or the local folder (get)
  fs::path source;
};

class CliJobControlTest : public CliTest {
 protected:
  // Runs `c` and checks it at each stop and at the end. `targets` gives
  // the files on the receiving side: the display's or the local folder's.
  void Run(const Case& c, const std::vector<Item>& items,
           const std::function<std::vector<std::pair<std::string, std::string>>()>& targets,
           const std::vector<std::pair<std::string, std::string>>& targetsBefore);
};

void CliJobControlTest::Run(
    const Case& c, const std::vector<Item>& items,
    const std::function<std::vector<std::pair<std::string, std::string>>()>& targets,
    const std::vector<std::pair<std::string, std::string>>& targetsBefore) {
  // What the program reported done in `printed` is on the receiving side
  // whole, and nothing else new is there.
  const auto check = [&](const std::string& printed, std::size_t done) {
    auto expected = targetsBefore;
    std::size_t reported = 0;
    for (const Item& item : items) {
      if (printed.find(item.doneLine) == std::string::npos) continue;
      ++reported;
      expected.emplace_back(item.target, Slurp(item.source));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reported, done) << printed;
    EXPECT_EQ(targets(), expected) << printed;
  };
  std::size_t stop = 0;
  const JobRun run = CliAsJob(c.args, c.keys, [&](const std::string& printed) {
    SCOPED_TRACE("stop " + std::to_string(stop + 1));
    ASSERT_LT(stop, c.stops.size()) << printed;
    check(printed, c.stops[stop].done);
    if (c.stops[stop].notYet != nullptr) {
      EXPECT_EQ(printed.find(c.stops[stop].notYet), std::string::npos) << printed;
    }
    ++stop;
  });
  EXPECT_EQ(run.stops, static_cast<int>(c.stops.size())) << run.err;
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
  check(run.err, c.done);
}

// The files below `root`, without the folders.
std::vector<std::pair<std::string, std::string>> FilesIn(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& entry : TreeOf(root))
    if (entry.second != "<dir>") files.push_back(std::move(entry));
  return files;
}

// Ctrl+Z stops the program between two files; after fg it goes on. A
// second Ctrl+Z in the same file stops it once; one after fg stops it
// again (its handler is back). Ctrl+C after Ctrl+Z ends it instead.
TEST_F(CliJobControlTest, CtrlZDuringAPutBatchStopsBetweenFiles) {
  const Case cases[] = {
      {"Ctrl+Z in the first file, again in the second",
       {},
       {{"Pasting 1 of 3", kCtrlZ}, {"Pasting 2 of 3", kCtrlZ}},
       {{1, "Pasting 2 of 3"}, {2, "Pasting 3 of 3"}},
       0,
       3,
       ": Paste file successfully!\n3 done, 0 failed.\n"},
      {"Ctrl+Z twice in one file",
       {},
       {{"Pasting 1 of 3", kCtrlZ}, {kSuspendNotice, kCtrlZ}},
       {{1, "Pasting 2 of 3"}},
       0,
       3,
       ": Paste file successfully!\n3 done, 0 failed.\n"},
      {"Ctrl+C after Ctrl+Z in one file",
       {},
       {{"Pasting 1 of 3", kCtrlZ}, {kSuspendNotice, kCtrlC}},
       {},
       130,
       1,
       "P1.BIN: Paste file successfully!\nInterrupted.\n1 done, 0 failed, 2 not done.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const fs::path local = m_root / "local";
    fs::create_directory(local);
    std::mt19937 random(7);
    std::vector<std::string> args{"put"};
    std::vector<Item> items;
    for (const char* name : {"P1.BIN", "P2.BIN", "P3.BIN"}) {
      std::string content(3000, '\0');
      for (char& byte : content) byte = static_cast<char>(random());
      WriteFile(local / name, content);
      args.push_back((local / name).string());
      items.push_back({(local / name).string() + ": Paste file successfully!\n",
                       std::string("SD Card/") + name, local / name});
    }
    args.push_back("/SD Card");
    const auto localBefore = TreeOf(local);
    Case run = c;
    run.args = args;
    Run(
        run, items, [&] { return DisplayFiles(); }, DisplayFiles());
    EXPECT_EQ(TreeOf(local), localBefore);
  }
}

// The same for copies: a copied file is written whole before the program
// stops; a Ctrl+Z while the tree is listed stops it before the next
// listing; one during a single get stops it after its result, and fg lets
// it exit as it would have.
TEST_F(CliJobControlTest, CtrlZDuringAGetStopsBetweenRequests) {
  const std::vector<std::string> tree{"get", "-r", "/U Disk", "LOCAL"};
  const Case cases[] = {
      {"get -r, Ctrl+Z in the first file",
       tree,
       {{"Copying 1 of 4", kCtrlZ}},
       {{1, "Copying 2 of 4"}},
       0,
       4,
       ": Copy file successfully!\n4 done, 0 failed.\n"},
      {"get -r, Ctrl+Z in the first listing",
       tree,
       {{"Listing \\U Disk\\\n", kCtrlZ}},
       {{0, "Listing \\U Disk\\BOOKS\\"}},
       0,
       4,
       ": Copy file successfully!\n4 done, 0 failed.\n"},
      {"get, Ctrl+Z in its one file",
       {"get", "/U Disk/README.TXT", "LOCAL/README.TXT"},
       {{"Copying \\U Disk\\README.TXT", kCtrlZ}},
       {{1, nullptr}},
       0,
       1,
       "Copy file successfully!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const fs::path local = m_root / "copy";
    fs::create_directory(local);
    Case run = c;
    for (std::string& arg : run.args)
      if (arg.starts_with("LOCAL")) arg.replace(0, 5, local.string());
    const fs::path storage = m_display / "U Disk";
    std::vector<Item> items;
    if (c.args[1] == "-r") {
      for (const char* name :
           {"NOTES.TXT", "README.TXT", "BOOKS/CHAPTER1.TXT", "BOOKS/STORY.BRL"}) {
        std::string device = std::string("\\U Disk\\") + name;
        std::replace(device.begin(), device.end(), '/', '\\');
        items.push_back({device + ": Copy file successfully!\n", name, storage / name});
      }
    } else {
      // One file: its result line names no file.
      items.push_back({"Copy file successfully!\n", "README.TXT", storage / "README.TXT"});
    }
    Run(run, items, [&] { return FilesIn(local); }, {});
  }
}

}  // namespace
