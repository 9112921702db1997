// SPDX-License-Identifier: GPL-3.0-or-later
// CThread: the base of a worker thread driven by thread messages.
//
// Start creates the thread and waits until its message queue exists, so that
// nobody posts into the void. The thread's loop hands the system's own
// messages (1235..1248) and WM_TIMER to OnThreadMessage, one at a time in
// posting order. Stop posts WM_QUIT behind whatever is queued and waits for
// the loop to end.
//
// Stop gives up waiting after kStopWaitMs: it then clears the fields as if the
// thread had ended, but keeps the thread's handle aside (the abandoned
// thread). That thread still finishes its current message and everything
// queued before the quit, calling OnThreadMessage on this object, and only
// then leaves. Therefore:
//   - Start refuses (false) while an abandoned thread is still busy, so two
//     loops never run on one object;
//   - the destructor waits for an abandoned thread before it frees anything;
//   - a subclass whose OnThreadMessage uses its own members must make its
//     requests end promptly once asked to stop, and must call
//     WaitForAbandonedThread() in its destructor (after its own Stop) so that
//     those members outlive the last request.
//
// Start, Stop and GetThreadId belong to the owner's thread; calling Stop
// from the worker thread itself is not supported.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "worker/event.h"
#include "worker/thread_messages.h"

class CThread {
 public:
  static constexpr std::uint32_t kStartWaitMs = 2000;  // for the new thread's queue
  static constexpr std::uint32_t kStopWaitMs = 6000;   // for the loop to end
  // The system's own messages, handed to OnThreadMessage (with WM_TIMER).
  static constexpr UINT kFirstThreadMessage = 1235;  // 0x4D3
  static constexpr UINT kLastThreadMessage = 1248;   // 0x4E0

  CThread();
  // Not virtual: owners hold the concrete class. Stops the thread first.
  ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  virtual void Initialize() = 0;
  virtual void Release() = 0;
  virtual void OnThreadMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // Starts the thread unless there is one, with the stop signals blocked on
  // it (worker/stop_signal_block.h), and waits up to kStartWaitMs for its
  // queue. True when a thread exists afterwards and, if this call created
  // it, it reported ready in time. A thread that was late keeps its place:
  // the next Start returns true at once.
  bool Start();
  // Ends the thread: false when there was none. Waits up to kStopWaitMs.
  bool Stop();
  // The thread's id while it runs its loop, else 0 (posting to 0 fails).
  DWORD GetThreadId() const;

  static unsigned ThreadProc(void* param);
  unsigned Run();

 protected:
  // Waits, however long it takes, until a thread that Stop gave up on has
  // left its loop.
  void WaitForAbandonedThread();

  std::unique_ptr<dotlink::CThreadHandle> m_hThread;  // null while no thread exists
  DWORD m_nThreadId = 0;
  std::atomic<bool> m_bRunning{false};  // set by the thread, cleared by Stop
  std::unique_ptr<CEvent> m_hEvent;     // the start and stop handshake
  char m_szName[32] = {};

 private:
  // True once the loop has ended, waiting up to `timeoutMs` for that.
  bool WaitForLoopEnd(std::uint32_t timeoutMs);

  std::unique_ptr<dotlink::CThreadHandle> m_hAbandonedThread;
  // Set by Stop before it posts the quit; a thread that makes its queue only
  // after that post failed finds it here and quits on its own.
  std::atomic<bool> m_bQuitRequested{false};
  // Set by the thread when its loop has ended, just before the final signal.
  std::atomic<bool> m_bLoopEnded{false};
};
