// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of dotlink-cli once a display answered. Each returns the
// program's exit status.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/progress.h"
#include "cli/session.h"

namespace dotlink {

// ls DEVICE-DIR: the rows on standard output, kind and name by a tab.
int RunList(IDisplaySession& session, const std::string& typedDirectory);
// get DEVICE-FILE LOCAL-FILE
int RunGet(IDisplaySession& session, const std::string& typedFile, const std::string& localFile,
           EReplace replace, const CProgress& progress);
// get -r DEVICE-DIR LOCAL-DIR: the tree below DEVICE-DIR lands in LOCAL-DIR.
int RunGetTree(IDisplaySession& session, const std::string& typedDirectory,
               const std::string& localFolder, EReplace replace, const CProgress& progress);
// put LOCAL-FILE... DEVICE-DIR: `operands` as typed, the directory last.
int RunPut(IDisplaySession& session, const std::vector<std::string>& operands, EReplace replace,
           const CProgress& progress);

}  // namespace dotlink
