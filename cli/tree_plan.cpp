// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/tree_plan.h"

#include "base/local_file.h"
#include "cli/display_names.h"
#include "cli/interrupt.h"
#include "worker/request_outcome.h"

namespace dotlink {

namespace {

class CTreePlanner {
 public:
  CTreePlanner(IDisplaySession& session, CReport& report, const CProgress& progress,
               std::vector<Job>* jobs)
      : m_session(session), m_report(report), m_progress(progress), m_jobs(jobs) {}

  EEnd Plan(const std::string& deviceDirectory, const std::string& localFolder, int depth);

 private:
  bool RepeatsAnAncestor(const std::vector<ListingRow>& rows) const {
    for (const std::vector<ListingRow>& above : m_ancestors)
      if (above == rows) return true;
    return false;
  }

  IDisplaySession& m_session;
  CReport& m_report;
  const CProgress& m_progress;
  std::vector<Job>* m_jobs;
  // The listings of the directories above the one being planned.
  std::vector<std::vector<ListingRow>> m_ancestors;
  std::size_t m_nListings = 0;
  bool m_bStopped = false;
};

// A display name that can be one component of a device path and, without
// its trailing blanks and dots, of a local path. Anything else could lead a
// copy out of the folder it goes to.
bool IsPlainName(const std::string& displayName, const std::string& localName) {
  return displayName.find('\\') == std::string::npos && IsSafeFileName(localName);
}

EEnd CTreePlanner::Plan(const std::string& deviceDirectory, const std::string& localFolder,
                        int depth) {
  if (depth > kMaxTreeDepth) {
    m_report.Failed(deviceDirectory, Tr("too deep, left out"));
    return EEnd::Completed;
  }
  if (m_nListings == kMaxTreeListings) {
    // Said once; the directories planned so far are still copied.
    if (!m_bStopped)
      m_report.Failed(
          deviceDirectory,
          Format(Tr("stopped after listing %zu directories; this and the rest left out"),
                 kMaxTreeListings));
    m_bStopped = true;
    return EEnd::Completed;
  }
  ++m_nListings;
  m_progress.Listing(deviceDirectory);
  std::vector<ListingRow> rows;
  const Outcome listed = ListDirectory(m_session, deviceDirectory, &rows);
  if (listed.kind == EOutcome::Lost) {
    m_report.Say(deviceDirectory, listed.text);
    return EEnd::Lost;
  }
  if (listed.kind == EOutcome::Failed) m_report.Failed(deviceDirectory, listed.text);
  if (InterruptRequested()) return EEnd::Interrupted;
  if (listed.kind == EOutcome::Failed) return EEnd::Completed;
  if (RepeatsAnAncestor(rows)) {
    m_report.Failed(deviceDirectory,
                    Tr("lists the same as a directory above it (a loop), left out"));
    return EEnd::Completed;
  }
  m_jobs->push_back(MakeFolderJob(localFolder, depth == 0));
  std::vector<const ListingRow*> directories;
  for (const ListingRow& row : rows) {
    if (row.name == "." || row.name == "..") continue;
    if (!IsPlainName(row.name, LocalNameFor(row.name))) {
      m_report.Failed(deviceDirectory + row.name,
                      WithReason(kCreateFileError, Tr("not a usable name")));
      continue;
    }
    if (row.kind == "directory")
      directories.push_back(&row);
    else
      m_jobs->push_back(
          CopyJob(deviceDirectory + row.name, localFolder + "/" + LocalNameFor(row.name)));
  }
  m_ancestors.push_back(rows);
  for (const ListingRow* row : directories) {
    const EEnd end = Plan(deviceDirectory + row->name + "\\",
                          localFolder + "/" + LocalNameFor(row->name), depth + 1);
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
  return CTreePlanner(session, report, progress, jobs).Plan(deviceDirectory, localFolder, 0);
}

}  // namespace dotlink
