// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C (SIGINT) as a request to stop between two requests to the display,
// and SIGTERM (a shutdown, `kill`) and SIGHUP (the terminal closed) the same
// way.
//
// The worker cannot be cut in the middle of a request without losing track
// of the display's state, so the handler only raises a flag; the program
// looks at it whenever a request has ended and stops there. A paste cut off
// mid-content would be worse still: the display takes the line falling
// silent as the end of the request and could store the part that came as
// the whole file.
#pragma once

#include <signal.h>

namespace dotlink {

// Installs the handler for SIGINT, SIGTERM and SIGHUP. False when the system
// refuses one (that signal then ends the program the default way).
bool InstallInterruptHandler();
// True once Ctrl+C has been pressed (or another of the signals came).
bool InterruptRequested();
// The exit status a shell reports for a program the first of those signals
// ended: 128 + its number (130 for Ctrl+C).
int InterruptExitStatus();
// True the first time it is called after Ctrl+C, false before and after:
// lets the program say once that it heard it.
bool FirstNoticeOfInterrupt();

// Keeps those signals away from the calling thread while it lives, so threads
// started meanwhile inherit the block and the signal always lands on the
// thread that started them. A worker that caught it could have a read of the
// bridge cut short, which would fail the request under way.
class CInterruptBlock {
 public:
  CInterruptBlock();
  ~CInterruptBlock();
  CInterruptBlock(const CInterruptBlock&) = delete;
  CInterruptBlock& operator=(const CInterruptBlock&) = delete;

 private:
  sigset_t m_previous;
};

}  // namespace dotlink
