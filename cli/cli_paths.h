// SPDX-License-Identifier: GPL-3.0-or-later
// Device paths as typed on the command line: the window's form
// (\U Disk\BOOKS\) or the same with forward slashes (/U Disk/BOOKS/).
#pragma once

#include <string>
#include <string_view>

#include "link/paste_rules.h"

namespace dotlink {

// A directory in the window's form: leading and trailing backslash ("\" for
// the top level).
std::string DeviceDirectory(std::string_view typed);
// A file in the window's form: leading backslash, no trailing one. Empty when
// the text names no file.
std::string DeviceFile(std::string_view typed);

}  // namespace dotlink
