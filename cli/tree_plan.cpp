// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/tree_plan.h"

#include "base/local_file.h"
#include "cli/display_names.h"
#include "cli/interrupt.h"
#include "worker/request_outcome.h"

namespace dotlink {

namespace {

// Plans depth first: one Plan call per directory, recursing into itself, with m_ancestors and
// m_limits shared by every call of the same tree.
class CTreePlanner {
 public:
  CTreePlanner(IDisplaySession& session, CReport& report, const CProgress& progress,
               std::vector<Job>* jobs)
      : m_session(session), m_report(report), m_progress(progress), m_jobs(jobs) {}

  EEnd Plan(const std::string& deviceDirectory, const std::string& localFolder, int depth);

 private:
  IDisplaySession& m_session;
  CReport& m_report;
  const CProgress& m_progress;
  std::vector<Job>* m_jobs;
  // The listings of the directories above the one being planned.
  std::vector<const std::vector<ListingRow>*> m_ancestors;
  // Asked before each listing with that listing's depth; its verdict picks whether the directory
  // is listed, reported as too deep, or stopped.
  CTreeLimits m_limits;
};

EEnd CTreePlanner::Plan(const std::string& deviceDirectory, const std::string& localFolder,
                        int depth) {
  switch (m_limits.BeforeListing(depth)) {
    case CTreeLimits::EVerdict::List:
      break;
    case CTreeLimits::EVerdict::TooDeep:
      m_report.Failed(deviceDirectory, Tr(kTreeTooDeep));
      return EEnd::Completed;
    case CTreeLimits::EVerdict::Stopped:
      // Said once; the directories planned so far are still copied.
      m_report.Failed(deviceDirectory, TreeStoppedText(kMaxTreeListings));
      return EEnd::Completed;
    case CTreeLimits::EVerdict::StoppedAgain:
      return EEnd::Completed;
  }
  // Ctrl+Z and Ctrl+C are looked at before the listing request, while no request is under way.
  SuspendIfRequested();
  if (InterruptRequested()) return EEnd::Interrupted;
  m_progress.Listing(deviceDirectory);
  std::vector<ListingRow> rows;
  const Outcome listed = ListDirectory(m_session, deviceDirectory, &rows);
  if (listed.kind == EOutcome::Lost) {
    m_report.Say(deviceDirectory, listed.text);
    return EEnd::Lost;
  }
  // A failed listing is reported before the interrupt check, so it is said even when Ctrl+C came
  // during the request.
  if (listed.kind == EOutcome::Failed) m_report.Failed(deviceDirectory, listed.text);
  if (InterruptRequested()) return EEnd::Interrupted;
  if (listed.kind == EOutcome::Failed) return EEnd::Completed;
  // A listing identical to one above it means the walk has come back to an ancestor; going on
  // would never end.
  if (RepeatsAnAncestor(rows, m_ancestors)) {
    m_report.Failed(deviceDirectory, Tr(kTreeLoop));
    return EEnd::Completed;
  }
  // The folder job comes before its files' jobs, so the folder exists when they are copied; depth
  // 0 marks the top folder.
  m_jobs->push_back(MakeFolderJob(localFolder, depth == 0));
  std::vector<const ListingRow*> directories;
  for (const ListingRow& row : rows) {
    if (IsSelfOrParent(row)) continue;
    if (!IsPlainName(row.name)) {
      m_report.Failed(deviceDirectory + row.name, WithReason(kCreateFileError, Tr(kNotUsableName)));
      continue;
    }
    // Sub-directories are only collected here and planned after every file of this directory.
    if (row.kind == "directory")
      directories.push_back(&row);
    else
      m_jobs->push_back(
          CopyJob(deviceDirectory + row.name, localFolder + "/" + LocalNameFor(row.name)));
  }
  // The pointer stays valid because `rows` lives in this frame until the matching pop_back.
  m_ancestors.push_back(&rows);
  for (const ListingRow* row : directories) {
    const EEnd end = Plan(deviceDirectory + row->name + "\\",
                          localFolder + "/" + LocalNameFor(row->name), depth + 1);
    // Popping before returning keeps m_ancestors matched to the recursion when Lost or Interrupted
    // ends the walk early.
    if (end != EEnd::Completed) {
      m_ancestors.pop_back();
      return end;
    }
  }
  m_ancestors.pop_back();
  return EEnd::Completed;
}

}  // namespace

EEnd PlanTreeCopy(IDisplaySession& session, const std::string& deviceDirectory,
                  const std::string& localFolder, CReport& report, const CProgress& progress,
                  std::vector<Job>* jobs) {
  // A fresh planner each call, so limits and ancestors start empty for each tree.
  return CTreePlanner(session, report, progress, jobs).Plan(deviceDirectory, localFolder, 0);
}

}  // namespace dotlink
