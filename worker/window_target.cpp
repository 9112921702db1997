// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/window_target.h"

#include "worker/event.h"

// A null hwnd gives false and nothing is posted.
bool PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return hwnd != nullptr && hwnd->Post(message, wParam, lParam);
}

bool CQueueWindow::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The limit is checked under the lock, so concurrent posters cannot push the queue past it; a
    // refused message is dropped.
    if (m_messages.size() >= dotlink::kPostedMessageLimit) return false;
    m_messages.push_back(MSG{this, message, wParam, lParam});
  }
  // The waiter is woken after the lock is released, so it need not block on the mutex.
  m_arrived.notify_one();
  return true;
}

bool CQueueWindow::Wait(MSG& msg, std::uint32_t timeoutMs) {
  const dotlink::TimeNs deadline = dotlink::DeadlineAfterMs(timeoutMs);
  std::unique_lock<std::mutex> lock(m_mutex);
  // The predicate returns at once if a message already waits, and ignores spurious wakeups.
  if (!dotlink::WaitOnClockUntil(lock, m_arrived, deadline,
                                 [this] { return !m_messages.empty(); })) {
    return false;
  }
  msg = m_messages.front();
  m_messages.pop_front();
  return true;
}

bool CQueueWindow::TryGet(MSG& msg) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_messages.empty()) return false;
  msg = m_messages.front();
  m_messages.pop_front();
  return true;
}
