// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/automation/command_line.h"

#include <strings.h>

#include "base/translation.h"

namespace {

// The switch name of `arg` without its -, / or -- prefix; empty for a plain
// word.
std::string SwitchName(const std::string& arg) {
  if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') return arg.substr(2);
  if (arg.size() > 1 && (arg[0] == '-' || arg[0] == '/')) return arg.substr(1);
  return std::string();
}

bool Is(const std::string& name, const char* expected) {
  return ::strcasecmp(name.c_str(), expected) == 0;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info,
                      std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // This program's own options are GNU style and take their exact spelling.
    if (arg == "--simulate") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = N_("--simulate needs the folder of the simulated display");
        return false;
      }
      info.m_strSimulateFolder = args[++i];
      continue;
    }
    if (arg.rfind("--simulate=", 0) == 0) {
      info.m_strSimulateFolder = arg.substr(sizeof("--simulate=") - 1);
      if (info.m_strSimulateFolder.empty()) {
        error = N_("--simulate needs the folder of the simulated display");
        return false;
      }
      continue;
    }
    if (arg == "--verbose") {
      info.m_bVerbose = true;
      continue;
    }
    const std::string name = SwitchName(arg);
    if (Is(name, "Embedding")) {
      info.m_bRunEmbedded = true;
    } else if (Is(name, "Automation")) {
      info.m_bRunAutomated = true;
    } else if (Is(name, "Register") || Is(name, "Regserver")) {
      info.m_nShellCommand = CCommandLineInfo::AppRegister;
    } else if (Is(name, "Unregister") || Is(name, "Unregserver")) {
      info.m_nShellCommand = CCommandLineInfo::AppUnregister;
    }
  }
  return true;
}
