// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/automation/command_line.h"

#include <strings.h>

#include <string_view>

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

// True when args[i] is the option `name` ("--simulate"), written as
// `name VALUE` or `name=VALUE`: `value` gets the value (empty when there is
// none) and `i` the last argument taken.
bool TakeOption(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                std::string& value) {
  const std::string& arg = args[i];
  if (arg == name) {
    value = i + 1 < args.size() ? args[++i] : std::string();
    return true;
  }
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info,
                      std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // This program's own options are GNU style and take their exact spelling.
    if (TakeOption(args, i, "--simulate", info.m_strSimulateFolder)) {
      if (info.m_strSimulateFolder.empty()) {
        error = N_("--simulate needs the folder of the simulated display");
        return false;
      }
      continue;
    }
    if (TakeOption(args, i, "--trace", info.m_strTraceFile)) {
      if (info.m_strTraceFile.empty()) {
        error = N_("--trace needs the file to write the trace into");
        return false;
      }
      continue;
    }
    if (arg == "--verbose") {
      info.m_bVerbose = true;
      continue;
    }
    if (arg == "--no-borrow") {
      info.m_bMayBorrow = false;
      continue;
    }
    if (arg == "--no-list-ahead") {
      info.m_bListAhead = false;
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
