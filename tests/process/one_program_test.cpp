// SPDX-License-Identifier: GPL-3.0-or-later
// Real processes on one emulated display (--simulate DIR, real time): one
// Dotlink program per display, whatever the other one is doing, and a
// window that a stop signal closes with its exit status. The lock is
// watched in /proc/locks, so no test ever takes it itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kInUse = "The display is in use by another Dotlink program.";
// About three seconds of a reply at 230400 baud: long enough to meet.
constexpr std::size_t kBigSize = 70'000;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 0x9E3779B9u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

struct Child {
  pid_t pid = -1;
  fs::path err;
};

void AppendOption(const char* variable, const char* separator, const std::string& option) {
  const char* before = std::getenv(variable);
  const std::string value =
      before != nullptr && *before != '\0' ? before + std::string(separator) + option : option;
  ::setenv(variable, value.c_str(), 1);
}

int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
}

class OneProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dotlink-process-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_display = m_root / "display";
    fs::copy(DOTLINK_SAMPLE, m_display, fs::copy_options::recursive);
    m_big = Pattern(kBigSize);
    std::ofstream(m_display / "U Disk" / "BIG.TXT", std::ios::binary) << m_big;
  }
  void TearDown() override {
    for (const Child& child : m_children) {
      ::kill(child.pid, SIGKILL);
      ::waitpid(child.pid, nullptr, 0);
    }
    fs::remove_all(m_root);
  }

  // Starts `program` with `args` after "--simulate DIR"; standard error goes
  // to a file of its own.
  Child Start(const char* program, std::vector<std::string> args, bool virtualTime = false) {
    args.insert(args.begin(), {"--simulate", m_display.string()});
    Child child;
    child.err = m_root / ("stderr." + std::to_string(m_children.size() + m_finished++));
    child.pid = ::fork();
    if (child.pid == 0) {
      if (!std::freopen(child.err.c_str(), "w", stderr) ||
          !std::freopen((child.err.string() + ".out").c_str(), "w", stdout))
        ::_exit(99);
      if (virtualTime)
        ::setenv("DOTLINK_VIRTUAL_TIME", "1", 1);
      else
        ::unsetenv("DOTLINK_VIRTUAL_TIME");
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::unsetenv("DOTLINK_BRIDGE_IDS");
      if (std::string(program) == DOTLINK_EXE) {
        // The exit status is what is checked: in sanitizer builds, what
        // Debian's Qt keeps at exit or does on its own threads must not
        // change it (the dialog tests check Dotlink's own code for that).
        AppendOption("ASAN_OPTIONS", ":", "detect_leaks=0");
        AppendOption("TSAN_OPTIONS", " ", "suppressions=" DOTLINK_TSAN_SUPP);
      }
      std::vector<char*> argv{const_cast<char*>(program)};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(program, argv.data());
      ::_exit(98);
    }
    m_children.push_back(child);
    return child;
  }
  // Waits for a started child; its exit status (1000 + n when signal n
  // ended it).
  int Wait(const Child& child) {
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    std::erase_if(m_children, [&](const Child& c) { return c.pid == child.pid; });
    return ExitStatusOf(status);
  }
  // Runs a command line to its end in virtual time; its status and
  // standard error.
  std::pair<int, std::string> RunCli(std::vector<std::string> args) {
    const Child child = Start(DOTLINK_CLI, std::move(args), true);
    const int status = Wait(child);
    return {status, Slurp(child.err)};
  }

  // True once `pid` holds an flock on the display's folder (real time,
  // patience in seconds).
  bool HoldsTheDisplay(pid_t pid, int patience = 20) {
    struct stat folder {};
    if (::stat(m_display.c_str(), &folder) != 0) return false;
    char inode[64];
    std::snprintf(inode, sizeof inode, ":%lu ", static_cast<unsigned long>(folder.st_ino));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(patience);
    while (std::chrono::steady_clock::now() < giveUp) {
      std::ifstream locks("/proc/locks");
      for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, holder, device;
        fields >> number >> kind >> mode >> access >> holder >> device;
        if (kind == "FLOCK" && holder == std::to_string(pid) &&
            (device + " ").find(inode) != std::string::npos)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool StderrSays(const Child& child, const char* words, int patience = 20) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(patience);
    while (std::chrono::steady_clock::now() < giveUp) {
      if (Slurp(child.err).find(words) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  fs::path m_root;
  fs::path m_display;
  std::string m_big;
  std::vector<Child> m_children;
  int m_finished = 0;
};

// The fault this guards against: a second program purged the bridge and
// probed inside the first one's reply, and the first saved a cut file as a
// success.
TEST_F(OneProgramTest, ASecondProgramLeavesACopyUnderWayAlone) {
  const fs::path saved = m_root / "BIG.TXT";
  const Child copy = Start(DOTLINK_CLI, {"get", "/U Disk/BIG.TXT", saved.string()});
  ASSERT_TRUE(HoldsTheDisplay(copy.pid)) << Slurp(copy.err);

  for (const char* command : {"ls", "put"}) {
    SCOPED_TRACE(command);
    const auto [status, err] =
        std::string(command) == "ls"
            ? RunCli({"ls", "/"})
            : RunCli({"put", (m_display / "SD Card" / "HELLO.BRL").string(), "/U Disk/"});
    EXPECT_EQ(status, 3);
    EXPECT_NE(err.find(kInUse), std::string::npos) << err;
    EXPECT_EQ(err.find("no display answered"), std::string::npos) << err;
  }

  EXPECT_EQ(Wait(copy), 0) << Slurp(copy.err);
  EXPECT_TRUE(Slurp(saved) == m_big) << "the copy was cut or mixed";
  EXPECT_FALSE(fs::exists(m_display / "U Disk" / "HELLO.BRL"));
  // Once the first has ended the display is free again.
  EXPECT_EQ(RunCli({"ls", "/"}).first, 0);
}

// The system drops the lock of a program that dies, however it dies.
TEST_F(OneProgramTest, AProgramThatDiesLetsTheDisplayGo) {
  const Child copy = Start(DOTLINK_CLI, {"get", "/U Disk/BIG.TXT", (m_root / "X.TXT").string()});
  ASSERT_TRUE(HoldsTheDisplay(copy.pid));
  ::kill(copy.pid, SIGKILL);
  EXPECT_EQ(Wait(copy), 1000 + SIGKILL);
  const auto [status, err] = RunCli({"ls", "/"});
  EXPECT_EQ(status, 0) << err;
}

// The window holds the display while it is connected and says in --verbose
// when another program has it; each stop signal closes it with 128 + the
// signal's number and lets the display go.
TEST_F(OneProgramTest, TheWindowTakesPartAndClosesOnStopSignals) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    const Child window = Start(DOTLINK_EXE, {"--verbose"});
    ASSERT_TRUE(StderrSays(window, "connect: a display answered")) << Slurp(window.err);
    ASSERT_TRUE(HoldsTheDisplay(window.pid));
    const auto [status, err] = RunCli({"ls", "/"});
    EXPECT_EQ(status, 3);
    EXPECT_NE(err.find(kInUse), std::string::npos) << err;

    ASSERT_EQ(::kill(window.pid, signalNumber), 0);
    EXPECT_EQ(Wait(window), 128 + signalNumber) << Slurp(window.err);
    EXPECT_EQ(RunCli({"ls", "/"}).first, 0);
  }

  // A window that finds the display taken says why in --verbose.
  const Child copy = Start(DOTLINK_CLI, {"get", "/U Disk/BIG.TXT", (m_root / "Y.TXT").string()});
  ASSERT_TRUE(HoldsTheDisplay(copy.pid));
  const Child window = Start(DOTLINK_EXE, {"--verbose"});
  EXPECT_TRUE(StderrSays(window, kInUse)) << Slurp(window.err);
  ::kill(window.pid, SIGTERM);
  EXPECT_EQ(Wait(window), 128 + SIGTERM);
  EXPECT_EQ(Wait(copy), 0);
  EXPECT_TRUE(Slurp(m_root / "Y.TXT") == m_big);
}

}  // namespace
