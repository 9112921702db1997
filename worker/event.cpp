// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/event.h"

#include <algorithm>

namespace dotlink {

namespace {
// How often a waiter on a clock other than the real one looks at it again.
constexpr std::chrono::nanoseconds kVirtualRecheck = std::chrono::milliseconds(1);
}  // namespace

TimeNs DeadlineAfterMs(std::uint32_t timeoutMs) {
  if (timeoutMs == INFINITE) return kNoDeadline;
  return Clock().Now() + Ms(timeoutMs);
}

namespace detail {
std::chrono::nanoseconds WaitSlice(IClock& clock, TimeNs remaining) {
  const std::chrono::nanoseconds left(remaining);
  if (dynamic_cast<CRealClock*>(&clock) != nullptr) return left;
  return std::min(left, kVirtualRecheck);
}
}  // namespace detail

}  // namespace dotlink

void CEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSignalled = true;
  }
  m_signalled.notify_all();
}

void CEvent::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bSignalled = false;
}

bool CEvent::Wait(std::uint32_t timeoutMs) {
  return WaitUntil(dotlink::DeadlineAfterMs(timeoutMs));
}

bool CEvent::WaitUntil(dotlink::TimeNs deadline) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return dotlink::WaitOnClockUntil(lock, m_signalled, deadline, [this] { return m_bSignalled; });
}
