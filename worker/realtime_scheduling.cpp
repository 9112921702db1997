// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/realtime_scheduling.h"

#include <dbus/dbus.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace dotlink {

namespace {

constexpr const char kBusName[] = "org.freedesktop.DBus";
constexpr const char kBusPath[] = "/org/freedesktop/DBus";
constexpr const char kRealtimeKitName[] = "org.freedesktop.RealtimeKit1";
constexpr const char kRealtimeKitPath[] = "/org/freedesktop/RealtimeKit1";
constexpr const char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr const char kStandardSystemBus[] = "unix:path=/var/run/dbus/system_bus_socket";

// ---- Threads to put back to SCHED_OTHER on SIGXCPU ----

// The kernel ids of the live threads granted real-time here (0: a free
// place). Lock-free, so the signal handler may read them. A process has one
// device worker at a time; the rest is room for threads that have not ended
// yet.
constexpr int kGrantedPlaces = 8;
std::atomic<pid_t> g_granted[kGrantedPlaces];
static_assert(std::atomic<pid_t>::is_always_lock_free);

void OnRealtimeCpuLimit(int) {
  const int savedErrno = errno;
  for (std::atomic<pid_t>& place : g_granted) {
    const pid_t tid = place.load(std::memory_order_relaxed);
    if (tid == 0) continue;
    // Keeps SCHED_RESET_ON_FORK: only a privileged thread may clear it.
    const sched_param param{};
    ::syscall(SYS_sched_setscheduler, tid, SCHED_OTHER | SCHED_RESET_ON_FORK, &param);
  }
  errno = savedErrno;
}

// Installed once, and only over the default action: a handler somebody else
// installed stays, and so does SIGXCPU ignored.
void HandleRealtimeCpuLimit() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGXCPU, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = &OnRealtimeCpuLimit;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGXCPU, &action, nullptr);
  });
}

// The calling thread's place among the granted ones, given up when the
// thread ends, before its id can be used again.
class CGrantedPlace {
 public:
  ~CGrantedPlace() {
    if (m_pPlace != nullptr) m_pPlace->store(0);
  }
  void Take(pid_t tid) {
    if (m_pPlace != nullptr) return;
    for (std::atomic<pid_t>& place : g_granted) {
      pid_t expected = 0;
      if (place.compare_exchange_strong(expected, tid)) {
        m_pPlace = &place;
        return;
      }
    }
  }

 private:
  std::atomic<pid_t>* m_pPlace = nullptr;
};

thread_local CGrantedPlace t_grantedPlace;

// ---- libdbus, each object released with its scope ----

class CDBusError {
 public:
  CDBusError() { dbus_error_init(&m_error); }
  ~CDBusError() { dbus_error_free(&m_error); }
  CDBusError(const CDBusError&) = delete;
  CDBusError& operator=(const CDBusError&) = delete;

  DBusError* Get() { return &m_error; }
  bool Is(const char* name) const { return dbus_error_has_name(&m_error, name); }
  std::string Name() const { return m_error.name != nullptr ? m_error.name : ""; }
  std::string Message() const { return m_error.message != nullptr ? m_error.message : Name(); }

 private:
  DBusError m_error;
};

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageUnref>;

struct ConnectionClose {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
using ConnectionPtr = std::unique_ptr<DBusConnection, ConnectionClose>;

RealtimeScheduling NotAvailable(std::string reason) {
  return {ERealtime::NotAvailable, 0, std::move(reason)};
}

bool NoAnswer(const CDBusError& error) {
  return error.Is(DBUS_ERROR_NO_REPLY) || error.Is(DBUS_ERROR_TIMEOUT) ||
         error.Is(DBUS_ERROR_TIMED_OUT);
}

// A call that got no reply, in words; `who` did not answer.
std::string Unanswered(const char* who, const CDBusError& error, int timeoutMs) {
  if (NoAnswer(error))
    return std::string(who) + " did not answer within " + std::to_string(timeoutMs) + " ms";
  if (error.Is(DBUS_ERROR_SERVICE_UNKNOWN) || error.Is(DBUS_ERROR_NAME_HAS_NO_OWNER))
    return "no RealtimeKit on the system bus";
  return error.Message();
}

MessagePtr Call(DBusConnection* connection, DBusMessage* call, int timeoutMs, CDBusError& error) {
  const MessagePtr owned(call);
  if (call == nullptr) return nullptr;
  return MessagePtr(
      dbus_connection_send_with_reply_and_block(connection, call, timeoutMs, error.Get()));
}

// The signed value of an integer variant; false for anything else.
bool ReadInteger(DBusMessageIter* variant, std::int64_t* value) {
  switch (dbus_message_iter_get_arg_type(variant)) {
    case DBUS_TYPE_INT32: {
      dbus_int32_t v = 0;
      dbus_message_iter_get_basic(variant, &v);
      *value = v;
      return true;
    }
    case DBUS_TYPE_UINT32: {
      dbus_uint32_t v = 0;
      dbus_message_iter_get_basic(variant, &v);
      *value = v;
      return true;
    }
    case DBUS_TYPE_INT64: {
      dbus_int64_t v = 0;
      dbus_message_iter_get_basic(variant, &v);
      *value = v;
      return true;
    }
    case DBUS_TYPE_UINT64: {
      dbus_uint64_t v = 0;
      dbus_message_iter_get_basic(variant, &v);
      *value = static_cast<std::int64_t>(std::min<dbus_uint64_t>(v, INT64_MAX));
      return true;
    }
    default:
      return false;
  }
}

// RealtimeKit's property `name`, an integer; otherwise `problem` says why.
bool ReadProperty(DBusConnection* connection, const char* name, int timeoutMs, std::int64_t* value,
                  std::string* problem) {
  DBusMessage* call =
      dbus_message_new_method_call(kRealtimeKitName, kRealtimeKitPath, kPropertiesInterface, "Get");
  const char* interface = kRealtimeKitName;
  if (call != nullptr && !dbus_message_append_args(call, DBUS_TYPE_STRING, &interface,
                                                   DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
    dbus_message_unref(call);
    call = nullptr;
  }
  CDBusError error;
  const MessagePtr reply = Call(connection, call, timeoutMs, error);
  if (reply == nullptr) {
    *problem = dbus_error_is_set(error.Get()) ? Unanswered("RealtimeKit", error, timeoutMs)
                                              : "out of memory";
    return false;
  }
  DBusMessageIter args;
  DBusMessageIter variant;
  if (dbus_message_iter_init(reply.get(), &args) &&
      dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_VARIANT) {
    dbus_message_iter_recurse(&args, &variant);
    if (ReadInteger(&variant, value)) return true;
  }
  *problem = std::string("RealtimeKit's ") + name + " is not a number";
  return false;
}

std::string ErrnoText(int error) {
  char buffer[128];
  // The GNU strerror_r: returns the text, in `buffer` or a static string.
  return ::strerror_r(error, buffer, sizeof buffer);
}

// Lowers RLIMIT_RTTIME as the header describes; false with `problem` when
// the system does not take it.
bool LimitRealtimeCpu(std::int64_t realtimeKitMaxUs, std::string* problem) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTTIME, &limit) != 0) {
    *problem = "cannot read RLIMIT_RTTIME (" + ErrnoText(errno) + ")";
    return false;
  }
  const rlim_t hard = std::min({limit.rlim_max, static_cast<rlim_t>(realtimeKitMaxUs),
                                static_cast<rlim_t>(kRealtimeHardLimitUs)});
  limit.rlim_cur = std::min(limit.rlim_cur, hard / 2);
  limit.rlim_max = hard;
  if (::setrlimit(RLIMIT_RTTIME, &limit) != 0) {
    *problem = "cannot set RLIMIT_RTTIME (" + ErrnoText(errno) + ")";
    return false;
  }
  return true;
}

}  // namespace

std::string SystemBusAddress() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return address != nullptr && *address != '\0' ? address : kStandardSystemBus;
}

RealtimeScheduling MakeCallingThreadRealtime(const std::string& busAddress, int callTimeoutMs) {
  if (!dbus_threads_init_default()) return NotAvailable("out of memory");
  ConnectionPtr connection;
  {
    CDBusError error;
    connection.reset(dbus_connection_open_private(busAddress.c_str(), error.Get()));
    if (connection == nullptr) return NotAvailable("no system bus (" + error.Message() + ")");
  }
  dbus_connection_set_exit_on_disconnect(connection.get(), false);
  {
    // The bus's greeting by hand, so that it too waits no longer than the
    // time-out (libdbus's own waits 25 s).
    CDBusError error;
    if (Call(connection.get(), dbus_message_new_method_call(kBusName, kBusPath, kBusName, "Hello"),
             callTimeoutMs, error) == nullptr) {
      return NotAvailable("no system bus (" + Unanswered("the bus", error, callTimeoutMs) + ")");
    }
  }

  std::int64_t maxPriority = 0;
  std::int64_t maxRealtimeUs = 0;
  std::string problem;
  if (!ReadProperty(connection.get(), "MaxRealtimePriority", callTimeoutMs, &maxPriority,
                    &problem) ||
      !ReadProperty(connection.get(), "RTTimeUSecMax", callTimeoutMs, &maxRealtimeUs, &problem)) {
    return NotAvailable(problem);
  }
  const int priority = static_cast<int>(std::min<std::int64_t>(maxPriority, kRealtimePriority));
  if (priority < 1) return NotAvailable("RealtimeKit allows no real-time priority");
  if (maxRealtimeUs < 1) return NotAvailable("RealtimeKit allows no real-time CPU time");
  if (!LimitRealtimeCpu(maxRealtimeUs, &problem)) return NotAvailable(problem);

  // Before the request: a grant that comes after the time-out is covered too.
  const pid_t tid = ::gettid();
  HandleRealtimeCpuLimit();
  t_grantedPlace.Take(tid);

  DBusMessage* call = dbus_message_new_method_call(kRealtimeKitName, kRealtimeKitPath,
                                                   kRealtimeKitName, "MakeThreadRealtime");
  const dbus_uint64_t thread = static_cast<dbus_uint64_t>(tid);
  const dbus_uint32_t asked = static_cast<dbus_uint32_t>(priority);
  if (call != nullptr && !dbus_message_append_args(call, DBUS_TYPE_UINT64, &thread,
                                                   DBUS_TYPE_UINT32, &asked, DBUS_TYPE_INVALID)) {
    dbus_message_unref(call);
    call = nullptr;
  }
  CDBusError error;
  if (Call(connection.get(), call, callTimeoutMs, error) != nullptr)
    return {ERealtime::Granted, priority, ""};
  if (!dbus_error_is_set(error.Get())) return NotAvailable("out of memory");
  if (NoAnswer(error) || error.Is(DBUS_ERROR_SERVICE_UNKNOWN) ||
      error.Is(DBUS_ERROR_NAME_HAS_NO_OWNER) || error.Is(DBUS_ERROR_DISCONNECTED)) {
    return NotAvailable(Unanswered("RealtimeKit", error, callTimeoutMs));
  }
  // "AccessDenied: Operation not permitted"
  const std::string name = error.Name();
  return {ERealtime::Refused, 0, name.substr(name.rfind('.') + 1) + ": " + error.Message()};
}

std::string DescribeRealtime(const RealtimeScheduling& result) {
  switch (result.state) {
    case ERealtime::NotAsked:
      return "realtime: not asked";
    case ERealtime::Granted:
      return "realtime: granted (priority " + std::to_string(result.priority) + ")";
    case ERealtime::NotAvailable:
      return "realtime: not available (" + result.reason + ")";
    case ERealtime::Refused:
      return "realtime: refused (" + result.reason + ")";
  }
  return "realtime: not asked";
}

}  // namespace dotlink
