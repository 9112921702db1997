// SPDX-License-Identifier: GPL-3.0-or-later
// The exit statuses of dotlink-cli. 130 is what a shell reports for a
// program ended by SIGINT, so scripts read a Ctrl+C the usual way.
#pragma once

enum ExitStatus {
  kExitOk = 0,
  kExitFailed = 1,        // a listing or at least one file failed
  kExitUsage = 2,         // a command line, --simulate folder or --trace file that cannot be used
  kExitNoDisplay = 3,     // no display answered, or the connection was lost
  kExitInterrupted = 130  // Ctrl+C: stopped once the current request had ended (SIGTERM
                          // gives 143, SIGHUP 129: 128 + the signal's number)
};
