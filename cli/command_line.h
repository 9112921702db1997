// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of dotlink-cli: which command, on what, and its usage
// text.
#pragma once

#include <string>
#include <vector>

namespace dotlink {

enum class ECommand {
  Help,     // --help, -h
  Version,  // --version
  List,     // ls DEVICE-DIR
  Get,      // get DEVICE-FILE LOCAL-FILE
  GetTree,  // get -r DEVICE-DIR LOCAL-DIR
  Put,      // put LOCAL-FILE... DEVICE-DIR
  Doctor,   // doctor
};

// What get and put do with a name that exists already where a file goes.
enum class EReplace {
  Always,  // replace it, as cp does
  Ask,     // -i, --interactive: ask on the terminal
  Never,   // -n, --no-clobber: skip it
};

struct CommandLine {
  ECommand command = ECommand::Help;
  bool simulated = false;
  std::string simulateFolder;           // with simulated: --simulate's folder
  bool verbose = false;                 // --verbose
  bool mayBorrow = true;                // --no-borrow: false
  std::string traceFile;                // --trace FILE; empty: no trace
  EReplace replace = EReplace::Always;  // get and put: -i, -n (the later one wins)
  std::vector<std::string> operands;    // as typed, without the command and its options
  std::string problem;                  // after a usage error: what is wrong, or ""
};

// False when the words do not make a command: an unknown command, a wrong
// number of operands, a DEVICE-FILE that names a directory, or a device
// path whose storage is not exactly "U Disk" or "SD Card" (`problem` then
// says so).
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* parsed);

extern const char kUsageText[];

}  // namespace dotlink
