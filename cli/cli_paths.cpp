// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_paths.h"

namespace dotlink {

namespace {

// Turns each '/' into '\' and adds a leading backslash when one is missing, so "U Disk/BOOKS"
// becomes "\U Disk\BOOKS" and "" becomes "\".
std::string Backslashed(std::string_view typed) {
  std::string path(typed);
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.empty() || path.front() != '\\') path.insert(path.begin(), '\\');
  return path;
}

}  // namespace

std::string DeviceDirectory(std::string_view typed) {
  std::string path = Backslashed(typed);
  if (path.back() != '\\') path.push_back('\\');
  return path;
}

std::string DeviceFile(std::string_view typed) {
  std::string path = Backslashed(typed);
  // A path that ends in a backslash names a directory, and empty text also lands here, as "\".
  if (path.back() == '\\') return {};
  return path;
}

}  // namespace dotlink
