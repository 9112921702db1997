// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/automation/registration.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "base/atomic_file.h"
#include "ui/automation/automation_names.h"

namespace {

namespace fs = std::filesystem;

// Files we would write are a few hundred bytes; anything much larger is not
// ours and gets replaced.
constexpr std::uintmax_t kLargestOwnFile = 64 * 1024;

bool HoldsExactly(const std::string& path, const std::string& text) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size != text.size() || size > kLargestOwnFile) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return content == text;
}

// Writes only when the content differs, so that a start that changes nothing
// leaves the files (and their times) alone.
bool WriteIfChanged(const std::string& path, const std::string& text) {
  if (path.empty() || text.empty()) return false;
  if (HoldsExactly(path, text)) return true;
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  if (error) return false;
  return dotlink::WriteFileAtomically(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size());
}

bool RemoveFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  fs::remove(path, error);
  return !error;
}

std::string UnderDataHome(const char* relative) {
  const std::string home = DataHome();
  return home.empty() ? std::string() : home + "/dbus-1/" + relative;
}

bool IsPlainExecChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("/._-+,:@%=").find(static_cast<char>(c)) != std::string_view::npos;
}

// The bus splits Exec like a shell does: a path with spaces or other special
// characters goes in single quotes. Quotes, backslashes and control
// characters are refused, because the activation file's own escaping rules
// would change them on the way.
std::string ExecPath(const std::string& executable) {
  bool plain = true;
  for (unsigned char c : executable) {
    if (c < 0x20 || c == 0x7F || c == '\'' || c == '"' || c == '\\') return std::string();
    plain = plain && IsPlainExecChar(c);
  }
  return plain ? executable : "'" + executable + "'";
}

}  // namespace

std::string DataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share";
  return std::string();
}

std::string ServiceFilePath() {
  return UnderDataHome((std::string("services/") + kBusName + ".service").c_str());
}

std::string InterfaceFilePath() {
  return UnderDataHome((std::string("interfaces/") + kDispatchInterface + ".xml").c_str());
}

std::string ServiceFileText(const std::string& executable) {
  if (executable.empty() || executable[0] != '/') return std::string();
  const std::string exec = ExecPath(executable);
  if (exec.empty()) return std::string();
  return std::string("[D-BUS Service]\nName=") + kBusName + "\nExec=" + exec + " -Automation\n";
}

std::string TypeLibraryText() {
  return std::string(
             "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
             "<!-- Dotlink 1.0: the object at ") +
         kFactoryPath + " on the bus name " + kBusName + " -->\n<node>\n" + kDispatchInterfaceXml +
         "</node>\n";
}

bool UpdateRegistryAll(bool bRegister, const std::string& executable) {
  if (!bRegister) return RemoveFile(ServiceFilePath());
  return WriteIfChanged(ServiceFilePath(), ServiceFileText(executable));
}

bool RegisterTypeLib() { return WriteIfChanged(InterfaceFilePath(), TypeLibraryText()); }

bool UnregisterTypeLib() { return RemoveFile(InterfaceFilePath()); }
