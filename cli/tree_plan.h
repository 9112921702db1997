// get -r: the jobs that copy a display directory and everything below it
// into a local folder, found by listing each directory once before the
// first file moves, so the time left covers the whole tree.
#pragma once

#include <string>
#include <vector>

#include "cli/job.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/session.h"

namespace dotlink {

// Deeper directories are reported and left out: a display whose directory
// holds itself (a damaged FAT) would otherwise be listed forever.
constexpr int kMaxTreeDepth = 32;

// Appends, for `deviceDirectory` (window form, \U Disk\BOOKS\ or \ for all
// storages) and each directory below it: making its local folder, copying
// each of its files, then its sub-directories the same way. A failed
// listing is reported and its directory left out; the rest goes on.
EEnd PlanTreeCopy(CSession& session, const std::string& deviceDirectory,
                  const std::string& localFolder, CReport& report, const CProgress& progress,
                  std::vector<Job>* jobs);

}  // namespace dotlink
