// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C (SIGINT) as a request to stop between two requests to the display,
// and SIGTERM (a shutdown, `kill`) and SIGHUP (the terminal closed) the same
// way. Ctrl+Z (SIGTSTP) waits for the same point, then the program stops
// itself as a job; after `fg` (SIGCONT) it goes on where it stopped.
//
// The worker cannot be cut in the middle of a request without losing track
// of the display's state, so the handler only raises a flag; the program
// looks at it whenever a request has ended and stops there. A paste cut off
// mid-content would be worse still: the display takes the line falling
// silent as the end of the request and could store the part that came as
// the whole file. A process stopped mid-request cuts it just the same: the
// line falls silent, and the replies the display sends meanwhile overflow
// the system's input queue.
#pragma once

namespace dotlink {

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGTSTP. False when
// the system refuses one (that signal then acts the default way, at once).
bool InstallInterruptHandler();
// True once Ctrl+C has been pressed (or another of the signals came).
bool InterruptRequested();
// The exit status a shell reports for a program the first of those signals
// ended: 128 + its number (130 for Ctrl+C).
int InterruptExitStatus();
// True the first time it is called after Ctrl+C, false before and after:
// lets the program say once that it heard it.
bool FirstNoticeOfInterrupt();

// True the first time it is called after a Ctrl+Z that has not yet stopped
// the program, false before and after, and once Ctrl+C came as well (the
// program then ends rather than stops).
bool FirstNoticeOfSuspend();
// Call where no request is under way. After a Ctrl+Z, stops the program as
// the shell's job control expects (SIGTSTP with its default action) and
// returns once it is continued, with the handler back in place. Does
// nothing when no Ctrl+Z came, or when Ctrl+C came too. A stop signal sent
// while the program was stopped is seen by InterruptRequested() on return.
// True when the program was stopped and has been continued.
bool SuspendIfRequested();

// Waits, however long it takes, until `fd` has something to read (true), or
// until Ctrl+C, another stop signal or Ctrl+Z comes (false; false too when
// `fd` cannot be waited on). For a question to the user, where no request
// is under way.
bool WaitForInput(int fd);

// Writes a line to standard error while a request is under way. A program
// put in the background (`bg`) on a terminal set to `stty tostop` would be
// stopped by SIGTTOU when it writes, in the middle of the request; this
// line goes through instead.
void SayDuringRequest(const char* text);

}  // namespace dotlink
