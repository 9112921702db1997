// Ctrl+C (SIGINT) as a request to stop between two requests to the display.
//
// The worker cannot be cut in the middle of a request without losing track
// of the display's state, so the handler only raises a flag; the program
// looks at it whenever a request has ended and stops there.
#pragma once

#include <signal.h>

namespace dotlink {

// Installs the SIGINT handler. False when the system refuses it (Ctrl+C
// then ends the program the default way).
bool InstallInterruptHandler();
// True once Ctrl+C has been pressed.
bool InterruptRequested();
// True the first time it is called after Ctrl+C, false before and after:
// lets the program say once that it heard it.
bool FirstNoticeOfInterrupt();

// Keeps SIGINT away from the calling thread while it lives, so threads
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
