// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace {

// The handled signals; m_previous keeps each one's earlier action at the same index, and the
// destructor restores them by that index.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end for the handler; -1 while no watcher is installed.
std::atomic<int> g_nWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");

// Runs in signal context, so it only writes the number into the pipe; OnReadable later emits it as
// Raised.
extern "C" void OnStopSignal(int signalNumber) {
  // write can change errno under the interrupted code.
  const int savedErrno = errno;
  const int fd = g_nWriteFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal that will be seen: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

CStopSignals::CStopSignals(QObject* parent) : QObject(parent) {
  // One watcher per process: a second finds the descriptor set and stays uninstalled.
  // Non-blocking, so the handler never stalls on a full pipe.
  if (g_nWriteFd.load() >= 0 || ::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_pNotifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
  connect(m_pNotifier, &QSocketNotifier::activated, this, &CStopSignals::OnReadable);
  // Published before the handlers go in, so the first signal finds the pipe.
  g_nWriteFd.store(m_fds[1]);
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  m_bInstalled = true;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (::sigaction(kStopSignals[i], &action, &m_previous[i]) != 0) m_bInstalled = false;
  }
}

CStopSignals::~CStopSignals() {
  if (m_fds[1] < 0) return;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    ::sigaction(kStopSignals[i], &m_previous[i], nullptr);
  // Cleared once the old handlers are back, before the pipe closes.
  g_nWriteFd.store(-1);
  delete m_pNotifier;
  ::close(m_fds[0]);
  ::close(m_fds[1]);
}

void CStopSignals::OnReadable() {
  unsigned char bytes[16];
  // At most 16 signals per wake-up; any more stay readable and wake the notifier again.
  const ssize_t n = ::read(m_fds[0], bytes, sizeof bytes);
  for (ssize_t i = 0; i < n; ++i) emit Raised(bytes[i]);
}
