// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the automation server's switches, matched the way the
// program's original framework matches them (-X or /X, any case; --X too),
// and the options of this program.
#pragma once

#include <string>
#include <vector>

struct CCommandLineInfo {
  enum ShellCommand { FileNew, AppRegister, AppUnregister };

  ShellCommand m_nShellCommand = FileNew;
  bool m_bRunEmbedded = false;      // Embedding: started by the session bus for a client
  bool m_bRunAutomated = false;     // Automation: likewise
  std::string m_strSimulateFolder;  // --simulate DIR; empty: the real bridges
  std::string m_strTraceFile;       // --trace FILE; empty: no trace
  bool m_bVerbose = false;          // --verbose
  bool m_bMayBorrow = true;         // --no-borrow: false
  bool m_bListAhead = true;         // --no-list-ahead: false
};

// Fills `info` from the arguments after the program name. Unknown switches and
// plain words are ignored, as the original framework ignores them. False, with
// `error` set, only for an option of this program that is missing its value.
bool ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info,
                      std::string& error);
