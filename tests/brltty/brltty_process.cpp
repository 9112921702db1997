// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/brltty/brltty_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "worker/brlapi_server.h"

namespace brltty_test {

namespace {

// BrlAPI's host "127.0.0.1:N" means TCP port 4101 + N (BRLAPI_SOCKETPORTNUM).
constexpr int kBrlapiFirstPort = 4101;

// A loopback TCP port nobody listens on now, from the kernel's ephemeral
// range: two BRLTTYs started at the same time (the sanitizer builds' tests
// run beside each other) get different ones.
int FreeLoopbackPort() {
  // Binding to port 0 on the loopback address lets the kernel pick a free port, and getsockname
  // reads which one it chose. The probe is closed straight away so BRLTTY can bind that port; any
  // failure gives -1.
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(probe);
  return port;
}

// BrlAPI's host for `port`.
std::string BrlapiHost(int port) { return "127.0.0.1:" + std::to_string(port - kBrlapiFirstPort); }

// The pid counts as gone only once waitpid has reaped it.
bool WaitForExit(pid_t pid, dotlink::TimeNs limit) {
  int status = 0;
  return AwaitCondition([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
}

}  // namespace

std::string BrlttyProgram() {
  // DOTLINK_BRLTTY is fixed at build time; a path that is empty or not executable gives "", which
  // the tests read as BRLTTY not installed.
  const std::string program = DOTLINK_BRLTTY;
  return !program.empty() && ::access(program.c_str(), X_OK) == 0 ? program : "";
}

std::string UnusedBrlapiHost() { return BrlapiHost(FreeLoopbackPort()); }

// The condition is checked before the clock, so one that already holds returns true even with a
// zero limit; between checks it sleeps 10 ms.
bool AwaitCondition(const std::function<bool()>& condition, dotlink::TimeNs limit) {
  const dotlink::TimeNs deadline = dotlink::Clock().Now() + limit;
  while (!condition()) {
    if (dotlink::Clock().Now() >= deadline) return false;
    dotlink::Clock().SleepFor(dotlink::Ms(10));
  }
  return true;
}

// SIGTERM lets BRLTTY end on its own first; after 5 s without an exit, Kill ends it. Errors while
// removing the folder are ignored.
CBrltty::~CBrltty() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    if (!WaitForExit(m_pid, dotlink::Ms(5'000))) Kill();
  }
  if (m_master >= 0) ::close(m_master);
  std::error_code error;
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder, error);
}

// The steps run in order: folder, pseudo-terminal, port, then the child. A failed step returns
// false with `problem` set, and the destructor clears whatever was made before it.
bool CBrltty::Start(const std::string& apiAuth, const std::string& clientAuth,
                    std::string* problem) {
  char pattern[] = "/tmp/dotlink-brltty-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    *problem = "no temporary folder";
    return false;
  }
  m_folder = pattern;

  // O_NOCTTY keeps the terminal from becoming the test's controlling terminal; the nonblocking
  // master lets Drain stop once nothing is left to read.
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::array<char, 64> terminal{};
  if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
      ::ptsname_r(m_master, terminal.data(), terminal.size()) != 0 ||
      ::fcntl(m_master, F_SETFL, O_NONBLOCK) != 0) {
    *problem = "no pseudo-terminal";
    return false;
  }
  // This is the slave's path, handed to BRLTTY as its device and compared with its /proc fd links.
  m_strTerminal = terminal.data();

  const int port = FreeLoopbackPort();
  if (port < kBrlapiFirstPort) {
    *problem = "no free loopback port";
    return false;
  }
  m_strHost = BrlapiHost(port);

  // Everything the child needs is made before the fork. -q leaves out the
  // start message: while BRLTTY shows one its BrlAPI refuses to suspend.
  const std::string program = BrlttyProgram();
  const std::string log = (m_folder / "brltty.log").string();
  std::vector<std::string> arguments = {program, "-n",
                                        "-e",    "-q",
                                        "-b",    "tt",
                                        "-d",    "serial:" + m_strTerminal,
                                        "-A",    "auth=" + apiAuth + ",host=" + m_strHost,
                                        "-f",    "/dev/null",
                                        "-x",    "no",
                                        "-s",    "no",
                                        "-o",    "alert-tunes=no",
                                        "-U",    m_folder.string(),
                                        "-W",    m_folder.string()};
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, so they are built before the fork and must stay
  // alive until execv.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // The parent's pid is read before the fork, so the child can tell that the test died before
  // PR_SET_PDEATHSIG took effect.
  const pid_t parent = ::getpid();
  m_pid = ::fork();
  if (m_pid == 0) {
    // BRLTTY ends with the test, even when the test is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Exit code 97 means the parent was already gone, 98 that the redirection failed, and 99 that
    // execv failed.
    if (::getppid() != parent) ::_exit(97);
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(output, 2) < 0) {
      ::_exit(98);
    }
    ::execv(argv[0], argv.data());
    ::_exit(99);
  }
  if (m_pid < 0) {
    *problem = "cannot start " + program;
    return false;
  }

  // Ready: a client reads the TTY driver online, and BRLTTY has the
  // terminal open.
  dotlink::CBrlapiServer server(m_strHost, clientAuth);
  std::string lastError = "no answer";
  // Each poll drains the terminal first, so BRLTTY is never stuck on a write. If BRLTTY has ended,
  // the poll returns true to stop waiting, and m_pid is set to -1 so the check after the loop
  // reports the failure.
  const bool ready = AwaitCondition([&] {
    Drain();
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      lastError = "BRLTTY ended";
      return true;
    }
    dotlink::BrailleServerError error;
    const std::unique_ptr<dotlink::IBrailleConnection> connection = server.Connect(&error);
    dotlink::BrailleServerDevice device;
    if (connection == nullptr || !connection->ReadDevice(&device, &error)) {
      lastError = error.message;
      return false;
    }
    // lastError keeps the latest state seen, so a timeout can say how far BRLTTY got.
    lastError = "driver " + device.driverName + (device.online ? " online" : " offline");
    return device.driverName == "TTY" && device.online && HoldsTerminal();
  });
  if (!ready || m_pid < 0) {
    *problem = "BRLTTY did not get ready (" + lastError + "); its log:\n" + Log();
    return false;
  }
  return true;
}

// When the process has gone, its fd folder cannot be read, the iterator yields no entries, and the
// answer is false.
bool CBrltty::HoldsTerminal() {
  if (m_pid <= 0) return false;
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(m_pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError) == m_strTerminal) return true;
  }
  return false;
}

bool CBrltty::AwaitTerminal(bool held) {
  return AwaitCondition([&] {
    Drain();
    return HoldsTerminal() == held;
  });
}

void CBrltty::Kill() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  // With m_pid set to -1, the destructor, HoldsTerminal and a second Kill all leave the process
  // alone.
  m_pid = -1;
}

void CBrltty::CloseTerminal() {
  if (m_master >= 0) ::close(m_master);
  // After this, Drain does nothing and the destructor does not close the descriptor again.
  m_master = -1;
}

void CBrltty::Drain() {
  if (m_master < 0) return;
  std::array<char, 4096> discard;
  // The loop reads until read returns 0 or fails, which on the nonblocking master means nothing is
  // waiting.
  while (::read(m_master, discard.data(), discard.size()) > 0) {
  }
}

std::string CBrltty::Log() const {
  std::ifstream file(m_folder / "brltty.log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The earlier value is saved only if the variable was set, so the destructor either restores it or
// removes the variable.
CScopedEnvironment::CScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
  if (const char* old = std::getenv(name)) m_old = old;
  ::setenv(name, value.c_str(), 1);
}

CScopedEnvironment::~CScopedEnvironment() {
  if (m_old)
    ::setenv(m_name, m_old->c_str(), 1);
  else
    ::unsetenv(m_name);
}

}  // namespace brltty_test
