// SPDX-License-Identifier: GPL-3.0-or-later
// The real dotlink-cli stopped (SIGSTOP) in the middle of a file and let go
// again (SIGCONT) 250 ms later, in real time over the emulated bridge: what
// a busy machine or Ctrl+Z does to it. The display ends a request after
// 20 ms of silence and the system drops input reports nobody reads for
// 64 ms, so the stop cuts the try under way; the program must notice, make
// the try again, and report done only a file that is whole on both sides.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_test::CliTest;
using cli_test::Slurp;
using cli_test::WriteFile;
namespace fs = std::filesystem;

class CliHoldUpTest : public CliTest {
 protected:
  // Runs dotlink-cli in real time; `stopAt` after the start it is stopped
  // for `stopFor`. Returns the exit status (-1: ended by a signal).
  int RunStopped(std::vector<std::string> args, std::chrono::milliseconds stopAt,
                 std::chrono::milliseconds stopFor) {
    args.insert(args.begin(), {DOTLINK_CLI, "--simulate", m_display.string()});
    const fs::path out = m_root / "stdout", err = m_root / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
        ::_exit(99);
      ::unsetenv("DOTLINK_VIRTUAL_TIME");
      ::unsetenv("DOTLINK_BRIDGE_IDS");
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(DOTLINK_CLI, argv.data());
      ::_exit(98);
    }
    std::this_thread::sleep_for(stopAt);
    EXPECT_EQ(::kill(pid, SIGSTOP), 0);
    std::this_thread::sleep_for(stopFor);
    EXPECT_EQ(::kill(pid, SIGCONT), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    m_out = Slurp(out);
    m_err = Slurp(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string RandomContent(std::size_t size) {
    std::mt19937 random(20);
    std::string content(size, '\0');
    for (char& c : content) c = static_cast<char>(random());
    return content;
  }

  std::string m_out;
  std::string m_err;
};

// 30,000 bytes take 1.3 s on the line. A put streams its content from about
// 0.85 s after the start (connect, then the paced code); a get's reply
// streams from about 2.4 s (connect, the request, a ready poll, the code of
// the result request).
TEST_F(CliHoldUpTest, StoppedMidFileTheProgramReportsDoneOnlyAWholeFile) {
  const std::string content = RandomContent(30'000);
  const fs::path local = m_root / "BIGFILE.BIN";
  WriteFile(local, content);
  const fs::path onDisplay = m_display / "U Disk" / "BIGFILE.BIN";

  const int put = RunStopped({"put", local.string(), "/U Disk"}, std::chrono::milliseconds(1500),
                             std::chrono::milliseconds(250));
  EXPECT_EQ(put, 0) << m_err;
  EXPECT_NE(m_err.find("Paste file successfully!"), std::string::npos) << m_err;
  const std::string stored = Slurp(onDisplay);
  EXPECT_EQ(stored.size(), content.size());
  EXPECT_TRUE(stored == content) << "the display holds another file than the one reported pasted";

  const fs::path copied = m_root / "COPIED.BIN";
  const int get = RunStopped({"get", "/U Disk/BIGFILE.BIN", copied.string()},
                             std::chrono::milliseconds(3000), std::chrono::milliseconds(250));
  EXPECT_EQ(get, 0) << m_err;
  const std::string fetched = Slurp(copied);
  EXPECT_EQ(fetched.size(), content.size());
  EXPECT_TRUE(fetched == content) << "the local file differs from the display's";
}

}  // namespace
