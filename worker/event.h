// SPDX-License-Identifier: GPL-3.0-or-later
// CEvent, a manual-reset event, and the clock-aware wait it is built on.
//
// Every time-out is measured on dotlink::Clock(). On the real clock a wait is
// an ordinary condition-variable wait. On any other clock (a test's virtual
// one) time moves only when somebody moves it, so the waiter looks at the
// clock again every millisecond of real time and its time-out ends exactly
// when the clock has been moved past it. A Set wakes the waiter at once in
// both cases.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

#include "base/clock.h"

// A time-out that never ends.
constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

namespace dotlink {

// The deadline that never comes.
inline constexpr TimeNs kNoDeadline = std::numeric_limits<TimeNs>::max();

// Clock().Now() plus `timeoutMs`; kNoDeadline for INFINITE.
TimeNs DeadlineAfterMs(std::uint32_t timeoutMs);

namespace detail {
// How long a waiter may sleep on its condition variable before it looks at
// `clock` again, when `remaining` is left until its deadline.
std::chrono::nanoseconds WaitSlice(IClock& clock, TimeNs remaining);
}  // namespace detail

// Waits on `wake` (with `lock` held) until `ready()` is true or the clock has
// reached `deadline`. Returns whether `ready()` became true.
template <class Ready>
bool WaitOnClockUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                      TimeNs deadline, Ready ready) {
  if (deadline == kNoDeadline) {
    wake.wait(lock, ready);
    return true;
  }
  IClock& clock = Clock();
  while (!ready()) {
    const TimeNs remaining = deadline - clock.Now();
    if (remaining <= 0) return false;
    wake.wait_for(lock, detail::WaitSlice(clock, remaining));
  }
  return true;
}

}  // namespace dotlink

// Manual-reset event, created not signalled: once Set it stays signalled, and
// releases every waiter, until Reset. Thread-safe.
class CEvent {
 public:
  CEvent() = default;
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Set();
  void Reset();
  // True when the event is (or becomes) signalled within `timeoutMs` on the
  // clock; 0 only looks, INFINITE waits for good.
  bool Wait(std::uint32_t timeoutMs);
  // As Wait, up to a deadline on the clock.
  bool WaitUntil(dotlink::TimeNs deadline);

 private:
  std::mutex m_mutex;
  std::condition_variable m_signalled;
  bool m_bSignalled = false;
};
