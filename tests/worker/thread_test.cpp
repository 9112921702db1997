// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/worker/virtual_time.h"
#include "worker/thread_messages.h"

using dotlink::Ms;

namespace {

// The handler blocks on this message until the test lets it finish.
constexpr UINT kBusyMessage = 1240;
// The handler notes the signals its thread holds back.
constexpr UINT kSignalMaskMessage = 1247;

// One handler call as the probe saw it, with the id of the thread that ran it, so a test can tell
// the worker's thread from others.
struct CHandled {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD threadId;
};

// Holds the handler inside kBusyMessage. Lives outside the thread object so
// that a test can let the request finish while the object is being destroyed.
struct CBusyGate {
  // busy is true only while the handler sits in kBusyMessage; released, once set, lets every later
  // busy message through at once, since the atomic wait returns when the value is not false.
  std::atomic<bool> busy{false};
  std::atomic<bool> released{false};

  void Finish() {
    // Set before notifying so a woken waiter sees true; a Finish that comes before the handler
    // enters still lets it pass.
    released = true;
    released.notify_all();
  }
};

// A worker that records every message its loop hands over.
class CProbeThread final : public CThread {
 public:
  explicit CProbeThread(CBusyGate& gate) : m_gate(gate) {
    std::snprintf(m_szName, sizeof m_szName, "%s", "CProbeThread");
  }
  // As every subclass whose handler uses its own members must.
  ~CProbeThread() {
    // Stop and then the wait for an abandoned thread must finish here: the handler touches m_gate,
    // m_mutex and m_handled, which are gone by the time the base destructor runs.
    Stop();
    WaitForAbandonedThread();
  }

  void Initialize() override {}
  void Release() override {}
  void OnThreadMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Recorded before the message acts, so a busy message shows up in Handled while the handler
      // is still held in it.
      m_handled.push_back({hwnd, message, wParam, lParam, GetCurrentThreadId()});
    }
    // The mask is taken inside the handler because pthread_sigmask reports the calling thread's
    // mask, here the worker's.
    if (message == kSignalMaskMessage) {
      std::lock_guard<std::mutex> lock(m_mutex);
      ::pthread_sigmask(SIG_SETMASK, nullptr, &m_signalMask);
    }
    if (message == kBusyMessage) {
      m_gate.busy = true;
      m_gate.released.wait(false);
      m_gate.busy = false;
    }
  }

  std::vector<CHandled> Handled() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handled;
  }
  std::vector<UINT> HandledMessages() {
    std::vector<UINT> messages;
    for (const CHandled& handled : Handled()) messages.push_back(handled.message);
    return messages;
  }
  sigset_t SignalMask() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalMask;
  }
  // Read the base's fields directly; they can differ from GetThreadId, which is 0 after a Start
  // that gave up while the field still holds the late thread's id.
  bool RunningFlag() const { return m_bRunning; }
  DWORD ThreadIdField() const { return m_nThreadId; }
  using CThread::WaitForAbandonedThread;

 private:
  CBusyGate& m_gate;
  std::mutex m_mutex;
  std::vector<CHandled> m_handled;
  sigset_t m_signalMask{};
};

class ThreadTest : public ::testing::Test {
 protected:
  // Posts kBusyMessage and returns once the handler is inside it.
  void MakeBusy(CProbeThread& thread) {
    ASSERT_TRUE(PostThreadMessageA(thread.GetThreadId(), kBusyMessage, 0, 0));
    ASSERT_TRUE(Eventually([&] { return m_gate.busy.load(); }));
  }

  CWatchedClock m_clock;
  dotlink::CScopedClock m_scopedClock{m_clock};
  CBusyGate m_gate;
  // Declared last so it is destroyed first, while the gate its handler waits on and the installed
  // clock still exist.
  CProbeThread m_thread{m_gate};
};

TEST_F(ThreadTest, IdIsKnownOnlyWhileTheThreadRuns) {
  EXPECT_EQ(m_thread.GetThreadId(), 0u);
  ASSERT_TRUE(m_thread.Start());
  const DWORD id = m_thread.GetThreadId();
  EXPECT_NE(id, 0u);
  ASSERT_TRUE(PostThreadMessageA(id, 1235, 0, 0));

  ASSERT_TRUE(m_thread.Stop());
  EXPECT_EQ(m_thread.GetThreadId(), 0u);
  EXPECT_FALSE(PostThreadMessageA(id, 1235, 0, 0)) << "the ended thread's queue is still there";
  const std::vector<CHandled> handled = m_thread.Handled();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].threadId, id) << "the id is not the worker's own";
}

TEST_F(ThreadTest, StartTwiceKeepsOneThread) {
  ASSERT_TRUE(m_thread.Start());
  const DWORD id = m_thread.GetThreadId();
  EXPECT_TRUE(m_thread.Start());
  EXPECT_EQ(m_thread.GetThreadId(), id);
  ASSERT_TRUE(PostThreadMessageA(id, 1236, 0, 0));
  ASSERT_TRUE(m_thread.Stop());
  const std::vector<CHandled> handled = m_thread.Handled();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].threadId, id);
}

TEST_F(ThreadTest, StopSaysWhetherThereWasAThread) {
  EXPECT_FALSE(m_thread.Stop());
  ASSERT_TRUE(m_thread.Start());
  EXPECT_TRUE(m_thread.Stop());
  EXPECT_FALSE(m_thread.Stop());
}

TEST_F(ThreadTest, StartsAgainAfterStopWithANewThread) {
  ASSERT_TRUE(m_thread.Start());
  const DWORD first = m_thread.GetThreadId();
  ASSERT_TRUE(m_thread.Stop());

  ASSERT_TRUE(m_thread.Start());
  const DWORD second = m_thread.GetThreadId();
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  ASSERT_TRUE(PostThreadMessageA(second, 1237, 0, 0));
  ASSERT_TRUE(m_thread.Stop());
  const std::vector<CHandled> handled = m_thread.Handled();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].threadId, second);
}

TEST_F(ThreadTest, HandsItsOwnRangeAndTimersToTheHandlerInPostingOrder) {
  struct Route {
    UINT message;
    bool handled;
  };
  // Read off the routes: 1235 to 1248 and WM_TIMER reach the handler; 1234 and 1249, just outside
  // that range, and 0, 0x400 and 0xC000 do not.
  const Route routes[] = {
      {1234, false}, {1235, true},   {WM_TIMER, true}, {1249, false},   {0, false},
      {1241, true},  {0x400, false}, {1248, true},     {0xC000, false},
  };
  ASSERT_TRUE(m_thread.Start());
  const DWORD id = m_thread.GetThreadId();
  std::vector<CHandled> expected;
  for (std::size_t i = 0; i < std::size(routes); ++i) {
    // wParam is the index and lParam its negative less one, so index 2 (WM_TIMER) posts wParam 2
    // and lParam -3, and each record pins down which post it came from.
    const auto lParam = -static_cast<LPARAM>(i) - 1;
    ASSERT_TRUE(PostThreadMessageA(id, routes[i].message, i, lParam));
    if (routes[i].handled) expected.push_back({nullptr, routes[i].message, i, lParam, id});
  }
  ASSERT_TRUE(m_thread.Stop());  // the loop takes everything queued before the quit

  const std::vector<CHandled> handled = m_thread.Handled();
  ASSERT_EQ(handled.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(handled[i].message, expected[i].message) << i;
    EXPECT_EQ(handled[i].wParam, expected[i].wParam) << i;
    EXPECT_EQ(handled[i].lParam, expected[i].lParam) << i;
    EXPECT_EQ(handled[i].hwnd, nullptr) << i;
    EXPECT_EQ(handled[i].threadId, id) << i;
  }
}

// A stop signal caught on the worker would cut its read of the bridge short;
// the front end's thread must still hear it. The test's thread lets every
// signal in while it starts the worker, so a block the worker has is Start's.
TEST_F(ThreadTest, TheThreadStartsWithTheStopSignalsBlockedAndTheCallerKeepsItsMask) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t callers;
  // callers keeps the previous mask, put back just after Start; that swap back hands afterStart
  // the mask Start left on this thread.
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &none, &callers), 0);
  const bool started = m_thread.Start();
  sigset_t afterStart;
  ::pthread_sigmask(SIG_SETMASK, &callers, &afterStart);
  ASSERT_TRUE(started);
  ASSERT_TRUE(PostThreadMessageA(m_thread.GetThreadId(), kSignalMaskMessage, 0, 0));
  ASSERT_TRUE(m_thread.Stop());  // the loop takes everything queued before the quit

  const sigset_t worker = m_thread.SignalMask();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGTSTP}) {
    SCOPED_TRACE(signal);
    // sigismember returns 1 for a member and 0 otherwise: each stop signal must be blocked in the
    // worker and not in the caller.
    EXPECT_EQ(sigismember(&worker, signal), 1) << "the worker could take it";
    EXPECT_EQ(sigismember(&afterStart, signal), 0) << "the caller no longer hears it";
  }
}

TEST_F(ThreadTest, StopThatTimesOutClearsTheFieldsAndLeavesTheThreadToFinish) {
  ASSERT_TRUE(m_thread.Start());
  const DWORD id = m_thread.GetThreadId();
  MakeBusy(m_thread);
  ASSERT_TRUE(PostThreadMessageA(id, 1236, 0, 0));  // queued behind the busy request

  // Stop waits 6000 virtual ms for the held thread, gives up and still reports that there was a
  // thread.
  EXPECT_TRUE(ExpectTimeoutOf(m_clock, Ms(6000), [&] { return m_thread.Stop(); }));
  EXPECT_TRUE(m_gate.busy) << "the thread should still be inside its request";
  EXPECT_FALSE(m_thread.RunningFlag());
  EXPECT_EQ(m_thread.GetThreadId(), 0u);
  EXPECT_FALSE(m_thread.Stop());
  // Start runs on another thread with 5 real seconds of patience, and the gate opens before the
  // check, so a Start stuck on the busy request cannot hang the test.
  auto started = std::async(std::launch::async, [&] { return m_thread.Start(); });
  const bool answered = started.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  m_gate.Finish();
  EXPECT_TRUE(answered) << "Start waited for the busy request";
  EXPECT_FALSE(started.get()) << "a second loop would run beside the busy one";

  m_thread.WaitForAbandonedThread();
  EXPECT_EQ(m_thread.HandledMessages(), (std::vector<UINT>{kBusyMessage, 1236}))
      << "what was queued before the quit is still served";
  EXPECT_FALSE(PostThreadMessageA(id, 1235, 0, 0)) << "the thread did not end";

  ASSERT_TRUE(m_thread.Start());
  EXPECT_NE(m_thread.GetThreadId(), 0u);
  EXPECT_TRUE(m_thread.Stop());
}

TEST_F(ThreadTest, DestroyingWaitsForAnAbandonedRequest) {
  auto thread = std::make_unique<CProbeThread>(m_gate);
  ASSERT_TRUE(thread->Start());
  MakeBusy(*thread);
  EXPECT_TRUE(ExpectTimeoutOf(m_clock, Ms(6000), [&] { return thread->Stop(); }));

  // reset runs the destructor, which waits in WaitForAbandonedThread; after 50 real ms it must
  // still be waiting, and Finish then lets it end.
  auto destroyed = std::async(std::launch::async, [&] { thread.reset(); });
  EXPECT_EQ(destroyed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
      << "destroyed while its thread was still inside a request";
  m_gate.Finish();
  destroyed.get();
}

// Holds every thread BeginThread starts before it can make its queue, the
// way a loaded machine can delay a new thread.
std::atomic<bool> g_bHoldNewThreads{false};
std::atomic<int> g_nHeldThreads{0};

// Runs as the thread start hook on each new thread and parks it while g_bHoldNewThreads is true,
// counting it as held.
void HoldNewThread() {
  ++g_nHeldThreads;
  g_bHoldNewThreads.wait(true);
  --g_nHeldThreads;
}

void LetNewThreadsGo() {
  g_bHoldNewThreads = false;
  g_bHoldNewThreads.notify_all();
}

class LateThreadTest : public ThreadTest {
 protected:
  void SetUp() override {
    g_bHoldNewThreads = true;
    dotlink::SetThreadStartHook(&HoldNewThread);
  }
  void TearDown() override {
    // Threads are let go before the hook is removed and before the fixture's members are
    // destroyed, so no thread stays parked once the test body is over.
    LetNewThreadsGo();
    dotlink::SetThreadStartHook(nullptr);
  }

  // Start that gives up on the held thread after exactly 2000 ms.
  void StartLate() {
    // With the new thread parked before it has a queue, Start reports false after exactly 2000
    // virtual ms.
    EXPECT_FALSE(ExpectTimeoutOf(m_clock, Ms(2000), [&] { return m_thread.Start(); }));
    EXPECT_EQ(m_thread.GetThreadId(), 0u);
    EXPECT_EQ(g_nHeldThreads, 1);
  }
};

TEST_F(LateThreadTest, StartGivesUpButTheThreadKeepsItsPlace) {
  StartLate();
  auto again = std::async(std::launch::async, [&] { return m_thread.Start(); });
  const bool atOnce = again.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Still one held: the second Start began no other thread, and the parked one keeps its place.
  EXPECT_EQ(g_nHeldThreads, 1) << "a second thread was started";
  LetNewThreadsGo();
  // The second Start answered within 5 real seconds, before the parked thread was let go, and
  // succeeded.
  EXPECT_TRUE(atOnce) << "the second Start waited for the late thread";
  EXPECT_TRUE(again.get());

  ASSERT_TRUE(Eventually([&] { return m_thread.GetThreadId() != 0; }));
  ASSERT_TRUE(PostThreadMessageA(m_thread.GetThreadId(), 1235, 0, 0));
  EXPECT_TRUE(m_thread.Stop());
  EXPECT_EQ(m_thread.HandledMessages(), std::vector<UINT>{1235});
}

TEST_F(LateThreadTest, StopBeforeTheQueueExistsStillEndsTheThread) {
  StartLate();
  // Taken from the field, since GetThreadId is 0 after the late Start.
  const DWORD lateId = m_thread.ThreadIdField();
  // Stop's quit cannot be posted yet; the thread is let go while Stop waits.
  const std::uint64_t readsBefore = m_clock.Reads();
  std::thread opener([&] {
    // A clock read means Stop has begun its timed wait; only then is the thread let go, so it
    // makes its queue while Stop waits.
    Eventually([&] { return m_clock.Reads() > readsBefore; });
    LetNewThreadsGo();
  });
  auto stopped = std::async(std::launch::async, [&] { return m_thread.Stop(); });
  const bool ended = stopped.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Advancing 6000 virtual ms ends Stop's wait if the thread never quit.
  if (!ended) m_clock.Advance(Ms(6000));  // lets the test go on
  opener.join();
  EXPECT_TRUE(ended) << "the late thread never quit";
  EXPECT_TRUE(stopped.get());
  EXPECT_FALSE(PostThreadMessageA(lateId, 1235, 0, 0)) << "Stop returned before the thread ended";
  if (!ended) PostThreadMessageA(lateId, WM_QUIT, 0, 0);  // lets the test end
}

TEST_F(LateThreadTest, ThreadAbandonedBeforeItHadAQueueQuitsOnItsOwn) {
  StartLate();
  const DWORD lateId = m_thread.ThreadIdField();
  // Nobody lets the thread go, so Stop gives up at 6000 virtual ms and abandons it.
  EXPECT_TRUE(ExpectTimeoutOf(m_clock, Ms(6000), [&] { return m_thread.Stop(); }));
  EXPECT_FALSE(m_thread.RunningFlag());
  EXPECT_EQ(m_thread.GetThreadId(), 0u);

  LetNewThreadsGo();
  // Start succeeds once the abandoned thread has left.
  const bool restarted = Eventually([&] { return m_thread.Start(); });
  if (!restarted) PostThreadMessageA(lateId, WM_QUIT, 0, 0);  // lets the test end
  EXPECT_TRUE(restarted) << "the abandoned thread never quit";
  EXPECT_NE(m_thread.GetThreadId(), 0u);
}

}  // namespace
