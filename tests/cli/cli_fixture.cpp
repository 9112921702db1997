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
#include <cstring>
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

// On the terminal of the calling process: a signal typed on it (Ctrl+C,
// Ctrl+Z) would otherwise throw away output not yet read.
void KeepOutputOnSignals() {
  termios settings{};
  ::tcgetattr(STDIN_FILENO, &settings);
  settings.c_lflag |= NOFLSH;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

// What the shell below prints on the terminal when its job stops:
// "[stopped PID]" on a line of its own.
constexpr char kStoppedMark[] = "[stopped ";

// The signals a shell with job control keeps away from itself; its job
// gets them back.
constexpr int kShellSignals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

// In the child forkpty made, which leads the terminal's session: a shell
// with job control running one command in the foreground, in real time.
// The program runs in a process group of its own that holds the terminal.
// When it stops, the shell takes the terminal back, prints the mark and
// waits for a line ("fg"), then gives the terminal back and continues the
// group. The shell ends as the program did.
[[noreturn]] void RunAsShell(std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& language) {
  KeepOutputOnSignals();
  for (const int signal : kShellSignals) ::signal(signal, SIG_IGN);
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    for (const int signal : kShellSignals) ::signal(signal, SIG_DFL);
    ExecCli(args, true, language, {});
  }
  if (job < 0) ::_exit(96);
  ::setpgid(job, job);
  ::tcsetpgrp(STDIN_FILENO, job);
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) != job) ::_exit(95);
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
      ::signal(WTERMSIG(status), SIG_DFL);
      ::kill(::getpid(), WTERMSIG(status));
      ::_exit(94);
    }
    if (!WIFSTOPPED(status)) continue;
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    char mark[64];
    const int length = std::snprintf(mark, sizeof mark, "\n%s%d]\n", kStoppedMark, job);
    if (::write(STDOUT_FILENO, mark, static_cast<std::size_t>(length)) != length) ::_exit(93);
    char typed = 0;
    while (typed != '\n')
      if (::read(STDIN_FILENO, &typed, 1) != 1) ::_exit(92);
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
  }
}

// A process's state as /proc shows it: 'T' stopped, 'S' sleeping...; '?'
// when it cannot be read.
char ProcessState(pid_t pid) {
  const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : '?';
}

}  // namespace

std::string OutsideBrackets(const std::string& text) {
  std::string outside;
  int depth = 0;
  for (const char c : text) {
    if (c == '[') {
      ++depth;
    } else if (c == ']' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      outside += c;
    }
  }
  return outside;
}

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
    // No terminal at all: nothing can be asked, nothing waits for a user.
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr) ||
        !std::freopen("/dev/null", "r", stdin))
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
    KeepOutputOnSignals();
    ExecCli(args, options.realTime, m_language, m_environment);
  }
  CliRun run;
  if (pid < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  bool interrupted = false;
  std::size_t nextKeys = 0;
  std::size_t lookFrom = 0;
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
    while (nextKeys < options.keys.size()) {
      const std::size_t found = run.err.find(options.keys[nextKeys].after, lookFrom);
      if (found == std::string::npos) break;
      lookFrom = found + std::strlen(options.keys[nextKeys].after);
      const std::string& keys = options.keys[nextKeys++].keys;
      EXPECT_EQ(::write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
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
  EXPECT_EQ(nextKeys, options.keys.size()) << "not every key was typed:\n" << run.err;
  return run;
}

JobRun CliTest::CliAsJob(std::vector<std::string> args, const std::vector<Keys>& keys,
                         const std::function<void(const std::string& printed)>& whileStopped) {
  args.insert(args.begin(), {"--simulate", m_display.string()});
  int terminal = -1;
  const pid_t shell = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (shell == 0) RunAsShell(args, m_language);
  JobRun run;
  if (shell < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  std::size_t typed = 0;     // entries of `keys` typed so far
  std::size_t keysFrom = 0;  // where the next entry's text is looked for
  std::size_t marksFrom = 0;
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, kOutputTimeoutMs) <= 0) {
      ADD_FAILURE() << "no output for " << kOutputTimeoutMs << " ms; so far:\n" << run.err;
      ::kill(shell, SIGKILL);  // the program then gets SIGHUP
      break;
    }
    char chunk[4096];
    const ssize_t n = ::read(terminal, chunk, sizeof chunk);
    if (n <= 0) break;  // the program and the shell have ended
    for (ssize_t i = 0; i < n; ++i)
      if (chunk[i] != '\r') run.err.push_back(chunk[i]);
    for (; typed < keys.size(); ++typed) {
      const std::size_t at = run.err.find(keys[typed].after, keysFrom);
      if (at == std::string::npos) break;
      keysFrom = at + std::strlen(keys[typed].after);
      const std::string& bytes = keys[typed].keys;
      EXPECT_EQ(::write(terminal, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The shell prints its mark after all the program wrote before it stopped.
    for (;;) {
      const std::size_t mark = run.err.find(kStoppedMark, marksFrom);
      const std::size_t end = mark == std::string::npos ? mark : run.err.find("]\n", mark);
      if (end == std::string::npos) break;
      marksFrom = end;
      const pid_t job = std::atoi(run.err.c_str() + mark + std::strlen(kStoppedMark));
      EXPECT_EQ(ProcessState(job), 'T') << "the shell saw the program stop; /proc did not";
      ++run.stops;
      whileStopped(run.err.substr(0, mark));
      EXPECT_EQ(::write(terminal, "fg\n", 3), 3);
    }
  }
  int status = 0;
  ::waitpid(shell, &status, 0);
  ::close(terminal);
  run.status = ExitStatusOf(status);
  if (typed < keys.size()) ADD_FAILURE() << "never printed " << keys[typed].after;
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
