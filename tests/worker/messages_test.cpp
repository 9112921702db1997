// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "tests/worker/virtual_time.h"
#include "worker/event.h"
#include "worker/thread_messages.h"
#include "worker/window_target.h"

using dotlink::Ms;

namespace {

// Two messages match when window, message number and both parameters agree; no other member of MSG
// is compared.
bool SameMessage(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

// Takes everything left in the calling thread's queue.
void DrainOwnQueue() {
  MSG msg;
  // A 0..0 filter passes every message, WM_QUIT included, so the loop ends only once the queue is
  // empty; tests on the test's own thread call it first so that posts left by an earlier test
  // cannot be taken.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Another thread with a queue: takes messages with GetMessageA until WM_QUIT
// and keeps each one with what GetMessageA returned.
class CReceiver {
 public:
  // Blocks until the new thread has made its queue and published its id, so Id() is ready for
  // posting the moment construction returns.
  CReceiver() {
    std::promise<DWORD> id;
    std::future<DWORD> idKnown = id.get_future();
    m_thread = std::thread([this, &id] {
      MSG msg;
      // The queue is made before the id is published: a post to a live thread without a queue is
      // refused, as ReachesOnlyAThreadThatHasAQueue shows, so a caller posting right away would
      // otherwise fail.
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
      id.set_value(GetCurrentThreadId());
      int result = 1;
      // Starting at 1 runs the loop at least once; GetMessageA returns 0 only for WM_QUIT, which
      // is still recorded before the loop ends, so the quit's own parameters can be checked.
      while (result != 0) {
        result = GetMessageA(&msg, nullptr, 0, 0);
        m_results.push_back(result);
        m_messages.push_back(msg);
        m_nTaken = m_messages.size();
      }
      // A look that finds nothing here means GetMessageA removed the WM_QUIT rather than leaving
      // it at the head of the queue.
      m_bQueueEmptyAfterQuit = !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    });
    m_nId = idKnown.get();
  }
  ~CReceiver() {
    // After WaitForQuit has joined there is nothing to end; otherwise a WM_QUIT ends the loop so
    // the join cannot hang.
    if (!m_thread.joinable()) return;
    PostThreadMessageA(m_nId, WM_QUIT, 0, 0);
    m_thread.join();
  }

  DWORD Id() const { return m_nId; }
  std::size_t Taken() const { return m_nTaken; }
  // Waits until the thread has taken a WM_QUIT; then the records may be read.
  void WaitForQuit() { m_thread.join(); }

  // Written only on the receiver's thread, without a lock: read them only after WaitForQuit, whose
  // join orders the writes before the reads.
  std::vector<int> m_results;
  std::vector<MSG> m_messages;
  bool m_bQueueEmptyAfterQuit = false;

 private:
  std::thread m_thread;
  DWORD m_nId = 0;
  std::atomic<std::size_t> m_nTaken{0};
};

TEST(ThreadIds, AreNonZeroStableAndDistinct) {
  const DWORD mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);

  std::vector<DWORD> ids(4);
  std::vector<std::thread> threads;
  for (DWORD& id : ids) threads.emplace_back([&id] { id = GetCurrentThreadId(); });
  for (std::thread& thread : threads) thread.join();
  std::set<DWORD> distinct(ids.begin(), ids.end());
  distinct.insert(mine);
  EXPECT_EQ(distinct.size(), ids.size() + 1);
  EXPECT_EQ(distinct.count(0), 0u);
}

TEST(PostThreadMessage, ReachesOnlyAThreadThatHasAQueue) {
  // A live thread that never asked for its queue.
  std::promise<DWORD> idWithoutQueue;
  std::promise<void> end;
  // Never peeks or gets, so it has no queue; waiting on end keeps it alive while it is posted to.
  std::thread withoutQueue([&] {
    idWithoutQueue.set_value(GetCurrentThreadId());
    end.get_future().wait();
  });

  // A thread that had a queue and has ended.
  DWORD endedId = 0;
  std::thread ended([&] {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    endedId = GetCurrentThreadId();
  });
  // Joined before posting, so this id belongs to a thread whose queue existed and is gone.
  ended.join();

  CReceiver live;

  struct Case {
    const char* what;
    DWORD id;
    bool accepted;
  };
  const Case cases[] = {
      {"id 0", 0, false},
      {"an id never handed out", std::numeric_limits<DWORD>::max(), false},
      {"a live thread without a queue", idWithoutQueue.get_future().get(), false},
      {"a thread that has ended", endedId, false},
      {"a live thread with a queue", live.Id(), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PostThreadMessageA(c.id, 1235, 0, 0), c.accepted) << c.what;
  }
  end.set_value();
  withoutQueue.join();
}

TEST(GetMessage, TakesMessagesInPostingOrderAndEndsOnQuit) {
  CReceiver receiver;
  const MSG posted[] = {
      {nullptr, 1235, 0, -1},
      {nullptr, WM_TIMER, std::numeric_limits<WPARAM>::max(), std::numeric_limits<LPARAM>::min()},
      {nullptr, 1, 7, 8},
      {nullptr, WM_QUIT, 3, 4},
  };
  for (const MSG& msg : posted) {
    ASSERT_TRUE(PostThreadMessageA(receiver.Id(), msg.message, msg.wParam, msg.lParam));
  }
  receiver.WaitForQuit();

  // Three ordinary messages give 1 each; the WM_QUIT gives 0 and is still written into the MSG
  // checked at index 3.
  EXPECT_EQ(receiver.m_results, (std::vector<int>{1, 1, 1, 0}));
  ASSERT_EQ(receiver.m_messages.size(), std::size(posted));
  for (std::size_t i = 0; i < std::size(posted); ++i) {
    EXPECT_TRUE(SameMessage(receiver.m_messages[i], posted[i])) << "message " << i;
  }
  EXPECT_TRUE(receiver.m_bQueueEmptyAfterQuit) << "WM_QUIT was left in the queue";
}

TEST(GetMessage, WaitsForAPostFromAnotherThread) {
  CReceiver receiver;
  // Real time: the pause can only catch a receiver that returns from an empty queue, not prove
  // that it waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(receiver.Taken(), 0u) << "returned from an empty queue";
  ASSERT_TRUE(PostThreadMessageA(receiver.Id(), 1240, 0, 0));
  EXPECT_TRUE(Eventually([&] { return receiver.Taken() == 1; }));
}

TEST(GetMessage, RefusesANullMessageOrAWindowFilter) {
  // The test's thread keeps its queue across tests, so leftovers are cleared before the one
  // message is posted.
  DrainOwnQueue();
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), 1235, 0, 0));
  CQueueWindow window;
  MSG msg;
  // A message is waiting, so a wrong answer is 1, not a hang.
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
  // A window filter is refused outright with -1, even with a thread message waiting.
  EXPECT_EQ(GetMessageA(&msg, &window, 0, 0), -1);
  // With a window filter a look returns false, and the next line shows the thread message was left
  // queued.
  EXPECT_FALSE(PeekMessageA(&msg, &window, 0, 0, PM_REMOVE));
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  DrainOwnQueue();
}

TEST(PeekMessage, LooksWithoutTakingOrTakes) {
  MSG msg;
  DrainOwnQueue();
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), 1236, 5, 6));

  // Two looks in a row both see the same message, so PM_NOREMOVE takes nothing.
  for (int look = 0; look < 2; ++look) {
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(SameMessage(msg, MSG{nullptr, 1236, 5, 6}));
  }
  msg = MSG{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(SameMessage(msg, MSG{nullptr, 1236, 5, 6}));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageFilter, TakesTheFirstMessageInRangeAndQuitAlways) {
  struct Case {
    std::vector<UINT> queued;
    UINT filterMin;
    UINT filterMax;
    UINT taken;  // 0: nothing passes
  };
  // Traced on {1234, 1240, 1300}: 0..0 means no filter and takes 1234; 1235..1248 skips 1234 and
  // takes 1240; 1249..2000 takes 1300; 1..10 passes none. In the last case WM_QUIT is taken
  // whatever the range, ahead of the matching 1240.
  const Case cases[] = {
      {{1234, 1240, 1300}, 0, 0, 1234},
      {{1234, 1240, 1300}, 1235, 1248, 1240},
      {{1234, 1240, 1300}, 1249, 2000, 1300},
      {{1234, 1240, 1300}, 1, 10, 0},
      {{1234, WM_QUIT, 1240}, 1235, 1248, WM_QUIT},
  };
  for (const Case& c : cases) {
    DrainOwnQueue();
    for (UINT message : c.queued) {
      ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), message, 0, 0));
    }
    MSG msg{};
    const bool took = PeekMessageA(&msg, nullptr, c.filterMin, c.filterMax, PM_REMOVE);
    EXPECT_EQ(took, c.taken != 0) << c.filterMin << ".." << c.filterMax;
    if (took) {
      EXPECT_EQ(msg.message, c.taken) << c.filterMin << ".." << c.filterMax;
    }

    // Whatever the filter passed over stays queued, in order.
    std::vector<UINT> rest;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) rest.push_back(msg.message);
    std::vector<UINT> expectedRest = c.queued;
    // std::erase drops every equal entry; each case queues distinct numbers, so exactly the taken
    // one goes.
    if (took) std::erase(expectedRest, c.taken);
    EXPECT_EQ(rest, expectedRest) << c.filterMin << ".." << c.filterMax;
  }
}

TEST(PostedMessageLimit, AFullQueueRefusesUntilOneIsTaken) {
  CQueueWindow window;
  struct Case {
    const char* what;
    std::function<bool()> post;
    std::function<bool()> take;
  };
  const Case cases[] = {
      {"thread queue", [] { return PostThreadMessageA(GetCurrentThreadId(), 1235, 0, 0); },
       [] {
         MSG msg;
         return PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
       }},
      {"queue window", [&] { return PostMessageA(&window, 1239, 0, 0); },
       [&] {
         MSG msg;
         return window.TryGet(msg);
       }},
  };
  for (const Case& c : cases) {
    DrainOwnQueue();
    std::size_t accepted = 0;
    while (accepted <= dotlink::kPostedMessageLimit && c.post()) ++accepted;
    // The loop's bound stops at limit + 1 if posts are never refused, so a queue without a limit
    // fails here instead of running on.
    EXPECT_EQ(accepted, dotlink::kPostedMessageLimit) << c.what;
    ASSERT_TRUE(c.take()) << c.what;
    EXPECT_TRUE(c.post()) << c.what;
    while (c.take()) {
    }
  }
}

TEST(Event, StaysSignalledUntilReset) {
  CEvent event;
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(INFINITE));
  EXPECT_TRUE(event.Wait(0)) << "a wait must not reset a manual-reset event";
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, OnTheRealClockTimesOutAndWakesOnSet) {
  CEvent event;
  EXPECT_FALSE(event.Wait(20));

  const auto start = std::chrono::steady_clock::now();
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.Set();
  });
  // The 20-second time-out is far above the 10-second bound checked below, so passing shows the
  // setter woke the wait, not the time-out.
  EXPECT_TRUE(event.Wait(20'000));
  setter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

class VirtualTimeTest : public ::testing::Test {
 protected:
  CWatchedClock m_clock;
  // Declared after m_clock so the clock exists before it is installed and outlives the scope that
  // installs it.
  dotlink::CScopedClock m_scopedClock{m_clock};
};

TEST_F(VirtualTimeTest, EventWaitEndsExactlyAtItsTimeout) {
  for (std::uint32_t timeoutMs : {1u, 2000u, 6000u}) {
    CEvent event;
    // Each time-out, from 1 ms up, must end the wait with false at exactly that virtual time.
    EXPECT_FALSE(ExpectTimeoutOf(m_clock, Ms(timeoutMs), [&] { return event.Wait(timeoutMs); }))
        << timeoutMs << " ms";
  }
}

TEST_F(VirtualTimeTest, SetWakesAnEventWaiterWithoutTheClockMoving) {
  CEvent event;
  const std::uint64_t readsBefore = m_clock.Reads();
  auto waited = std::async(std::launch::async, [&] { return event.Wait(6000); });
  // A clock read shows the waiter has begun timing its wait, so the Set below lands while it
  // waits.
  ASSERT_TRUE(Eventually([&] { return m_clock.Reads() > readsBefore; }));
  event.Set();
  EXPECT_TRUE(waited.get());
  // The virtual clock never moved, so the wake came from Set and not from the time-out.
  EXPECT_EQ(m_clock.Now(), 0);
}

TEST(PostMessage, ToANullWindowFails) { EXPECT_FALSE(PostMessageA(nullptr, 1239, 0, 0)); }

TEST(QueueWindow, HandsOutMessagesInOrderStampedWithItself) {
  CQueueWindow window;
  MSG msg;
  EXPECT_FALSE(window.TryGet(msg));
  const MSG posted[] = {
      {&window, 1239, 0, -1},
      {&window, 1243, 0x1234, 3},
      {&window, 1249, std::numeric_limits<WPARAM>::max(), std::numeric_limits<LPARAM>::min()},
  };
  // Each post gets the window stamped as hwnd, which the posted array carries so SameMessage
  // checks it.
  for (const MSG& m : posted) ASSERT_TRUE(PostMessageA(&window, m.message, m.wParam, m.lParam));
  for (const MSG& m : posted) {
    ASSERT_TRUE(window.TryGet(msg));
    EXPECT_TRUE(SameMessage(msg, m)) << m.message;
  }
  EXPECT_FALSE(window.TryGet(msg));
}

TEST_F(VirtualTimeTest, QueueWindowWaitEndsExactlyAtItsTimeout) {
  CQueueWindow window;
  MSG msg;
  EXPECT_FALSE(ExpectTimeoutOf(m_clock, Ms(2000), [&] { return window.Wait(msg, 2000); }));
}

TEST_F(VirtualTimeTest, QueueWindowWaitTakesAMessagePostedFromAnotherThread) {
  CQueueWindow window;
  const std::uint64_t readsBefore = m_clock.Reads();
  auto waited = std::async(std::launch::async, [&] {
    MSG msg{};
    const bool got = window.Wait(msg, 6000);
    return got && SameMessage(msg, MSG{&window, 1245, 9, 10});
  });
  ASSERT_TRUE(Eventually([&] { return m_clock.Reads() > readsBefore; }));
  // Posted from a thread of its own, which then ends; the message must still reach the waiter.
  std::thread poster([&] { PostMessageA(&window, 1245, 9, 10); });
  poster.join();
  EXPECT_TRUE(waited.get());
  EXPECT_EQ(m_clock.Now(), 0);
}

}  // namespace
