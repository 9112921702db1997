#include "cli/batch.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "cli/interrupt.h"
#include "worker/request_outcome.h"

namespace dotlink {

namespace {

// Makes a local folder and any missing folder above it; one that is there
// already will do.
bool MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

EEnd RunJobs(CSession& session, const std::vector<Job>& jobs, CReport& report,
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
  std::size_t number = 0;
  for (const Job& job : jobs) {
    if (InterruptRequested()) {
      report.NotTried(files - number);
      return EEnd::Interrupted;
    }
    if (job.kind == Job::EKind::MakeFolder) {
      if (!MakeFolder(job.source)) report.Failed(job.source, kCreateFolderError);
      continue;
    }
    ++number;
    progress.Starting(job, number, files, left, copiesLeft == 0);
    const Outcome outcome = job.kind == Job::EKind::Copy
                                ? CopyFile(session, job.source, job.target)
                                : PasteFile(session, job.source, job.target);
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
