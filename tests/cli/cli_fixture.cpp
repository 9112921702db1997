// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/cli_fixture.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace cli_test {

namespace {

// Longest wait for the program's next output before the run counts as hung.
constexpr int kOutputTimeoutMs = 120'000;

int ExitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

using Variables = std::vector<std::pair<std::string, std::string>>;

// In the child: the environment of a run, then the program. The language
// is English unless `language` names variables to set; `others` are set too.
[[noreturn]] void ExecCli(std::vector<std::string>& args, bool realTime, const Variables& language,
                          const Variables& others) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
  for (const auto& [name, value] : language) ::setenv(name.c_str(), value.c_str(), 1);
  for (const auto& [name, value] : others) ::setenv(name.c_str(), value.c_str(), 1);
  if (realTime)
    ::unsetenv("DOTLINK_VIRTUAL_TIME");
  else
    ::setenv("DOTLINK_VIRTUAL_TIME", "1", 1);
  ::unsetenv("DOTLINK_BRIDGE_IDS");
  std::vector<char*> argv{const_cast<char*>(DOTLINK_CLI)};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(DOTLINK_CLI, argv.data());
  ::_exit(98);
}

}  // namespace

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::pair<std::string, std::string>> TreeOf(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    tree.emplace_back(relative, entry.is_directory() ? "<dir>" : Slurp(entry.path()));
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

void CliTest::SetUp() {
  char pattern[] = "/tmp/dotlink-cli-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  m_root = pattern;
  m_display = m_root / "display";
  fs::copy(DOTLINK_SAMPLE, m_display, fs::copy_options::recursive);
}

void CliTest::TearDown() { fs::remove_all(m_root); }

CliRun CliTest::Cli(std::vector<std::string> args, bool simulate) {
  if (simulate) args.insert(args.begin(), {"--simulate", m_display.string()});
  const fs::path out = m_root / "stdout", err = m_root / "stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
      ::_exit(99);
    if (m_bAsNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(97);
    ExecCli(args, false, m_language, m_environment);
  }
  CliRun run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = ExitStatusOf(status);
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

CliRun CliTest::CliOnTerminal(std::vector<std::string> args, const TerminalOptions& options) {
  args.insert(args.begin(), {"--simulate", m_display.string()});
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // Ctrl+C would otherwise throw away output not yet read.
    termios settings{};
    ::tcgetattr(STDIN_FILENO, &settings);
    settings.c_lflag |= NOFLSH;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    ExecCli(args, options.realTime, m_language, m_environment);
  }
  CliRun run;
  if (pid < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  bool interrupted = false;
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, kOutputTimeoutMs) <= 0) {
      ADD_FAILURE() << "no output for " << kOutputTimeoutMs << " ms; so far:\n" << run.err;
      ::kill(pid, SIGKILL);
      break;
    }
    char chunk[4096];
    const ssize_t n = ::read(terminal, chunk, sizeof chunk);
    if (n <= 0) break;  // the program has ended and closed the terminal
    for (ssize_t i = 0; i < n; ++i)
      if (chunk[i] != '\r') run.err.push_back(chunk[i]);
    if (options.interruptAfter != nullptr && !interrupted &&
        run.err.find(options.interruptAfter) != std::string::npos) {
      if (options.signal != 0) {
        EXPECT_EQ(::kill(pid, options.signal), 0);
      } else {
        // Typed on the terminal, so the line discipline raises SIGINT as it
        // does for a user.
        const char ctrlC = '\x03';
        EXPECT_EQ(::write(terminal, &ctrlC, 1), 1);
      }
      interrupted = true;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(terminal);
  run.status = ExitStatusOf(status);
  if (options.interruptAfter != nullptr) {
    EXPECT_TRUE(interrupted) << "never printed " << options.interruptAfter;
  }
  return run;
}

std::vector<std::pair<std::string, std::string>> CliTest::DisplayFiles() const {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(m_display))
    if (entry.is_regular_file())
      files.emplace_back(fs::relative(entry.path(), m_display).string(), Slurp(entry.path()));
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace cli_test
