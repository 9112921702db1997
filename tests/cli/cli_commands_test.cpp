// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's commands in process: how names from the display reach
// a terminal, a pipe and the local disk. (The rules of copies and pastes
// are the batch's, tested with it in tests/worker/transfer_batch_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/display_names.h"
#include "link/device_path.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/cli_rig.h"

namespace {

using cli_test::CScriptedDisplay;
using cli_test::Slurp;
using dotlink::ListingRow;
namespace fs = std::filesystem;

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

// A display name with control characters, on a display no FAT can be.
TEST(TerminalNames, DisplayNamesReachATerminalEscapedAndAFileUnchanged) {
  CScriptedDisplay m_display;
  m_display.listing = [](const std::string&) -> std::vector<ListingRow> {
    return {{"file", "\x1B]0;T\x07.TXT"}};
  };
  m_display.files["\\U Disk\\\x1B]0;T\x07.TXT"] = "content";
  char pattern[] = "/tmp/dotlink-names-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path local = pattern;
  const std::string shown = OnTerminal(STDERR_FILENO, [&] {
    EXPECT_EQ(dotlink::RunGetTree(m_display, "/U Disk", local.string(), dotlink::EReplace::Always,
                                  kQuiet),
              0);
  });
  EXPECT_EQ(shown, "\\U Disk\\\\033]0;T\\a.TXT: Copy file successfully!\n1 done, 0 failed.\n");
  EXPECT_EQ(Slurp(local / "\x1B]0;T\x07.TXT"), "content");
  // Not on a terminal, the bytes are written as they are.
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      dotlink::RunGetTree(m_display, "/U Disk", local.string(), dotlink::EReplace::Always, kQuiet),
      0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\\U Disk\\\x1B]0;T\x07.TXT: Copy file successfully!\n1 done, 0 failed.\n");
  const std::string listed =
      OnTerminal(STDOUT_FILENO, [&] { EXPECT_EQ(dotlink::RunList(m_display, "/U Disk"), 0); });
  EXPECT_EQ(listed, "file\t\\033]0;T\\a.TXT\n");
  fs::remove_all(local);
}

}  // namespace
