// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/worker/fake_realtime_kit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace realtime_test {

namespace {

// Both the bus name the fake owns and the interface its properties and MakeThreadRealtime belong
// to.
constexpr const char kRealtimeKit[] = "org.freedesktop.RealtimeKit1";
// How long a daemon may take to say its address before the test gives up.
constexpr int kDaemonStartMs = 20'000;

// Every name may be owned and every message sent: the bus is the test's.
constexpr const char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@FOLDER@/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// A file that cannot be opened, such as a /proc entry of a thread that has exited, yields an empty
// string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value after `title` on its line of a /proc file, "" when missing.
std::string ProcField(const std::string& text, const std::string& title) {
  // The title is looked for anywhere in the text, and the rest of its line is returned with any
  // leading whitespace. Example: "Tgid:\t1234\n" gives "\t1234". On the last line without a
  // newline, substr stops at the end.
  const std::size_t at = text.find(title);
  if (at == std::string::npos) return "";
  const std::size_t end = text.find('\n', at);
  return text.substr(at + title.size(), end - at - title.size());
}

// Any word other than "unlimited" must be a number, or std::stoll throws.
std::int64_t LimitValue(const std::string& word) {
  return word == "unlimited" ? -1 : std::stoll(word);
}

}  // namespace

// Each failure below adds a test failure and returns early, leaving the address empty and, before
// the fork, m_pid at -1.
CPrivateBus::CPrivateBus() {
  char pattern[] = "/tmp/dotlink-bus-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    ADD_FAILURE() << "no temporary folder";
    return;
  }
  m_folder = pattern;
  std::string config = kBusConfig;
  // 8 is the length of "@FOLDER@". Only its first occurrence is replaced.
  config.replace(config.find("@FOLDER@"), 8, m_folder.string());
  const std::string configPath = (m_folder / "bus.conf").string();
  std::ofstream(configPath) << config;

  int pipe[2];
  // Both ends are close-on-exec, so the daemon never inherits the read end. The child moves the
  // write end to descriptor 3, where --print-address=3 makes the daemon write its address.
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }
  // Everything the child needs is made before the fork.
  const std::string log = (m_folder / "bus.log").string();
  std::string configArg = "--config-file=" + configPath;
  std::string nofork = "--nofork";
  std::string printAddress = "--print-address=3";
  char* argv[] = {const_cast<char*>(DOTLINK_DBUS_DAEMON), configArg.data(), nofork.data(),
                  printAddress.data(), nullptr};
  // Taken before the fork so the child can tell whether the test died before PR_SET_PDEATHSIG took
  // effect. That death signal would then never come, hence exit 97.
  const pid_t parent = ::getpid();
  m_pid = ::fork();
  if (m_pid == 0) {
    // The daemon ends with the test, even when the test is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(97);
    // The daemon's output goes to bus.log, which is shown if it fails to start. Exit 98 means a
    // redirect failed and 99 means execv failed.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0 || ::dup2(logFd, 1) < 0 || ::dup2(logFd, 2) < 0) ::_exit(98);
    // dup2 onto itself would leave close-on-exec set.
    if (pipe[1] == 3 ? ::fcntl(3, F_SETFD, 0) < 0 : ::dup2(pipe[1], 3) < 0) ::_exit(98);
    ::execv(DOTLINK_DBUS_DAEMON, argv);
    ::_exit(99);
  }
  ::close(pipe[1]);
  // The parent's write end is already closed. Once the daemon exits, reads see end of file instead
  // of blocking.
  if (m_pid < 0) {
    ::close(pipe[0]);
    ADD_FAILURE() << "cannot start " << DOTLINK_DBUS_DAEMON;
    return;
  }
  std::string line;
  char c = 0;
  pollfd readable{pipe[0], POLLIN, 0};
  // One byte at a time until a newline. Each byte waits up to kDaemonStartMs, and the loop stops
  // on a timeout, end of file or read error.
  while (::poll(&readable, 1, kDaemonStartMs) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
    line += c;
  ::close(pipe[0]);
  // A missing newline means a timeout or the daemon's exit. Either that or an empty line fails
  // with the partial line and the daemon's log.
  if (c != '\n' || line.empty()) {
    ADD_FAILURE() << "the bus did not start: " << line << ReadText(log);
    return;
  }
  m_address = line;
}

// The daemon is stopped and reaped before its folder, including socket and log, is removed. The
// error_code overload keeps removal from throwing.
CPrivateBus::~CPrivateBus() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
  std::error_code error;
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder, error);
}

CFakeRealtimeKit::CFakeRealtimeKit(const std::string& busAddress,
                                   const FakeRealtimeKitOptions& options)
    : m_options(options) {
  // Makes libdbus thread-aware before the connection exists, since Serve uses it from its own
  // thread.
  dbus_threads_init_default();
  DBusError error;
  dbus_error_init(&error);
  // A private connection must be registered with the bus before it may request a name.
  // DO_NOT_QUEUE makes an owned name an immediate failure rather than a wait.
  m_connection = dbus_connection_open_private(busAddress.c_str(), &error);
  if (m_connection != nullptr && dbus_bus_register(m_connection, &error) &&
      dbus_bus_request_name(m_connection, kRealtimeKit, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
          DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    // The serving thread starts only once the name is owned.
    m_thread = std::thread([this] { Serve(); });
  } else {
    ADD_FAILURE() << "the fake RealtimeKit is not on the bus: "
                  << (error.message != nullptr ? error.message : "");
  }
  dbus_error_free(&error);
}

CFakeRealtimeKit::~CFakeRealtimeKit() {
  // Serve checks the flag at least every 10 ms. It is joined before the connection is closed, so
  // the two threads never use the connection at once.
  m_bStop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_connection != nullptr) {
    dbus_connection_close(m_connection);
    dbus_connection_unref(m_connection);
  }
}

std::vector<FakeRealtimeRequest> CFakeRealtimeKit::Requests() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  // Returns a copy taken under the lock, since Serve appends from its thread.
  return m_requests;
}

void CFakeRealtimeKit::Serve() {
  // Looks every 10 ms whether the test is done with it.
  while (!m_bStop && dbus_connection_read_write(m_connection, 10)) {
    while (DBusMessage* call = dbus_connection_pop_message(m_connection)) {
      // Only method calls are answered. Signals, such as the bus's own name notices, are just
      // released.
      if (dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL) Answer(call);
      dbus_message_unref(call);
    }
  }
}

void CFakeRealtimeKit::Answer(DBusMessage* call) {
  if (dbus_message_is_method_call(call, DBUS_INTERFACE_PROPERTIES, "Get")) {
    AnswerProperty(call);
  } else if (dbus_message_is_method_call(call, kRealtimeKit, "MakeThreadRealtime")) {
    AnswerRequest(call);
  } else {
    // Unknown calls get an error reply, so a caller gets an answer instead of a timeout.
    DBusMessage* reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "Unknown method");
    dbus_connection_send(m_connection, reply, nullptr);
    dbus_message_unref(reply);
  }
}

void CFakeRealtimeKit::AnswerProperty(DBusMessage* call) {
  const char* interface = "";
  const char* name = "";
  // Argument errors are ignored. Both strings then stay "" and the call ends in UnknownProperty.
  dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                        DBUS_TYPE_INVALID);
  const std::string property = name;
  DBusMessage* reply = nullptr;
  if (std::string(interface) == kRealtimeKit &&
      (property == "MaxRealtimePriority" || property == "RTTimeUSecMax")) {
    reply = dbus_message_new_method_return(call);
    DBusMessageIter args;
    DBusMessageIter variant;
    dbus_message_iter_init_append(reply, &args);
    // The types RealtimeKit gives them.
    if (property == "MaxRealtimePriority") {
      const dbus_int32_t value = m_options.maxPriority;
      dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "i", &variant);
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &value);
    } else {
      const dbus_int64_t value = m_options.rtTimeMaxUs;
      dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "x", &variant);
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT64, &value);
    }
    dbus_message_iter_close_container(&args, &variant);
  } else {
    reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_PROPERTY, "Unknown property");
  }
  dbus_connection_send(m_connection, reply, nullptr);
  dbus_message_unref(reply);
}

// The thread id is used as a path under /proc, which lists each thread by its id. The snapshot is
// taken before answering, while the asking thread is still waiting.
void CFakeRealtimeKit::AnswerRequest(DBusMessage* call) {
  FakeRealtimeRequest request;
  dbus_uint64_t thread = 0;
  dbus_uint32_t priority = 0;
  dbus_message_get_args(call, nullptr, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &priority,
                        DBUS_TYPE_INVALID);
  request.thread = thread;
  request.priority = priority;
  const std::string proc = "/proc/" + std::to_string(thread);
  const std::string status = ReadText(proc + "/status");
  request.process = static_cast<pid_t>(std::atoi(ProcField(status, "Tgid:").c_str()));
  request.threadName = ReadText(proc + "/comm");
  if (!request.threadName.empty() && request.threadName.back() == '\n')
    request.threadName.pop_back();
  // The limits line reads soft then hard value. A missing line leaves both words empty, which
  // gives 0. "unlimited" gives -1.
  std::istringstream limits(ProcField(ReadText(proc + "/limits"), "Max realtime timeout"));
  std::string soft;
  std::string hard;
  limits >> soft >> hard;
  request.softLimitUs = soft.empty() ? 0 : LimitValue(soft);
  request.hardLimitUs = hard.empty() ? 0 : LimitValue(hard);

  DBusMessage* reply = nullptr;
  switch (m_options.answer) {
    case EFakeAnswer::Silent:
      break;
    case EFakeAnswer::Refuse:
      reply = dbus_message_new_error(call, DBUS_ERROR_ACCESS_DENIED, "Operation not permitted");
      break;
    case EFakeAnswer::Grant:
      // RealtimeKit's own condition on the process.
      if (request.hardLimitUs < 0 || request.hardLimitUs > m_options.rtTimeMaxUs) {
        reply = dbus_message_new_error(call, DBUS_ERROR_ACCESS_DENIED,
                                       "RLIMIT_RTTIME above RTTimeUSecMax");
        break;
      }
      sched_param param{};
      param.sched_priority = static_cast<int>(priority);
      // SCHED_RESET_ON_FORK keeps children of the thread from inheriting the policy. The grant is
      // answered even when sched_setscheduler fails, and scheduled records which happened.
      request.scheduled = ::sched_setscheduler(static_cast<pid_t>(thread),
                                               SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
      reply = dbus_message_new_method_return(call);
      break;
  }
  {
    // Recorded before any reply is sent, so a caller that has its answer finds the request in
    // Requests(). Silent requests are recorded but never answered.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
  }
  if (reply != nullptr) {
    dbus_connection_send(m_connection, reply, nullptr);
    dbus_message_unref(reply);
  }
}

}  // namespace realtime_test
