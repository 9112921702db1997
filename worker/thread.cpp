// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/thread.h"

#include <new>

#include "worker/stop_signal_block.h"

namespace {
bool IsRoutedToHandler(UINT message) {
  return (message >= CThread::kFirstThreadMessage && message <= CThread::kLastThreadMessage) ||
         message == WM_TIMER;
}
}  // namespace

CThread::CThread() : m_hEvent(new (std::nothrow) CEvent) {}

CThread::~CThread() {
  Stop();
  // The thread signals the event as its last act on this object.
  WaitForAbandonedThread();
  m_hEvent.reset();
}

bool CThread::Start() {
  if (m_hThread == nullptr) {
    if (m_hEvent == nullptr) return false;
    if (m_hAbandonedThread != nullptr) {
      if (!m_bLoopEnded.load()) return false;  // still busy with its last request
      WaitForAbandonedThread();
    }
    m_hEvent->Reset();
    m_bRunning = false;
    m_bQuitRequested = false;
    m_bLoopEnded = false;
    {
      // The thread inherits the block: a stop signal is the front end's to
      // take and never cuts a worker's read of the bridge short.
      const dotlink::CStopSignalBlock blocked;
      m_hThread = dotlink::BeginThread(&ThreadProc, this, m_szName, &m_nThreadId);
    }
    if (m_hThread == nullptr) return false;
    if (!m_hEvent->Wait(kStartWaitMs)) return false;
  }
  return m_hThread != nullptr;
}

bool CThread::Stop() {
  if (m_hThread == nullptr) return false;
  m_bQuitRequested = true;
  m_hEvent->Reset();
  PostThreadMessageA(m_nThreadId, WM_QUIT, 0, 0);
  if (WaitForLoopEnd(kStopWaitMs)) {
    m_hThread->Join();  // the loop is over: the thread only returns now
    m_hThread.reset();
  } else {
    m_hAbandonedThread = std::move(m_hThread);
  }
  m_nThreadId = 0;
  m_bRunning = false;
  return true;
}

DWORD CThread::GetThreadId() const { return m_bRunning ? m_nThreadId : 0; }

unsigned CThread::ThreadProc(void* param) { return static_cast<CThread*>(param)->Run(); }

unsigned CThread::Run() {
  MSG msg{};
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
  if (m_bQuitRequested) PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
  m_bRunning = true;
  m_hEvent->Set();

  for (;;) {
    const int result = GetMessageA(&msg, nullptr, 0, 0);
    if (result == 0) break;  // WM_QUIT
    if (result < 0) continue;
    if (IsRoutedToHandler(msg.message)) {
      OnThreadMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    } else {
      DispatchMessageA(&msg);
    }
  }

  m_bLoopEnded = true;
  m_hEvent->Set();  // releases Stop; nothing here touches the object after this
  return 0;
}

void CThread::WaitForAbandonedThread() {
  if (m_hAbandonedThread == nullptr) return;
  m_hAbandonedThread->Join();
  m_hAbandonedThread.reset();
}

bool CThread::WaitForLoopEnd(std::uint32_t timeoutMs) {
  const dotlink::TimeNs deadline = dotlink::DeadlineAfterMs(timeoutMs);
  while (!m_bLoopEnded) {
    if (!m_hEvent->WaitUntil(deadline)) return m_bLoopEnded;
    // A thread that was late to start signals its start here too; the loop's
    // end sets the flag before it signals, so the flag decides.
    m_hEvent->Reset();
  }
  return true;
}
