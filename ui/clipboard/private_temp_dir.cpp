// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/clipboard/private_temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The value of an environment variable when it is an absolute path, without
// trailing slashes, so that joining a name adds exactly one.
bool AbsoluteFromEnvironment(const char* name, std::string* value) {
  const char* text = std::getenv(name);
  if (text == nullptr || text[0] != '/') return false;
  *value = text;
  while (!value->empty() && value->back() == '/') value->pop_back();
  return true;
}

std::string PrivateTempDirPath() {
  std::string base;
  if (AbsoluteFromEnvironment("XDG_RUNTIME_DIR", &base)) return base + "/dotlink";
  if (!AbsoluteFromEnvironment("TMPDIR", &base)) base = "/tmp";
  return base + "/dotlink-" + std::to_string(::geteuid());
}

}  // namespace

bool PrivateTempDir(std::string* dir) {
  const std::string path = PrivateTempDirPath();
  if (::mkdir(path.c_str(), 0700) == 0) {
    // The umask may have taken the owner's own bits away.
    if (::chmod(path.c_str(), 0700) != 0) return false;
  } else if (errno != EEXIST) {
    return false;
  }
  // lstat, not stat: a link at the name, wherever it points, is refused.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
  if ((info.st_mode & 0077) != 0 || (info.st_mode & 0700) != 0700) return false;
  *dir = path + "/";
  return true;
}

bool NewPrivateFolder(const std::string& privateDir, std::string* folder) {
  std::string pattern = privateDir + "copy-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  *folder = pattern + "/";
  return true;
}
