// SPDX-License-Identifier: GPL-3.0-or-later
// Thread messages: a message queue per thread, in the shape of the Win32
// calls the worker code is written against.
//
// A thread gets its queue on its first PeekMessageA or GetMessageA; from then
// on other threads can post to it by its id until the thread ends, when the
// queue and whatever is still in it go away. Thread ids are our own: handed
// out by GetCurrentThreadId (or by BeginThread before the thread runs), never
// 0 and never reused within a process.
//
// Worker threads own no windows, so only thread messages (hwnd null) are
// ever queued here; window messages go to an IWindowTarget (window_target.h).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <memory>

using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

class IWindowTarget;
using HWND = IWindowTarget*;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;

// PeekMessageA: leave the message in the queue, or take it out.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// The calling thread's id; the first call on a thread hands one out.
DWORD GetCurrentThreadId();

// Appends a message to the queue of thread `threadId`. False for id 0, for a
// thread without a queue (it has not peeked yet, or it has ended) and for a
// full queue.
bool PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// Takes the first message within [filterMin, filterMax] (0, 0: any) from the
// calling thread's queue, waiting for one if there is none; WM_QUIT passes
// every filter. Returns 0 for WM_QUIT, 1 for any other message and -1 when
// `msg` is null or `hwnd` is not null (no window belongs to this thread).
int GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);

// As GetMessageA, but returns at once: true when a message was there. With
// PM_NOREMOVE the message stays queued.
bool PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);

// Thread messages have no window procedure to go to: this has no effect and
// returns 0.
LRESULT DispatchMessageA(const MSG* msg);

namespace dotlink {

// Messages a queue holds before posts to it are refused, as on Windows.
inline constexpr std::size_t kPostedMessageLimit = 10000;

// A thread started by BeginThread. Join waits for its end; a handle dropped
// without Join lets the thread run on detached.
class CThreadHandle {
 public:
  CThreadHandle() = default;
  ~CThreadHandle();
  CThreadHandle(const CThreadHandle&) = delete;
  CThreadHandle& operator=(const CThreadHandle&) = delete;

  void Join();

 private:
  friend std::unique_ptr<CThreadHandle> BeginThread(unsigned (*)(void*), void*, const char*,
                                                    DWORD*);
  pthread_t m_thread{};
  bool m_bAttached = false;  // started, and neither joined nor detached
};

// Runs entry(param) on a new thread, as _beginthreadex does, and stores the
// thread's id in *threadId. The thread carries that id from its first
// instruction, so posts to it succeed as soon as it has made its queue.
// `name` (may be null) labels the thread for debuggers, cut to the system's
// 15 characters. Returns null, and leaves *threadId alone, when no thread
// could be created.
std::unique_ptr<CThreadHandle> BeginThread(unsigned (*entry)(void*), void* param, const char* name,
                                           DWORD* threadId);

// Runs `hook` on every thread BeginThread starts, before its entry. Lets
// tests hold a new thread back the way a loaded machine can; null removes it.
void SetThreadStartHook(void (*hook)());

}  // namespace dotlink
