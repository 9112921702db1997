// Runs the jobs of a command in order. A file that fails is reported and the
// next one goes on; a lost connection or Ctrl+C stops the batch once the
// current request has ended.
#pragma once

#include <vector>

#include "cli/job.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/session.h"

namespace dotlink {

EEnd RunJobs(CSession& session, const std::vector<Job>& jobs, CReport& report,
             const CProgress& progress);

}  // namespace dotlink
