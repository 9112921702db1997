// SPDX-License-Identifier: GPL-3.0-or-later
// get -r: the jobs that copy a display directory and everything below it
// into a local folder, found by listing each directory once before the
// first file moves, so the time left covers the whole tree.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/job.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/session.h"
#include "worker/tree_walk.h"

namespace dotlink {

// Appends, for `deviceDirectory` (window form, \U Disk\BOOKS\ or \ for all
// storages) and each directory below it: making its local folder, copying
// each of its files, then its sub-directories the same way. A local name is
// the display name without trailing blanks and dots. A failed listing, and
// a name that is not one plain path component, is reported and left out;
// the rest goes on.
EEnd PlanTreeCopy(IDisplaySession& session, const std::string& deviceDirectory,
                  const std::string& localFolder, CReport& report, const CProgress& progress,
                  std::vector<Job>* jobs);

}  // namespace dotlink
