// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch.h"

#include <algorithm>

#include "base/local_file.h"
#include "cli/interrupt.h"
#include "worker/request_outcome.h"

namespace dotlink {

namespace {

// True when `path` lies inside one of `folders` (each ending in '/').
bool IsInside(const std::string& path, const std::vector<std::string>& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](const std::string& folder) { return path.starts_with(folder); });
}

Outcome RunFile(IDisplaySession& session, const Job& job,
                const std::vector<std::string>& failedFolders) {
  if (!job.refusal.empty()) return {EOutcome::Failed, job.refusal};
  if (job.kind == Job::EKind::Paste) return PasteFile(session, job.source, job.target);
  if (IsInside(job.target, failedFolders))
    return {EOutcome::Failed, WithReason(kCreateFileError, Tr("its folder was not made"))};
  return CopyFile(session, job.source, job.target);
}

}  // namespace

EEnd RunJobs(IDisplaySession& session, const std::vector<Job>& jobs, CReport& report,
             const CProgress& progress) {
  std::size_t files = 0;
  std::size_t copiesLeft = 0;
  TimeNs left = 0;
  for (const Job& job : jobs) {
    if (job.kind == Job::EKind::MakeFolder) continue;
    ++files;
    if (job.kind == Job::EKind::Copy) ++copiesLeft;
    left += job.floor;
  }
  std::vector<std::string> failedFolders;  // each with a trailing '/'
  std::size_t number = 0;
  for (const Job& job : jobs) {
    // Ctrl+Z during the file before stops the program here, before the
    // next file's progress line; a stop signal sent meanwhile ends it.
    SuspendIfRequested();
    if (InterruptRequested()) {
      report.NotTried(files - number);
      return EEnd::Interrupted;
    }
    if (job.kind == Job::EKind::MakeFolder) {
      // Below a folder that failed, the folder's own line says it all.
      int error = 0;
      const bool below = IsInside(job.source, failedFolders);
      if (below || !MakeFolder(job.source, job.named, &error)) {
        if (!below) report.Failed(job.source, WithReason(kCreateFolderError, error));
        failedFolders.push_back(job.source + "/");
      }
      continue;
    }
    ++number;
    progress.Starting(job, number, files, left, copiesLeft == 0);
    const Outcome outcome = RunFile(session, job, failedFolders);
    report.FileEnded(job.source, outcome);
    if (outcome.kind == EOutcome::Lost) {
      report.NotTried(files - number);
      return EEnd::Lost;
    }
    left -= job.floor;
    if (job.kind == Job::EKind::Copy) --copiesLeft;
  }
  // Ctrl+C during the last file still counts: the user asked to stop.
  return InterruptRequested() ? EEnd::Interrupted : EEnd::Completed;
}

}  // namespace dotlink
