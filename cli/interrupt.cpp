// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/interrupt.h"

#include <pthread.h>

#include <atomic>

namespace dotlink {

namespace {

// The first signal's number; 0 until one came.
std::atomic<int> g_nSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
bool g_bNoticed = false;  // main thread only

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  g_nSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

}  // namespace

bool InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Calls the program is in when Ctrl+C comes (waits, file writes) go on.
  action.sa_flags = SA_RESTART;
  bool installed = true;
  for (const int signal : kStopSignals)
    installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
  return installed;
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

CInterruptBlock::CInterruptBlock() {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  for (const int signal : kStopSignals) sigaddset(&interrupt, signal);
  ::pthread_sigmask(SIG_BLOCK, &interrupt, &m_previous);
}

CInterruptBlock::~CInterruptBlock() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

}  // namespace dotlink
