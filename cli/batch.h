// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the jobs of a command in order. A file that fails is reported and the
// next one goes on; a lost connection or Ctrl+C stops the batch once the
// current request has ended. A folder that cannot be made (a symbolic link
// where it was to be, say) takes the files planned inside it along: they
// are reported failed and nothing is fetched for them.
#pragma once

#include <vector>

#include "cli/job.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/session.h"

namespace dotlink {

EEnd RunJobs(IDisplaySession& session, const std::vector<Job>& jobs, CReport& report,
             const CProgress& progress);

}  // namespace dotlink
