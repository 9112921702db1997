#include "cli/tree_plan.h"

#include "cli/cli_paths.h"
#include "cli/interrupt.h"
#include "worker/request_outcome.h"

namespace dotlink {

namespace {

EEnd PlanDirectory(CSession& session, const std::string& deviceDirectory,
                   const std::string& localFolder, int depth, CReport& report,
                   const CProgress& progress, std::vector<Job>* jobs) {
  if (depth > kMaxTreeDepth) {
    report.Failed(deviceDirectory, "too deep, left out");
    return EEnd::Completed;
  }
  progress.Listing(deviceDirectory);
  std::vector<ListingRow> rows;
  const Outcome listed = ListDirectory(session, deviceDirectory, &rows);
  if (listed.kind == EOutcome::Lost) {
    report.Say(deviceDirectory, listed.text);
    return EEnd::Lost;
  }
  if (listed.kind == EOutcome::Failed) report.Failed(deviceDirectory, listed.text);
  if (InterruptRequested()) return EEnd::Interrupted;
  if (listed.kind == EOutcome::Failed) return EEnd::Completed;
  jobs->push_back(MakeFolderJob(localFolder));
  std::vector<std::string> directories;
  for (const ListingRow& row : rows) {
    if (row.name == "." || row.name == "..") continue;
    if (!IsPlainName(row.name)) {
      // Such a name would put the copy outside its folder.
      report.Failed(deviceDirectory + row.name, kCreateFileError);
      continue;
    }
    if (row.kind == "directory")
      directories.push_back(row.name);
    else
      jobs->push_back(CopyJob(deviceDirectory + row.name, localFolder + "/" + row.name));
  }
  for (const std::string& name : directories) {
    const EEnd end = PlanDirectory(session, deviceDirectory + name + "\\", localFolder + "/" + name,
                                   depth + 1, report, progress, jobs);
    if (end != EEnd::Completed) return end;
  }
  return EEnd::Completed;
}

}  // namespace

EEnd PlanTreeCopy(CSession& session, const std::string& deviceDirectory,
                  const std::string& localFolder, CReport& report, const CProgress& progress,
                  std::vector<Job>* jobs) {
  return PlanDirectory(session, deviceDirectory, localFolder, 0, report, progress, jobs);
}

}  // namespace dotlink
