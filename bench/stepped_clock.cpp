// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/stepped_clock.h"

#include "worker/event.h"

namespace bench {

namespace {
// A raised stop signal does not notify this clock's sleepers: they look at
// it this often.
constexpr std::chrono::milliseconds kStopLook(1);
}  // namespace

dotlink::TimeNs CSteppedClock::Now() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_now;
}

bool CSteppedClock::SleepUntil(dotlink::TimeNs deadline, dotlink::CStopSignal* stop) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The deadline is entered before waiting, so Look() counts this sleeper and can offer its
  // deadline as next; notify_all wakes a script blocked in AwaitChange.
  const auto mine = m_deadlines.insert(deadline);
  m_changed.notify_all();
  bool stopped = false;
  // The stop signal is polled every kStopLook because raising it notifies nobody; in free mode the
  // sleeper jumps the clock to its own deadline.
  while (m_now < deadline) {
    if (stop != nullptr && stop->IsRaised()) {
      stopped = true;
      break;
    }
    if (m_bFree) {
      m_now = deadline;
      break;
    }
    m_changed.wait_for(lock, kStopLook);
  }
  // Erasing by iterator removes only this sleeper's entry, so another sleeper with the same
  // deadline stays counted.
  m_deadlines.erase(mine);
  m_changed.notify_all();
  return !stopped;
}

CSteppedClock::Sleepers CSteppedClock::Look() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Sleepers sleepers;
  sleepers.count = static_cast<int>(m_deadlines.size());
  // With m_now 100 and deadlines {100, 250}, waking is true and next is 250: upper_bound skips
  // deadlines equal to m_now.
  sleepers.waking = !m_deadlines.empty() && *m_deadlines.begin() <= m_now;
  const auto ahead = m_deadlines.upper_bound(m_now);
  sleepers.next = ahead != m_deadlines.end() ? *ahead : dotlink::kNoDeadline;
  return sleepers;
}

void CSteppedClock::MoveTo(dotlink::TimeNs at) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A smaller `at` is ignored, so the clock never goes back.
    if (at > m_now) m_now = at;
  }
  m_changed.notify_all();
}

void CSteppedClock::AwaitChange(std::chrono::microseconds patience) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait_for(lock, patience);
}

void CSteppedClock::SetFree(bool free) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bFree = free;
  }
  m_changed.notify_all();
}

}  // namespace bench
