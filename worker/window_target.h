// SPDX-License-Identifier: GPL-3.0-or-later
// Window handles: where the worker posts its results.
//
// A window is anything that can take a posted message from any thread and
// hand it to its own thread later: the dialog posts an event to itself, the
// command line program and the tests use CQueueWindow.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "worker/thread_messages.h"

class IWindowTarget {
 public:
  virtual ~IWindowTarget() = default;
  // Queues the message for the window's thread; callable from any thread.
  // False when the window refuses it.
  virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Posts to `hwnd`; false for a null window or when the window refuses.
bool PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A window that keeps its messages in a queue of its own, in posting order,
// each stamped with this window as its hwnd. Thread-safe.
class CQueueWindow final : public IWindowTarget {
 public:
  CQueueWindow() = default;
  CQueueWindow(const CQueueWindow&) = delete;
  CQueueWindow& operator=(const CQueueWindow&) = delete;

  // False once dotlink::kPostedMessageLimit messages wait unread.
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Takes the oldest message, waiting up to `timeoutMs` on the clock
  // (INFINITE: for good). False when none came in time.
  bool Wait(MSG& msg, std::uint32_t timeoutMs);
  // Takes the oldest message if there is one.
  bool TryGet(MSG& msg);

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::deque<MSG> m_messages;
};
