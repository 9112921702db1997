// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time scheduling through RealtimeKit: what the worker asks for, what
// it makes of each answer, and that the device worker asks once per thread.
// RealtimeKit is a fake on a bus of the test's own; only as root can it
// really make a thread SCHED_RR, so what depends on that is checked there.
#include "worker/realtime_scheduling.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/worker/device_fixture.h"
#include "tests/worker/fake_realtime_kit.h"

namespace {

using dotlink::ERealtime;
using realtime_test::CFakeRealtimeKit;
using realtime_test::CPrivateBus;
using realtime_test::EFakeAnswer;
using realtime_test::FakeRealtimeKitOptions;

constexpr const char kNoBus[] = "unix:path=/nonexistent/system_bus_socket";

int PolicyOfThisThread() { return ::sched_getscheduler(0) & ~SCHED_RESET_ON_FORK; }

// One ask, made on a thread of its own so the test's thread keeps its
// scheduling, with the thread's scheduling right after it.
struct Asked {
  dotlink::RealtimeScheduling result;
  pid_t thread = 0;
  int policy = -1;
  int priority = -1;
};

Asked AskOnNewThread(const std::string& address, int timeoutMs) {
  Asked asked;
  std::thread([&] {
    asked.thread = ::gettid();
    asked.result = dotlink::MakeCallingThreadRealtime(address, timeoutMs);
    asked.policy = PolicyOfThisThread();
    sched_param param{};
    ::sched_getparam(0, &param);
    asked.priority = param.sched_priority;
  }).join();
  return asked;
}

// Sets a variable for the length of a scope, before any thread reads it.
class CScopedVariable {
 public:
  CScopedVariable(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~CScopedVariable() {
    if (m_old)
      ::setenv(m_name, m_old->c_str(), 1);
    else
      ::unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

enum class EBus { None, WithoutRealtimeKit, WithFake };

struct AnswerCase {
  const char* name;
  EBus bus;
  FakeRealtimeKitOptions fake;
  int timeoutMs;
  ERealtime state;
  const char* line;  // DescribeRealtime's line starts so
  std::size_t requests;
};

TEST(RealtimeScheduling, EachAnswerOfRealtimeKitBecomesAStateAndALine) {
  constexpr int kTimeout = dotlink::kRealtimeCallTimeoutMs;
  const AnswerCase cases[] = {
      {"granted",
       EBus::WithFake,
       {},
       kTimeout,
       ERealtime::Granted,
       "realtime: granted (priority 1)",
       1},
      {"granted under smaller limits",
       EBus::WithFake,
       {EFakeAnswer::Grant, 1, 50'000},
       kTimeout,
       ERealtime::Granted,
       "realtime: granted (priority 1)",
       1},
      {"no real-time priority allowed",
       EBus::WithFake,
       {EFakeAnswer::Grant, 0, 200'000},
       kTimeout,
       ERealtime::NotAvailable,
       "realtime: not available (RealtimeKit allows no real-time priority)",
       0},
      {"refused",
       EBus::WithFake,
       {EFakeAnswer::Refuse},
       kTimeout,
       ERealtime::Refused,
       "realtime: refused (AccessDenied: Operation not permitted)",
       1},
      // Real time: libdbus waits the time-out out.
      {"no answer",
       EBus::WithFake,
       {EFakeAnswer::Silent},
       100,
       ERealtime::NotAvailable,
       "realtime: not available (RealtimeKit did not answer within 100 ms)",
       1},
      {"no RealtimeKit",
       EBus::WithoutRealtimeKit,
       {},
       kTimeout,
       ERealtime::NotAvailable,
       "realtime: not available (no RealtimeKit on the system bus)",
       0},
      {"no bus",
       EBus::None,
       {},
       kTimeout,
       ERealtime::NotAvailable,
       "realtime: not available (no system bus (",
       0},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CPrivateBus> bus;
    if (c.bus != EBus::None) bus.emplace();
    const std::string address = bus ? bus->Address() : kNoBus;
    ASSERT_FALSE(address.empty());
    std::optional<CFakeRealtimeKit> fake;
    if (c.bus == EBus::WithFake) fake.emplace(address, c.fake);

    const Asked asked = AskOnNewThread(address, c.timeoutMs);
    EXPECT_EQ(asked.result.state, c.state);
    EXPECT_EQ(dotlink::DescribeRealtime(asked.result).rfind(c.line, 0), 0u)
        << dotlink::DescribeRealtime(asked.result);
    const auto requests =
        fake ? fake->Requests() : std::vector<realtime_test::FakeRealtimeRequest>{};
    ASSERT_EQ(requests.size(), c.requests);
    if (c.requests == 0) continue;

    // The calling thread, at the modest priority, with RLIMIT_RTTIME within
    // RealtimeKit's bound and the soft limit (SIGXCPU) at most half the hard
    // one (SIGKILL).
    const realtime_test::FakeRealtimeRequest& request = requests[0];
    EXPECT_EQ(request.thread, static_cast<std::uint64_t>(asked.thread));
    EXPECT_EQ(request.process, ::getpid());
    EXPECT_EQ(request.priority, 1u);
    EXPECT_GT(request.hardLimitUs, 0);
    EXPECT_LE(request.hardLimitUs, std::min(c.fake.rtTimeMaxUs, dotlink::kRealtimeHardLimitUs));
    EXPECT_GT(request.softLimitUs, 0);
    EXPECT_LE(request.softLimitUs, request.hardLimitUs / 2);
    if (request.scheduled) {
      EXPECT_EQ(asked.policy, SCHED_RR);
      EXPECT_EQ(asked.priority, 1);
    } else {
      EXPECT_EQ(asked.policy, SCHED_OTHER);
    }
  }
}

// A real-time thread that runs past the soft limit without blocking is put
// back to ordinary scheduling instead of being killed at the hard limit.
TEST(RealtimeScheduling, AThreadThatSpinsPastTheSoftLimitRunsOnWithoutRealtime) {
  CPrivateBus bus;
  ASSERT_FALSE(bus.Address().empty());
  const CFakeRealtimeKit fake(bus.Address(), {});
  bool scheduled = false;
  int policyAfter = -1;
  std::thread([&] {
    if (dotlink::MakeCallingThreadRealtime(bus.Address()).state != ERealtime::Granted) return;
    scheduled = PolicyOfThisThread() == SCHED_RR;
    // The soft limit is at most 100 ms of running; the bound only keeps a
    // broken handler from hanging the test (the hard limit ends it first).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (scheduled && PolicyOfThisThread() == SCHED_RR &&
           std::chrono::steady_clock::now() < giveUp) {
    }
    policyAfter = PolicyOfThisThread();
  }).join();
  if (!scheduled) GTEST_SKIP() << "this user may not make a thread SCHED_RR (run as root)";
  EXPECT_EQ(policyAfter, SCHED_OTHER);
}

// The device worker asks before the first request of each thread it starts,
// never again on the same thread, and keeps the answer for --verbose.
TEST(RealtimeScheduling, TheDeviceWorkerAsksOnceForEachThreadItStarts) {
  CPrivateBus bus;
  ASSERT_FALSE(bus.Address().empty());
  const CScopedVariable systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.Address());
  const CFakeRealtimeKit fake(bus.Address(), {});
  device_test::CWorkerRig rig;
  rig.AddDisplay();
  EXPECT_EQ(rig.worker.Realtime().state, ERealtime::NotAsked);

  ASSERT_EQ(rig.Connect(), 0);
  EXPECT_EQ(rig.List("\\").message, WM_DEV_LISTED);
  EXPECT_EQ(rig.Copy("\\U Disk\\NONE.TXT").message, WM_DEV_COPIED);
  EXPECT_EQ(dotlink::DescribeRealtime(rig.worker.Realtime()), "realtime: granted (priority 1)");
  auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].threadName, "CDeviceThread");
  EXPECT_EQ(requests[0].process, ::getpid());
  EXPECT_NE(requests[0].thread, static_cast<std::uint64_t>(::gettid()));

  // A new connection runs on a new thread, which asks again.
  rig.worker.Shutdown();
  ASSERT_EQ(rig.Connect(), 0);
  requests = fake.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].threadName, "CDeviceThread");
}

}  // namespace
