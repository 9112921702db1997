#include "cli/interrupt.h"

#include <pthread.h>

#include <atomic>

namespace dotlink {

namespace {

std::atomic<bool> g_bInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
bool g_bNoticed = false;  // main thread only

extern "C" void OnInterrupt(int) { g_bInterrupted.store(true, std::memory_order_relaxed); }

}  // namespace

bool InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Calls the program is in when Ctrl+C comes (waits, file writes) go on.
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGINT, &action, nullptr) == 0;
}

bool InterruptRequested() { return g_bInterrupted.load(std::memory_order_relaxed); }

bool FirstNoticeOfInterrupt() {
  if (!InterruptRequested() || g_bNoticed) return false;
  g_bNoticed = true;
  return true;
}

CInterruptBlock::CInterruptBlock() {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &interrupt, &m_previous);
}

CInterruptBlock::~CInterruptBlock() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

}  // namespace dotlink
