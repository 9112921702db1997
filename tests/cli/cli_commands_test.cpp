// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's commands and rules in process, in virtual time: what a
// missing file, a name clash, a hostile or looping display and a local
// folder that is not what it seems do to a copy or a paste.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/display_names.h"
#include "cli/tree_plan.h"
#include "link/command_codes.h"
#include "tests/cli/cli_rig.h"

namespace {

using cli_test::CliRig;
using cli_test::CScriptedDisplay;
using dotlink::ListingRow;
namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

const dotlink::CProgress kQuiet(false);

// Runs `command` with standard error on a pseudo-terminal and returns what
// it printed there.
template <class Command>
std::string OnTerminal(int fd, Command command) {
  int master = -1, slave = -1;
  EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
  const int saved = ::dup(fd);
  ::dup2(slave, fd);
  command();
  std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
  ::dup2(saved, fd);
  ::close(saved);
  ::close(slave);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string shown;
  char chunk[4096];
  for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;) shown.append(chunk, n);
  ::close(master);
  std::erase(shown, '\r');
  return shown;
}

using MissingFileTest = CliRig;

TEST_F(MissingFileTest, AnEmptyReplyForAFileNotListedIsAnErrorAndTheLocalFileStays) {
  WriteFile(m_display / "U Disk" / "EMPTY.TXT", "");
  struct Case {
    const char* device;
    const char* err;
    int status;
    const char* local;  // the local file afterwards
  };
  const Case cases[] = {
      {"/U Disk/NOTES.TX", "No such file on the display: NOTES.TX\n", 1, "mine"},
      {"/U Disk/NOSUCH/A.TXT", "No such file on the display: A.TXT\n", 1, "mine"},
      {"/SD Card/NOTES.TXT", "No such file on the display: NOTES.TXT\n", 1, "mine"},
      // A file that is there and empty is copied as the empty file it is.
      {"/U Disk/EMPTY.TXT", "Copy file successfully!\n", 0, ""},
      {"/U Disk/empty.txt", "Copy file successfully!\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const fs::path keep = m_root / "keep.txt";
    WriteFile(keep, "mine");
    testing::internal::CaptureStderr();
    const int status = dotlink::RunGet(*m_session, c.device, keep.string(), kQuiet);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Slurp(keep), c.local);
  }
  // Each empty reply was checked against its directory's listing.
  EXPECT_EQ(Requests(CMD_LIST_UDISK) + Requests(CMD_LIST_SD), 5);
}

TEST_F(MissingFileTest, WhatCannotBeWrittenIsRefusedBeforeAnythingIsFetched) {
  fs::create_directory(m_root / "folder");
  struct Case {
    fs::path local;
    const char* err;
  };
  const Case cases[] = {
      {m_root / "missing" / "A.TXT", "Create file error! (No such file or directory)\n"},
      {m_root / "folder", "Create file error! (Is a directory)\n"},
      {m_root / "keep.txt" / "A.TXT", "Create file error! (Not a directory)\n"},
  };
  WriteFile(m_root / "keep.txt", "mine");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dotlink::RunGet(*m_session, "/U Disk/NOTES.TXT", c.local.string(), kQuiet), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
  EXPECT_EQ(Requests(CMD_READ_UDISK), 0) << "nothing fetched for nothing";
  EXPECT_EQ(Slurp(m_root / "keep.txt"), "mine");
}

using PutBatchTest = CliRig;

TEST_F(PutBatchTest, TwoFilesForOneDisplayNameTheLaterIsRefused) {
  fs::create_directories(m_root / "a");
  fs::create_directories(m_root / "b");
  WriteFile(m_root / "a" / "MEMO.TXT", "from a");
  WriteFile(m_root / "b" / "MEMO.TXT", "from b");
  WriteFile(m_root / "b" / "memo.txt", "lower b");
  WriteFile(m_root / "b" / "OTHER.TXT", "other");
  struct Case {
    std::vector<std::string> files;  // below m_root
    int status;
    const char* stored;     // MEMO.TXT on the display afterwards
    std::size_t refusedAt;  // the file refused, or files.size()
  };
  const Case cases[] = {
      {{"a/MEMO.TXT", "b/MEMO.TXT"}, 1, "from a", 1},
      {{"b/memo.txt", "a/MEMO.TXT"}, 1, "lower b", 1},
      {{"a/MEMO.TXT", "b/OTHER.TXT", "b/MEMO.TXT"}, 1, "from a", 2},
      {{"b/MEMO.TXT", "b/OTHER.TXT"}, 0, "from b", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front() + " " + c.files.back());
    std::vector<std::string> operands;
    for (const std::string& file : c.files) operands.push_back((m_root / file).string());
    operands.push_back("/SD Card/");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dotlink::RunPut(*m_session, operands, kQuiet), c.status);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Slurp(m_display / "SD Card" / "MEMO.TXT"), c.stored);
    if (c.refusedAt < c.files.size()) {
      EXPECT_NE(err.find(operands[c.refusedAt] +
                         ": Can't paste this file. (the display would store it as MEMO.TXT like " +
                         operands[0] + ")\n"),
                std::string::npos)
          << err;
    }
    fs::remove(m_display / "SD Card" / "MEMO.TXT");
  }
}

TEST(LocalNames, TrailingBlanksAndDotsGoOtherBytesStay) {
  struct Case {
    const char* display;
    const char* local;
  };
  const Case cases[] = {
      {"NOEXT.   ", "NOEXT"},
      {"A.TXT", "A.TXT"},
      {"BOOKS", "BOOKS"},
      {"A B.TXT", "A B.TXT"},
      {"X. . ", "X"},
      {"...", ""},
      {"\x1B[2J.TXT", "\x1B[2J.TXT"},
      {"\xE9T\xE9.TXT", "\xE9T\xE9.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(dotlink::LocalNameFor(c.display), c.local) << c.display;
  EXPECT_TRUE(dotlink::SameDisplayName("memo.txt", "MEMO.TXT"));
  EXPECT_TRUE(dotlink::SameDisplayName("NOEXT.   ", "noext"));
  EXPECT_FALSE(dotlink::SameDisplayName("MEMO.TXT", "MEMO.TX"));
  EXPECT_FALSE(dotlink::SameDisplayName("\xE9.TXT", "\xC9.TXT")) << "ASCII letters only";
}

TEST(TerminalNames, ControlCharactersAreShownAsLsBShowsThem) {
  struct Case {
    std::string name;
    const char* shown;
  };
  const Case cases[] = {
      {"README.TXT", "README.TXT"},
      {"\x1B]0;OWNED\x07.TXT", "\\033]0;OWNED\\a.TXT"},
      {"A\tB\nC\rD\bE\fF\vG", "A\\tB\\nC\\rD\\bE\\fF\\vG"},
      {std::string("N\0L", 3), "N\\000L"},
      {"DEL\x7F", "DEL\\177"},
      {"\xC2\x9B"
       "2J",
       "\\302\\2332J"},  // CSI as UTF-8
      {"A\x9B"
       "2J",
       "A\\2332J"},                                // CSI as one byte
      {"\xC3\xA9T\xC3\xA9", "\xC3\xA9T\xC3\xA9"},  // UTF-8 text stays
      {"\\U Disk\\A.TXT", "\\U Disk\\A.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(dotlink::EscapedForTerminal(c.name), c.shown) << c.shown;
}

// get -r on displays the emulator cannot be: a directory that lists itself,
// a tree too large to list, and names no FAT allows.
class TreePlanTest : public testing::Test {
 protected:
  dotlink::EEnd Plan(const std::string& device, std::vector<dotlink::Job>* jobs) {
    dotlink::CReport report(true);
    testing::internal::CaptureStderr();
    const dotlink::EEnd end =
        dotlink::PlanTreeCopy(m_display, device, "/local", report, kQuiet, jobs);
    m_err = testing::internal::GetCapturedStderr();
    return end;
  }
  std::size_t Count(const std::string& text) const {
    std::size_t count = 0;
    for (std::size_t at = m_err.find(text); at != std::string::npos; at = m_err.find(text, at + 1))
      ++count;
    return count;
  }
  CScriptedDisplay m_display;
  std::string m_err;
};

TEST_F(TreePlanTest, ADirectoryThatListsItselfUnderTwoNamesIsNotEntered) {
  // Every directory below the top lists the same: itself as LOOP and TWIN.
  m_display.listing = [](const std::string& directory) -> std::vector<ListingRow> {
    if (directory == "\\U Disk\\") return {{"directory", "LOOP"}, {"file", "A.TXT"}};
    return {{"directory", ".."}, {"directory", "LOOP"}, {"directory", "TWIN"}, {"file", "B.TXT"}};
  };
  std::vector<dotlink::Job> jobs;
  EXPECT_EQ(Plan("\\U Disk\\", &jobs), dotlink::EEnd::Completed);
  EXPECT_EQ(m_display.listed,
            (std::vector<std::string>{"\\U Disk\\", "\\U Disk\\LOOP\\", "\\U Disk\\LOOP\\LOOP\\",
                                      "\\U Disk\\LOOP\\TWIN\\"}));
  EXPECT_EQ(Count("(a loop), left out\n"), 2u) << m_err;
  EXPECT_NE(m_err.find("\\U Disk\\LOOP\\TWIN\\: lists the same as a directory above it"),
            std::string::npos)
      << m_err;
  std::vector<std::string> copies;
  for (const dotlink::Job& job : jobs)
    if (job.kind == dotlink::Job::EKind::Copy) copies.push_back(job.target);
  EXPECT_EQ(copies, (std::vector<std::string>{"/local/A.TXT", "/local/LOOP/B.TXT"}));
}

TEST_F(TreePlanTest, AWholeTreeCopyListsAtMost4096Directories) {
  // 5000 sub-directories, each with a file: each listing differs.
  m_display.listing = [](const std::string& directory) -> std::vector<ListingRow> {
    std::vector<ListingRow> rows;
    if (directory == "\\SD Card\\") {
      for (int i = 0; i < 5000; ++i) rows.push_back({"directory", "D" + std::to_string(i)});
      return rows;
    }
    return {{"directory", ".."}, {"file", directory.substr(9, directory.size() - 10) + ".TXT"}};
  };
  std::vector<dotlink::Job> jobs;
  EXPECT_EQ(Plan("\\SD Card\\", &jobs), dotlink::EEnd::Completed);
  EXPECT_EQ(m_display.listed.size(), dotlink::kMaxTreeListings);
  EXPECT_EQ(Count("stopped after listing 4096 directories; this and the rest left out\n"), 1u);
  EXPECT_NE(m_err.find("\\SD Card\\D4095\\: stopped after listing"), std::string::npos);
  // What was listed is still copied: one file in each of 4095 directories.
  std::size_t copies = 0;
  for (const dotlink::Job& job : jobs) copies += job.kind == dotlink::Job::EKind::Copy;
  EXPECT_EQ(copies, 4095u);
}

TEST_F(TreePlanTest, NamesThatAreNoPlainComponentAreLeftOutOthersSavedByTheirLocalName) {
  m_display.listing = [](const std::string& directory) -> std::vector<ListingRow> {
    if (directory != "\\U Disk\\") return {{"directory", ".."}};
    return {{"file", "..\\X.TXT"}, {"file", "A/B.TXT"},    {"directory", "..."},
            {"file", "NOEXT.   "}, {"directory", "DIR. "}, {"file", "\x1B]0;T\x07.TXT"}};
  };
  std::vector<dotlink::Job> jobs;
  EXPECT_EQ(Plan("\\U Disk\\", &jobs), dotlink::EEnd::Completed);
  std::vector<std::pair<std::string, std::string>> copies;
  for (const dotlink::Job& job : jobs)
    if (job.kind == dotlink::Job::EKind::Copy) copies.emplace_back(job.source, job.target);
  // The display is asked for the name it listed; the bytes of a name stay.
  EXPECT_EQ(copies, (std::vector<std::pair<std::string, std::string>>{
                        {"\\U Disk\\NOEXT.   ", "/local/NOEXT"},
                        {"\\U Disk\\\x1B]0;T\x07.TXT", "/local/\x1B]0;T\x07.TXT"}}));
  EXPECT_EQ(m_display.listed, (std::vector<std::string>{"\\U Disk\\", "\\U Disk\\DIR.\\"}));
  EXPECT_EQ(Count(": Create file error! (not a usable name)\n"), 3u) << m_err;
}

TEST_F(TreePlanTest, DisplayNamesReachATerminalEscapedAndAFileUnchanged) {
  m_display.listing = [](const std::string&) -> std::vector<ListingRow> {
    return {{"file", "\x1B]0;T\x07.TXT"}};
  };
  m_display.files["\\U Disk\\\x1B]0;T\x07.TXT"] = "content";
  char pattern[] = "/tmp/dotlink-names-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path local = pattern;
  const std::string shown = OnTerminal(STDERR_FILENO, [&] {
    EXPECT_EQ(dotlink::RunGetTree(m_display, "/U Disk", local.string(), kQuiet), 0);
  });
  EXPECT_EQ(shown, "\\U Disk\\\\033]0;T\\a.TXT: Copy file successfully!\n1 done, 0 failed.\n");
  EXPECT_EQ(Slurp(local / "\x1B]0;T\x07.TXT"), "content");
  // Not on a terminal, the bytes are written as they are.
  testing::internal::CaptureStderr();
  EXPECT_EQ(dotlink::RunGetTree(m_display, "/U Disk", local.string(), kQuiet), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\\U Disk\\\x1B]0;T\x07.TXT: Copy file successfully!\n1 done, 0 failed.\n");
  const std::string listed =
      OnTerminal(STDOUT_FILENO, [&] { EXPECT_EQ(dotlink::RunList(m_display, "/U Disk"), 0); });
  EXPECT_EQ(listed, "file\t\\033]0;T\\a.TXT\n");
  fs::remove_all(local);
}

using LocalFolderTest = CliRig;

TEST_F(LocalFolderTest, GetRNeverFollowsALinkItDidNotMakeInsideLocalDir) {
  const fs::path outside = m_root / "outside";
  fs::create_directory(outside);
  struct Case {
    const char* what;
    std::function<void(const fs::path& books)> plant;
    const char* reason;
  };
  const Case cases[] = {
      {"a link to a folder",
       [&](const fs::path& books) { fs::create_directory_symlink(outside, books); },
       "A symbolic link, not followed"},
      {"a dangling link",
       [&](const fs::path& books) { fs::create_symlink(outside / "gone", books); },
       "A symbolic link, not followed"},
      {"a file", [](const fs::path& books) { WriteFile(books, "in the way"); }, "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path local = m_root / "copy";
    fs::create_directory(local);
    c.plant(local / "BOOKS");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dotlink::RunGetTree(*m_session, "/U Disk", local.string(), kQuiet), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find((local / "BOOKS").string() + ": Create folder error! (" + c.reason + ")\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("\\U Disk\\BOOKS\\STORY.BRL: Create file error! (its folder was not made)"),
              std::string::npos)
        << err;
    // The folder counts as failed too.
    EXPECT_TRUE(err.ends_with("2 done, 3 failed.\n")) << err;
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(Slurp(local / "NOTES.TXT"), Slurp(m_display / "U Disk" / "NOTES.TXT"));
    fs::remove_all(local);
  }
  // LOCAL-DIR itself is the user's to name, through a link if they like.
  fs::create_directory_symlink(outside, m_root / "named");
  testing::internal::CaptureStderr();
  EXPECT_EQ(dotlink::RunGetTree(*m_session, "/U Disk", (m_root / "named").string(), kQuiet), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Slurp(outside / "BOOKS" / "STORY.BRL"),
            Slurp(m_display / "U Disk" / "BOOKS" / "STORY.BRL"));
}

}  // namespace
