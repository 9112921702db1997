// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/transfer_batch.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/local_file.h"
#include "link/device_path.h"
#include "link/estimate.h"
#include "link/paste_limits.h"
#include "link/paste_rules.h"

namespace dotlink {

namespace {

// Why `localFile` cannot be pasted into `deviceDirectory`, or "" when it
// can: the same rules the worker and the command line apply, checked before
// anything is sent, so a file that cannot go costs no request.
std::string PasteRefusal(const std::string& localFile, const std::string& deviceDirectory) {
  struct stat info {};
  if (::stat(localFile.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kReasonFolder;
  const std::string_view name = LocalFileName(localFile);
  if (name.empty() || !PasteNameFits(name)) return kReasonNot83;
  std::string wire;
  if (PasteWirePath(deviceDirectory, name, &wire) == EStorage::None) return kReasonNoStorage;
  if (PastePathTooLong(wire.size())) return kReasonPathTooLong;
  // The worker opens it again itself; this finds the reason first, and the
  // file is closed (its lock released) before the worker opens it.
  int error = 0;
  const CFileDescriptor file = OpenForReading(localFile, &error);
  if (!file.IsOpen()) return ErrorText(error);
  if (::fstat(file.Get(), &info) != 0) return ErrorText(errno);
  if (PasteContentTooLarge(wire.size(), static_cast<std::uint64_t>(info.st_size)))
    return kReasonTooLarge;
  return std::string();
}

}  // namespace

CTransferBatch CTransferBatch::Paste(const std::vector<std::string>& localFiles,
                                     const std::string& deviceDirectory,
                                     const std::vector<std::string>& existingFiles) {
  CTransferBatch batch;
  batch.m_bPaste = true;
  batch.m_existing = existingFiles;
  for (const std::string& file : localFiles) {
    Job job;
    job.kind = Job::EKind::Paste;
    job.source = file;
    job.target = deviceDirectory;
    job.name = std::string(LocalFileName(file));
    job.topLevel = true;
    batch.m_jobs.push_back(std::move(job));
  }
  return batch;
}

CTransferBatch CTransferBatch::Copy(const std::vector<Row>& rows,
                                    const std::string& deviceDirectory,
                                    const std::string& localFolder, bool askBeforeReplacing,
                                    ENewFileMode mode) {
  CTransferBatch batch;
  batch.m_bAskBeforeReplacing = askBeforeReplacing;
  batch.m_mode = mode;
  for (const Row& row : rows) {
    if (!IsPlainName(row.name)) {
      batch.m_failed.push_back({row.name, WithReason(kCreateFileError, Tr(kNotUsableName))});
      continue;
    }
    Job job;
    job.kind = row.directory ? Job::EKind::Expand : Job::EKind::Copy;
    job.source = deviceDirectory + row.name + (row.directory ? "\\" : "");
    job.target = localFolder + LocalNameFor(row.name);
    job.name = row.name;
    job.topLevel = true;
    batch.m_jobs.push_back(std::move(job));
  }
  return batch;
}

BatchStep CTransferBatch::Next() {
  BatchStep step;
  if (m_bLost || m_bStopped) return step;
  if (m_bApproved) {
    m_bApproved = false;
    return RequestFor(m_jobs[m_nCurrent]);
  }
  // Every directory is listed before the first file moves, so the count
  // covers the whole tree.
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    Job& job = m_jobs[i];
    if (job.done || job.kind != Job::EKind::Expand) continue;
    switch (m_limits.BeforeListing(job.depth)) {
      case CTreeLimits::EVerdict::List:
        m_nCurrent = i;
        m_strCurrent = job.name;
        step.kind = BatchStep::EKind::List;
        step.source = job.source;
        step.name = job.name;
        return step;
      case CTreeLimits::EVerdict::TooDeep:
        m_failed.push_back({job.name, kTreeTooDeep});
        break;
      case CTreeLimits::EVerdict::Stopped:
        m_failed.push_back({job.name, TreeStoppedText(kMaxTreeListings)});
        break;
      case CTreeLimits::EVerdict::StoppedAgain:
        break;
    }
    job.done = true;
  }
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    if (m_jobs[i].done) continue;
    m_nCurrent = i;
    if (m_jobs[i].kind == Job::EKind::MakeFolder) {
      MakeFolder(m_jobs[i]);
      continue;
    }
    if (Begin(i, &step)) {
      return step;
    }
  }
  return step;
}

bool CTransferBatch::Begin(std::size_t index, BatchStep* step) {
  Job& job = m_jobs[index];
  m_strCurrent = job.name;
  if (job.kind == Job::EKind::Paste) {
    const std::string refusal = PasteRefusal(job.source, job.target);
    if (!refusal.empty()) {
      m_skipped.push_back({job.name, refusal});
      job.done = true;
      return false;
    }
  }
  if (ExistsAlready(job)) {
    if (m_eAll == EAll::Skip) {
      m_skipped.push_back({job.name, kReasonNotReplaced});
      job.done = true;
      return false;
    }
    if (m_eAll == EAll::None) {
      step->kind = BatchStep::EKind::Ask;
      step->name = job.name;
      return true;
    }
  }
  *step = RequestFor(job);
  return true;
}

bool CTransferBatch::ExistsAlready(const Job& job) const {
  if (job.kind == Job::EKind::Paste) {
    const std::string_view name = LocalFileName(job.source);
    return std::any_of(m_existing.begin(), m_existing.end(), [&](const std::string& existing) {
      return SameDisplayName(existing, name);
    });
  }
  struct stat info {};
  return m_bAskBeforeReplacing && ::lstat(job.target.c_str(), &info) == 0;
}

BatchStep CTransferBatch::RequestFor(const Job& job) {
  BatchStep step;
  step.kind = job.kind == Job::EKind::Paste ? BatchStep::EKind::Paste : BatchStep::EKind::Copy;
  step.source = job.source;
  step.target = job.target;
  step.name = job.name;
  return step;
}

void CTransferBatch::Answer(EReplaceAnswer answer) {
  Job& job = m_jobs[m_nCurrent];
  if (answer == EReplaceAnswer::ReplaceAll) m_eAll = EAll::Replace;
  if (answer == EReplaceAnswer::SkipAll) m_eAll = EAll::Skip;
  if (answer == EReplaceAnswer::Skip || answer == EReplaceAnswer::SkipAll) {
    m_skipped.push_back({job.name, kReasonNotReplaced});
    job.done = true;
    return;
  }
  m_bApproved = true;
}

void CTransferBatch::Listed(EOutcome outcome, const std::vector<ListingRow>& rows) {
  const Job directory = m_jobs[m_nCurrent];
  if (outcome == EOutcome::Lost) {
    m_bLost = true;
    return;
  }
  if (outcome == EOutcome::Failed || outcome == EOutcome::HeldUp) {
    m_failed.push_back({directory.name, kStatusNoContent});
    m_jobs[m_nCurrent].done = true;
    return;
  }
  std::vector<const std::vector<ListingRow>*> ancestors;
  for (int above = directory.above; above != -1; above = m_listingAbove[above])
    ancestors.push_back(&m_listings[above]);
  if (RepeatsAnAncestor(rows, ancestors)) {
    m_failed.push_back({directory.name, kTreeLoop});
    m_jobs[m_nCurrent].done = true;
    return;
  }
  const int listing = static_cast<int>(m_listings.size());
  m_listings.push_back(rows);
  m_listingAbove.push_back(directory.above);

  std::vector<Job> inside;
  Job folder;
  folder.kind = Job::EKind::MakeFolder;
  folder.target = directory.target;
  folder.name = directory.name;
  folder.topLevel = directory.topLevel;
  inside.push_back(folder);
  std::vector<Job> below;
  for (const ListingRow& row : rows) {
    if (IsSelfOrParent(row)) continue;
    const std::string name = directory.name + "\\" + row.name;
    if (!IsPlainName(row.name)) {
      m_failed.push_back({name, WithReason(kCreateFileError, Tr(kNotUsableName))});
      continue;
    }
    Job job;
    job.name = name;
    job.target = directory.target + "/" + LocalNameFor(row.name);
    if (row.kind == "directory") {
      job.kind = Job::EKind::Expand;
      job.source = directory.source + row.name + "\\";
      job.depth = directory.depth + 1;
      job.above = listing;
      below.push_back(std::move(job));
    } else {
      job.kind = Job::EKind::Copy;
      job.source = directory.source + row.name;
      inside.push_back(std::move(job));
    }
  }
  inside.insert(inside.end(), below.begin(), below.end());
  m_jobs.erase(m_jobs.begin() + static_cast<std::ptrdiff_t>(m_nCurrent));
  m_jobs.insert(m_jobs.begin() + static_cast<std::ptrdiff_t>(m_nCurrent), inside.begin(),
                inside.end());
}

void CTransferBatch::MakeFolder(Job& job) {
  job.done = true;
  int error = 0;
  if (dotlink::MakeFolder(job.target, false, &error)) {
    if (job.topLevel) m_topLevel.push_back(job.target);
    return;
  }
  m_failed.push_back({job.name, WithReason(kCreateFolderError, error)});
  // Nothing inside it can be written: its files are not fetched.
  const std::string inside = job.target + "/";
  for (Job& other : m_jobs) {
    if (other.target.compare(0, inside.size(), inside) == 0) other.done = true;
  }
}

void CTransferBatch::Copied(const CopiedFile& file) {
  Job& job = m_jobs[m_nCurrent];
  job.done = true;
  if (file.kind == EOutcome::Lost) {
    m_bLost = true;
    m_failed.push_back({job.name, kReasonNotSent});
    return;
  }
  if (file.kind == EOutcome::Failed) {
    m_failed.push_back({job.name, kReasonNotSent});
    return;
  }
  if (file.kind == EOutcome::HeldUp) {
    m_failed.push_back({job.name, kReasonCopyHeldUp});
    return;
  }
  int error = 0;
  if (!WriteFileAtomically(job.target, file.content, file.size, &error, m_mode)) {
    m_failed.push_back({job.name, WithReason(kCreateFileError, error)});
    return;
  }
  ++m_nDone;
  if (job.topLevel) m_topLevel.push_back(job.target);
}

void CTransferBatch::Pasted(EOutcome outcome) {
  Job& job = m_jobs[m_nCurrent];
  job.done = true;
  if (outcome == EOutcome::HeldUp) {
    m_failed.push_back({job.name, kReasonPasteHeldUp});
    // Part of it may be on the display under its name now.
    m_existing.emplace_back(LocalFileName(job.source));
    return;
  }
  if (outcome != EOutcome::Done) {
    if (outcome == EOutcome::Lost) m_bLost = true;
    m_failed.push_back({job.name, kReasonNotStored});
    return;
  }
  ++m_nDone;
  m_existing.emplace_back(LocalFileName(job.source));
}

std::size_t CTransferBatch::Position() const {
  std::size_t position = 0;
  for (std::size_t i = 0; i < m_jobs.size() && i <= m_nCurrent; ++i)
    if (IsFile(m_jobs[i])) ++position;
  return position;
}

std::size_t CTransferBatch::FileCount() const {
  return static_cast<std::size_t>(
      std::count_if(m_jobs.begin(), m_jobs.end(), [this](const Job& job) { return IsFile(job); }));
}

int CTransferBatch::OverallPercent(int filePercent) const {
  const std::size_t count = FileCount();
  if (count == 0) return 0;
  const std::size_t position = std::max<std::size_t>(Position(), 1);
  return static_cast<int>(((position - 1) * 100 + static_cast<std::size_t>(filePercent)) / count);
}

TimeNs CTransferBatch::FloorOf(const Job& job) {
  if (job.kind == Job::EKind::Copy) return CopyFileFloor(job.source);
  if (job.kind != Job::EKind::Paste) return 0;
  struct stat info {};
  if (::stat(job.source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return PasteFileFloor(LocalFileName(job.source), job.target,
                        static_cast<std::uint64_t>(info.st_size));
}

TimeNs CTransferBatch::CurrentFloor() const {
  return m_nCurrent < m_jobs.size() && !m_jobs[m_nCurrent].done ? FloorOf(m_jobs[m_nCurrent]) : 0;
}

TimeNs CTransferBatch::FloorLeft() const {
  TimeNs left = 0;
  for (const Job& job : m_jobs) {
    if (!job.done) left += FloorOf(job);
  }
  return left;
}

std::vector<std::string> CTransferBatch::TopLevelCopies() const { return m_topLevel; }

std::size_t CTransferBatch::NotStarted() const {
  return static_cast<std::size_t>(std::count_if(
      m_jobs.begin(), m_jobs.end(), [this](const Job& job) { return IsFile(job) && !job.done; }));
}

bool CTransferBatch::AnyTrouble() const {
  return m_bLost || !m_failed.empty() ||
         std::any_of(m_skipped.begin(), m_skipped.end(),
                     [](const NamedReason& skip) { return skip.reason != kReasonNotReplaced; });
}

std::string CTransferBatch::Summary() const {
  return BatchSummaryText(m_bPaste, m_nDone, m_skipped, m_failed, NotStarted());
}

}  // namespace dotlink
