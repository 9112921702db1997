// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/interrupt.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>

namespace dotlink {

namespace {

// The first signal's number; 0 until one came.
std::atomic<int> g_nSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
// Set by Ctrl+Z, cleared when the program stops for it.
std::atomic<bool> g_bSuspend{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
bool g_bNoticed = false;         // main thread only
bool g_bSuspendNoticed = false;  // main thread only

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  g_nSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

extern "C" void OnSuspend(int) { g_bSuspend.store(true, std::memory_order_relaxed); }

bool Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Calls the program is in when the signal comes (waits, file writes) go on.
  action.sa_flags = SA_RESTART;
  return ::sigaction(signal, &action, nullptr) == 0;
}

sigset_t SetOf(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  return set;
}

}  // namespace

bool InstallInterruptHandler() {
  bool installed = true;
  for (const int signal : kStopSignals) installed = Install(signal, OnInterrupt) && installed;
  // A program started with Ctrl+Z ignored (by a parent that runs no job
  // control) keeps it ignored.
  struct sigaction inherited {};
  if (::sigaction(SIGTSTP, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
    return installed;
  return Install(SIGTSTP, OnSuspend) && installed;
}

bool InterruptRequested() { return g_nSignal.load(std::memory_order_relaxed) != 0; }

int InterruptExitStatus() {
  const int signal = g_nSignal.load(std::memory_order_relaxed);
  return 128 + (signal != 0 ? signal : SIGINT);
}

bool FirstNoticeOfInterrupt() {
  if (!InterruptRequested() || g_bNoticed) return false;
  g_bNoticed = true;
  return true;
}

bool FirstNoticeOfSuspend() {
  if (!g_bSuspend.load(std::memory_order_relaxed) || InterruptRequested() || g_bSuspendNoticed)
    return false;
  g_bSuspendNoticed = true;
  return true;
}

bool SuspendIfRequested() {
  if (!g_bSuspend.load(std::memory_order_relaxed) || InterruptRequested()) return false;
  // What was printed reaches the terminal or the pipe before the stop.
  std::fflush(stdout);
  std::fflush(stderr);
  // SIGTSTP stays held back until the default action is in place and one is
  // pending, so a Ctrl+Z typed now merges with it and one fg goes on.
  const sigset_t suspend = SetOf(SIGTSTP);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &suspend, &previous);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  g_bSuspend.store(false, std::memory_order_relaxed);
  g_bSuspendNoticed = false;
  // SIGTSTP rather than SIGSTOP: in a process group no shell watches (an
  // orphaned one) the system drops it and the program goes on, where
  // SIGSTOP would leave it stopped with nobody to continue it.
  ::raise(SIGTSTP);
  // The program stops in this call and returns from it after SIGCONT.
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  Install(SIGTSTP, OnSuspend);
  return true;
}

bool WaitForInput(int fd) {
  // The signals stay held back between the look at the flags and the wait,
  // which lets them in: one that comes in between ends the wait at once.
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : kStopSignals) sigaddset(&signals, signal);
  sigaddset(&signals, SIGTSTP);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &signals, &previous);
  bool ready = false;
  if (!InterruptRequested() && !g_bSuspend.load(std::memory_order_relaxed)) {
    pollfd input{fd, POLLIN, 0};
    ready = ::ppoll(&input, 1, nullptr, &previous) == 1 && (input.revents & POLLNVAL) == 0;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ready;
}

void SayDuringRequest(const char* text) {
  // With SIGTTOU held back on the writing thread, the terminal takes the
  // write even from the background.
  const sigset_t output = SetOf(SIGTTOU);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &output, &previous);
  std::fputs(text, stderr);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace dotlink
