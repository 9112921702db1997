// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/stop_signal_block.h"

#include <pthread.h>

namespace dotlink {

// Saves the caller's mask in m_previous while blocking, so the destructor restores exactly that
// mask, including any of these signals the caller already had blocked.
CStopSignalBlock::CStopSignalBlock() {
  sigset_t stop;
  sigemptyset(&stop);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGTSTP}) sigaddset(&stop, signal);
  ::pthread_sigmask(SIG_BLOCK, &stop, &m_previous);
}

CStopSignalBlock::~CStopSignalBlock() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

}  // namespace dotlink
