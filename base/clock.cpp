// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"

#include <chrono>
#include <thread>

namespace dotlink {

// The flag is stored under the mutex so that a sleeper in CRealClock::SleepUntil cannot test it,
// miss the store and then wait through the notify. The notify comes after the lock is released.
void CStopSignal::Raise() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRaised.store(true, std::memory_order_release);
  }
  m_wake.notify_all();
}

// Only clears the flag and wakes nobody. A sleep started after this runs to its deadline unless
// the signal is raised again.
void CStopSignal::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bRaised.store(false, std::memory_order_release);
}

TimeNs CRealClock::Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool CRealClock::SleepUntil(TimeNs deadline, CStopSignal* stop) {
  const auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline));
  if (stop == nullptr) {
    std::this_thread::sleep_until(until);
    return true;
  }
  std::unique_lock<std::mutex> lock(stop->m_mutex);
  // wait_until returns the predicate's value when it ends: true when the signal was raised, false
  // at the deadline. The negation turns that into this method's result, and the predicate absorbs
  // spurious wake-ups.
  return !stop->m_wake.wait_until(lock, until, [stop] { return stop->IsRaised(); });
}

bool CVirtualClock::SleepUntil(TimeNs deadline, CStopSignal* stop) {
  if (stop != nullptr && stop->IsRaised()) return false;
  TimeNs now = m_now.load(std::memory_order_acquire);
  // Moves the clock forward only. Suppose now is 100, the deadline is 250 and another thread sets
  // 300: the failed exchange reloads 300, and 300 < 250 is false, so the loop stops.
  while (now < deadline && !m_now.compare_exchange_weak(now, deadline)) {
  }
  return true;
}

namespace {
CRealClock g_realClock;
std::atomic<IClock*> g_clock{&g_realClock};
}  // namespace

IClock& Clock() { return *g_clock.load(std::memory_order_acquire); }

void SetClock(IClock* clock) {
  g_clock.store(clock != nullptr ? clock : &g_realClock, std::memory_order_release);
}

}  // namespace dotlink
