// SPDX-License-Identifier: GPL-3.0-or-later
// A bus of the test's own and a RealtimeKit on it that the test controls.
//
// CPrivateBus runs a dbus-daemon for the length of a test: its own socket in
// a fresh folder, every name and message allowed. CFakeRealtimeKit owns
// org.freedesktop.RealtimeKit1 on such a bus and answers as RealtimeKit does:
// its two limits as properties, and MakeThreadRealtime, which it records
// together with what the asking thread looked like at that moment. Granting,
// it checks RLIMIT_RTTIME as RealtimeKit does and then really makes the
// thread SCHED_RR, which only works where the test may (as root); whether it
// could is recorded.
#pragma once

#include <dbus/dbus.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace realtime_test {

class CPrivateBus {
 public:
  CPrivateBus();
  ~CPrivateBus();
  CPrivateBus(const CPrivateBus&) = delete;
  CPrivateBus& operator=(const CPrivateBus&) = delete;

  // The daemon's address; empty (and a test failure) when it did not start.
  const std::string& Address() const { return m_address; }

 private:
  std::filesystem::path m_folder;
  pid_t m_pid = -1;
  std::string m_address;
};

enum class EFakeAnswer {
  Grant,   // as RealtimeKit does when everything is in order
  Refuse,  // AccessDenied, as RealtimeKit says for polkit's or its own no
  Silent,  // never answers the request
};

struct FakeRealtimeKitOptions {
  EFakeAnswer answer = EFakeAnswer::Grant;
  std::int32_t maxPriority = 20;  // RealtimeKit's defaults
  std::int64_t rtTimeMaxUs = 200'000;
};

// One MakeThreadRealtime as the fake saw it.
struct FakeRealtimeRequest {
  std::uint64_t thread = 0;
  std::uint32_t priority = 0;
  // The asking thread at the moment of the request: its process (Tgid), its
  // name, and its process's RLIMIT_RTTIME (-1: unlimited).
  pid_t process = 0;
  std::string threadName;
  std::int64_t softLimitUs = 0;
  std::int64_t hardLimitUs = 0;
  bool scheduled = false;  // the fake made it SCHED_RR
};

class CFakeRealtimeKit {
 public:
  // Owns the name before it returns (a test failure otherwise).
  CFakeRealtimeKit(const std::string& busAddress, const FakeRealtimeKitOptions& options);
  ~CFakeRealtimeKit();
  CFakeRealtimeKit(const CFakeRealtimeKit&) = delete;
  CFakeRealtimeKit& operator=(const CFakeRealtimeKit&) = delete;

  std::vector<FakeRealtimeRequest> Requests() const;

 private:
  void Serve();
  void Answer(DBusMessage* call);
  void AnswerProperty(DBusMessage* call);
  void AnswerRequest(DBusMessage* call);

  FakeRealtimeKitOptions m_options;
  DBusConnection* m_connection = nullptr;
  std::atomic<bool> m_bStop{false};
  mutable std::mutex m_mutex;
  std::vector<FakeRealtimeRequest> m_requests;
  std::thread m_thread;
};

}  // namespace realtime_test
