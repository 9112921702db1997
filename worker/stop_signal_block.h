// SPDX-License-Identifier: GPL-3.0-or-later
// The stop signals (SIGINT, SIGTERM, SIGHUP, SIGTSTP) belong to the front
// end's thread, which acts on them between two requests to the display. A
// worker that caught one would have its read of the bridge cut short (the
// system ends a wait for the bridge's reply with EINTR whatever SA_RESTART
// says), failing the request under way. A new thread inherits its creator's
// signal mask, so the creator holds them back while it creates the thread:
// the thread has them blocked from its first instruction, and no signal can
// reach it in between.
#pragma once

#include <signal.h>

namespace dotlink {

// Blocks the stop signals on the calling thread while it lives, then puts the
// caller's mask back as it was. Only around a thread's creation: a front end
// that kept them blocked longer would hear them late.
class CStopSignalBlock {
 public:
  CStopSignalBlock();
  ~CStopSignalBlock();
  CStopSignalBlock(const CStopSignalBlock&) = delete;
  CStopSignalBlock& operator=(const CStopSignalBlock&) = delete;

 private:
  sigset_t m_previous;
};

}  // namespace dotlink
