// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include <cstdio>

#include "base/translation.h"
#include "cli/batch.h"
#include "cli/cli_paths.h"
#include "cli/display_names.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/tree_plan.h"
#include "link/device_path.h"

namespace dotlink {

int RunList(IDisplaySession& session, const std::string& typedDirectory) {
  std::vector<ListingRow> rows;
  const Outcome listed = ListDirectory(session, DeviceDirectory(typedDirectory), &rows);
  if (listed.kind != EOutcome::Done) {
    std::fprintf(stderr, "%s\n", listed.text.c_str());
    return listed.kind == EOutcome::Lost ? kExitNoDisplay : kExitFailed;
  }
  for (const ListingRow& row : rows)
    std::printf("%s\t%s\n", row.kind.c_str(), Shown(row.name, stdout).c_str());
  // The listing had come; it is shown, but the exit status says Ctrl+C.
  return CReport(false).Finish(InterruptRequested() ? EEnd::Interrupted : EEnd::Completed);
}

int RunGet(IDisplaySession& session, const std::string& typedFile, const std::string& localFile,
           const CProgress& progress) {
  CReport report(false);
  const EEnd end = RunJobs(session, {CopyJob(DeviceFile(typedFile), localFile)}, report, progress);
  return report.Finish(end);
}

int RunGetTree(IDisplaySession& session, const std::string& typedDirectory,
               const std::string& localFolder, const CProgress& progress) {
  CReport report(true);
  std::vector<Job> jobs;
  EEnd end =
      PlanTreeCopy(session, DeviceDirectory(typedDirectory), localFolder, report, progress, &jobs);
  if (end == EEnd::Completed) end = RunJobs(session, jobs, report, progress);
  return report.Finish(end);
}

int RunPut(IDisplaySession& session, const std::vector<std::string>& operands,
           const CProgress& progress) {
  const std::string directory = DeviceDirectory(operands.back());
  std::vector<Job> jobs;
  for (std::size_t i = 0; i + 1 < operands.size(); ++i) {
    Job job = PasteJob(operands[i], directory);
    const std::string_view name = LocalFileName(operands[i]);
    for (std::size_t earlier = 0; earlier < i && !name.empty(); ++earlier) {
      if (!SameDisplayName(LocalFileName(operands[earlier]), name)) continue;
      std::string stored(name);
      UpperCaseAscii(stored);
      job.refusal = WithReason(kCantPaste, Format(Tr("the display would store it as %s like %s"),
                                                  stored.c_str(), operands[earlier].c_str()));
      job.floor = 0;
      break;
    }
    jobs.push_back(std::move(job));
  }
  CReport report(jobs.size() > 1);
  return report.Finish(RunJobs(session, jobs, report, progress));
}

}  // namespace dotlink
