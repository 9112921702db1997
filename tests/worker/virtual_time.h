// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for waits on virtual time.
//
// A waiter takes its deadline from the clock when it starts waiting; moving
// the clock before that only moves the deadline along. CWatchedClock counts
// its readers, so a test moves time only once the waiter has its deadline,
// and ExpectTimeoutOf checks that a blocking call ends exactly at its
// time-out: not one millisecond early, and not later.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "base/clock.h"

class CWatchedClock final : public dotlink::IClock {
 public:
  dotlink::TimeNs Now() override {
    const dotlink::TimeNs now = m_clock.Now();
    m_nReads.fetch_add(1);
    return now;
  }
  bool SleepUntil(dotlink::TimeNs deadline, dotlink::CStopSignal* stop) override {
    return m_clock.SleepUntil(deadline, stop);
  }
  void Advance(dotlink::TimeNs duration) { m_clock.Advance(duration); }
  std::uint64_t Reads() const { return m_nReads.load(); }

 private:
  dotlink::CVirtualClock m_clock;
  std::atomic<std::uint64_t> m_nReads{0};
};

// Polls `condition` in real time for up to `patience`; true once it holds.
template <class Condition>
bool Eventually(Condition condition,
                std::chrono::milliseconds patience = std::chrono::seconds(10)) {
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Runs `call`, which must read its deadline from `clock` and then block,
// while another thread moves the clock to 1 ms short of `timeout`, checks
// that the call still blocks, and moves it the last millisecond, after which
// the call must end. Returns what `call` returned.
template <class Call>
auto ExpectTimeoutOf(CWatchedClock& clock, dotlink::TimeNs timeout, Call call) {
  const std::uint64_t readsBefore = clock.Reads();
  std::atomic<bool> returned{false};
  bool blockedUntilTheLastMs = false;
  bool endedAtTheTimeout = false;
  std::thread mover([&] {
    // The first read after readsBefore is the waiter taking its deadline.
    while (clock.Reads() == readsBefore && !returned) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    clock.Advance(timeout - dotlink::Ms(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    blockedUntilTheLastMs = !returned;
    clock.Advance(dotlink::Ms(1));
    // A waiter looks at a virtual clock every millisecond; a second of real
    // time is room enough even on a loaded machine.
    endedAtTheTimeout = Eventually([&] { return returned.load(); }, std::chrono::seconds(1));
    if (!endedAtTheTimeout) clock.Advance(dotlink::Ms(1'000'000));  // lets the test go on
  });
  const auto result = call();
  returned = true;
  mover.join();
  EXPECT_TRUE(blockedUntilTheLastMs) << "returned before its time-out";
  EXPECT_TRUE(endedAtTheTimeout) << "still blocked after its time-out";
  return result;
}
