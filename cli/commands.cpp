#include "cli/commands.h"

#include <cstdio>

#include "cli/batch.h"
#include "cli/cli_paths.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/tree_plan.h"

namespace dotlink {

int RunList(CSession& session, const std::string& typedDirectory) {
  std::vector<ListingRow> rows;
  const Outcome listed = ListDirectory(session, DeviceDirectory(typedDirectory), &rows);
  if (listed.kind != EOutcome::Done) {
    std::fprintf(stderr, "%s\n", listed.text);
    return listed.kind == EOutcome::Lost ? kExitNoDisplay : kExitFailed;
  }
  for (const ListingRow& row : rows) std::printf("%s\t%s\n", row.kind.c_str(), row.name.c_str());
  // The listing had come; it is shown, but the exit status says Ctrl+C.
  return CReport(false).Finish(InterruptRequested() ? EEnd::Interrupted : EEnd::Completed);
}

int RunGet(CSession& session, const std::string& typedFile, const std::string& localFile,
           const CProgress& progress) {
  CReport report(false);
  const EEnd end = RunJobs(session, {CopyJob(DeviceFile(typedFile), localFile)}, report, progress);
  return report.Finish(end);
}

int RunGetTree(CSession& session, const std::string& typedDirectory, const std::string& localFolder,
               const CProgress& progress) {
  CReport report(true);
  std::vector<Job> jobs;
  EEnd end =
      PlanTreeCopy(session, DeviceDirectory(typedDirectory), localFolder, report, progress, &jobs);
  if (end == EEnd::Completed) end = RunJobs(session, jobs, report, progress);
  return report.Finish(end);
}

int RunPut(CSession& session, const std::vector<std::string>& operands, const CProgress& progress) {
  const std::string directory = DeviceDirectory(operands.back());
  std::vector<Job> jobs;
  for (std::size_t i = 0; i + 1 < operands.size(); ++i)
    jobs.push_back(PasteJob(operands[i], directory));
  CReport report(jobs.size() > 1);
  return report.Finish(RunJobs(session, jobs, report, progress));
}

}  // namespace dotlink
