// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/transfer_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <variant>

#include "base/local_file.h"
#include "link/device_path.h"
#include "link/estimate.h"
#include "worker/paste_refusal.h"

namespace dotlink {

namespace {

// A failure of the batch's summaries: what could not go or did not go
// whole, a folder not made and a directory not listed among them. A listing
// the connection went under is no file of the batch.
bool IsCountedFailure(const BatchItem& item) {
  switch (item.result) {
    case BatchItem::EResult::Refused:
    case BatchItem::EResult::Failed:
      return true;
    // Lost counts only for a file: a directory whose listing the connection went under is recorded
    // as Lost but is not a failure here, though AnyTrouble still sees it.
    case BatchItem::EResult::Lost:
      return item.kind == BatchItem::EKind::File;
    case BatchItem::EResult::Done:
    case BatchItem::EResult::NotReplaced:
      break;
  }
  return false;
}

using EResult = BatchItem::EResult;
using EKind = BatchItem::EKind;

// The display directory that holds `deviceFile`: \U Disk\BOOKS\ for
// \U Disk\BOOKS\A.TXT.
std::string DirectoryOf(const std::string& deviceFile) {
  // With no backslash, rfind gives npos, npos + 1 wraps to 0 and the result is empty.
  return deviceFile.substr(0, deviceFile.rfind('\\') + 1);
}

// The name of `child` below a directory the batch names `parent` ("" for
// the directory a whole tree is copied from).
std::string Below(const std::string& parent, const std::string& child) {
  // Below("BOOKS", "A.TXT") gives BOOKS\A.TXT; below the root of CopyTree, whose name is empty, a
  // child keeps its bare name.
  return parent.empty() ? child : parent + "\\" + child;
}

// Used both as the reason and as the display text for a name that IsPlainName rejects.
std::string NotUsableText() { return WithReason(kCreateFileError, Tr(kNotUsableName)); }

}  // namespace

CTransferBatch CTransferBatch::Paste(const std::vector<std::string>& localFiles,
                                     const std::string& deviceDirectory,
                                     const std::vector<std::string>& existingFiles) {
  CTransferBatch batch;
  // Set before MakeJob below, which reads the local file's size and paste floor only when this is
  // true.
  batch.m_bPaste = true;
  batch.m_strPasteDirectory = deviceDirectory;
  batch.m_existing = existingFiles;
  for (const std::string& file : localFiles) {
    // Every job targets the display directory itself and is named by the local file name;
    // m_existing holds the names ExistsAlready checks before asking.
    Job job = batch.MakeJob(EKind::File, file, deviceDirectory, std::string(LocalFileName(file)));
    job.topLevel = true;
    batch.m_jobs.push_back(std::make_unique<Job>(std::move(job)));
  }
  return batch;
}

CTransferBatch CTransferBatch::PasteListingFirst(const std::vector<std::string>& localFiles,
                                                 const std::string& deviceDirectory) {
  // Starts with no known names and flags a listing of the target directory, which Decide issues
  // before any file and ListedExisting turns into the existing names.
  CTransferBatch batch = Paste(localFiles, deviceDirectory, {});
  batch.m_bListExisting = true;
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
    // A rejected row is recorded as failed at once and gets no job, so it is counted in Counts'
    // failures but never in FileCount.
    if (!IsPlainName(row.name)) {
      batch.Record(EResult::Failed, row.directory ? EKind::Directory : EKind::File, row.name,
                   deviceDirectory + row.name, NotUsableText(), NotUsableText());
      continue;
    }
    // A directory's display source gets a trailing backslash so that Listed can append child names
    // to it directly.
    Job job = batch.MakeJob(row.directory ? EKind::Directory : EKind::File,
                            deviceDirectory + row.name + (row.directory ? "\\" : ""),
                            localFolder + LocalNameFor(row.name), row.name);
    job.topLevel = true;
    batch.m_jobs.push_back(std::make_unique<Job>(std::move(job)));
  }
  return batch;
}

CTransferBatch CTransferBatch::CopyFile(const std::string& deviceFile, const std::string& localFile,
                                        bool askBeforeReplacing) {
  CTransferBatch batch;
  batch.m_bAskBeforeReplacing = askBeforeReplacing;
  Job job =
      batch.MakeJob(EKind::File, deviceFile, localFile, std::string(DisplayFileName(deviceFile)));
  job.topLevel = true;
  batch.m_jobs.push_back(std::make_unique<Job>(std::move(job)));
  return batch;
}

CTransferBatch CTransferBatch::CopyTree(const std::string& deviceDirectory,
                                        const std::string& localFolder) {
  CTransferBatch batch;
  // The root gets an empty name, so Below names its children bare; named is passed on to
  // dotlink::MakeFolder through the folder job Listed puts in its place.
  Job job = batch.MakeJob(EKind::Directory, deviceDirectory, localFolder, std::string());
  job.topLevel = true;
  job.named = true;
  batch.m_jobs.push_back(std::make_unique<Job>(std::move(job)));
  return batch;
}

CTransferBatch::Job CTransferBatch::MakeJob(Job::EKind kind, std::string source, std::string target,
                                            std::string name) const {
  Job job;
  job.kind = kind;
  job.source = std::move(source);
  job.target = std::move(target);
  job.name = std::move(name);
  // Only file jobs get a floor: a copy's comes from the display path alone, while a paste's needs
  // the local size.
  if (kind != EKind::File) return job;
  if (!m_bPaste) {
    job.floor = CopyFileFloor(job.source);
    return job;
  }
  struct stat info {};
  // A paste source that stat cannot read, or that is not a regular file, keeps the default size
  // and floor.
  if (::stat(job.source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    job.size = static_cast<std::int64_t>(info.st_size);
    job.floor = PasteFileFloor(LocalFileName(job.source), job.target,
                               static_cast<std::uint64_t>(info.st_size));
  }
  return job;
}

BatchStep CTransferBatch::Next() {
  // While a reply or answer is awaited, each call returns the same step without deciding again;
  // the state moves on only through Answer, Result or Stop.
  if (m_eAwait != EAwait::Nothing) return m_pending;
  m_pending = Decide();
  // Finished, like any step needing no reply, maps to Nothing, so a later call decides afresh.
  m_eAwait = std::visit(
      [](const auto& step) {
        using T = std::decay_t<decltype(step)>;
        if constexpr (std::is_same_v<T, batch_step::Ask>) return EAwait::Answer;
        if constexpr (std::is_same_v<T, batch_step::List>) return EAwait::Listing;
        if constexpr (std::is_same_v<T, batch_step::Copy>) return EAwait::Copy;
        if constexpr (std::is_same_v<T, batch_step::Paste>) return EAwait::Paste;
        return EAwait::Nothing;
      },
      m_pending);
  return m_pending;
}

bool CTransferBatch::Answer(EReplaceAnswer answer) {
  if (m_eAwait != EAwait::Answer) return false;
  m_eAwait = EAwait::Nothing;
  // The job is the one at m_nCurrent, where Begin left it when it returned the Ask.
  Job& job = *m_jobs[m_nCurrent];
  // The All answers also set m_eAll, which Begin consults for every later job that already exists.
  if (answer == EReplaceAnswer::ReplaceAll) m_eAll = EAll::Replace;
  if (answer == EReplaceAnswer::SkipAll) m_eAll = EAll::Skip;
  // Skip and SkipAll settle this job as not replaced; any other answer sets m_bApproved, so the
  // next Decide starts this same job without checking again whether it exists.
  if (answer == EReplaceAnswer::Skip || answer == EReplaceAnswer::SkipAll) {
    Settle(job, EResult::NotReplaced, kReasonNotReplaced, Tr(kReasonNotReplaced));
    return true;
  }
  m_bApproved = true;
  return true;
}

bool CTransferBatch::Result(EAwait kind, std::int32_t value, const std::uint8_t* reply) {
  // A reply of a kind other than the one awaited is refused, and the pending step stays in place.
  if (kind == EAwait::Nothing || kind == EAwait::Answer || kind != m_eAwait) return false;
  m_eAwait = EAwait::Nothing;
  switch (kind) {
    case EAwait::Listing: {
      // The directory comes from the pending List step, which Decide chose for the paste
      // directory, for the directory of a file under check or for a directory of the tree.
      const Listing listing =
          ListingResult(std::get<batch_step::List>(m_pending).directory, value, reply);
      Listed(listing.kind, listing.rows);
      break;
    }
    case EAwait::Copy:
      Copied(CopyOutcome(value, reply));
      break;
    case EAwait::Paste:
      Pasted(PasteOutcome(value));
      break;
    case EAwait::Nothing:
    case EAwait::Answer:
      break;
  }
  return true;
}

void CTransferBatch::Stop() {
  m_bStopped = true;
  // Dropping an awaited answer lets the next Next decide again, and Decide then finishes; a copy,
  // paste or listing under way is still awaited, so its reply is taken.
  if (m_eAwait == EAwait::Answer) m_eAwait = EAwait::Nothing;
}

BatchStep CTransferBatch::Decide() {
  // A lost connection ends the batch before anything else, even before the empty-file check.
  if (m_bLost) return batch_step::Finished{};
  if (m_bCheckEmpty) {
    // Part of the file under way, so a stop does not cut it off.
    const Job& job = *m_jobs[m_nCurrent];
    return batch_step::List{DirectoryOf(job.source), job.name};
  }
  if (m_bStopped) return batch_step::Finished{};
  // Listing the paste directory comes before any job; the name passed with it is the directory
  // itself.
  if (m_bListExisting) return batch_step::List{m_strPasteDirectory, m_strPasteDirectory};
  BatchStep step = batch_step::Finished{};
  // Set by Answer for the job at m_nCurrent; if Start refuses that job because a copy target
  // cannot be written, the walk below goes on to the next job.
  if (m_bApproved) {
    m_bApproved = false;
    if (Start(*m_jobs[m_nCurrent], &step)) return step;
  }
  // Every directory is listed before the first file moves, so the count
  // covers the whole tree.
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    Job& job = *m_jobs[i];
    if (job.done || job.kind != EKind::Directory) continue;
    // A verdict other than List ends the directory without a listing: TooDeep and Stopped record a
    // failure, StoppedAgain records nothing, and all of them are marked done, so their files never
    // become jobs.
    switch (m_limits.BeforeListing(job.depth)) {
      case CTreeLimits::EVerdict::List:
        m_nCurrent = i;
        m_strCurrent = job.name;
        return batch_step::List{job.source, job.name};
      case CTreeLimits::EVerdict::TooDeep:
        Settle(job, EResult::Failed, kTreeTooDeep, Tr(kTreeTooDeep));
        break;
      case CTreeLimits::EVerdict::Stopped: {
        const std::string stopped = TreeStoppedText(kMaxTreeListings);
        Settle(job, EResult::Failed, stopped, stopped);
        break;
      }
      case CTreeLimits::EVerdict::StoppedAgain:
        break;
    }
    job.done = true;
  }
  // Jobs are taken in vector order; a folder is made on the spot and the walk goes on, so one
  // Decide can make several folders before it returns the next file's request.
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    if (m_jobs[i]->done) continue;
    m_nCurrent = i;
    if (m_jobs[i]->kind == EKind::Folder) {
      MakeFolder(*m_jobs[i]);
      continue;
    }
    // Begin returns false when it has settled the job itself (refused, skipped or not writable),
    // and the loop moves on to the next job.
    if (Begin(i, &step)) return step;
  }
  return batch_step::Finished{};
}

bool CTransferBatch::Begin(std::size_t index, BatchStep* step) {
  Job& job = *m_jobs[index];
  m_strCurrent = job.name;
  if (m_bPaste) {
    const std::string refusal = PasteRefusal(index);
    // An empty refusal lets the paste go; otherwise the refusal serves as the reason and,
    // translated, inside the displayed text.
    if (!refusal.empty()) {
      Settle(job, EResult::Refused, refusal, WithReason(kCantPaste, Tr(refusal.c_str())));
      return false;
    }
  }
  if (ExistsAlready(job)) {
    if (m_eAll == EAll::Skip) {
      Settle(job, EResult::NotReplaced, kReasonNotReplaced, Tr(kReasonNotReplaced));
      return false;
    }
    // With m_eAll set to Replace, an existing file goes straight to Start without asking.
    if (m_eAll == EAll::None) {
      // What exists: a copy's local file, or the name the paste takes.
      *step = batch_step::Ask{job.name,
                              m_bPaste ? job.target + PastedFileName(job.source) : job.target};
      return true;
    }
  }
  return Start(job, step);
}

std::string CTransferBatch::PasteRefusal(std::size_t index) const {
  // One command never stores two files under one display name: the later
  // one is refused, whatever became of the earlier one.
  const Job& job = *m_jobs[index];
  const std::string_view name = LocalFileName(job.source);
  // An empty local name skips this check. If SameDisplayName matches a.txt and A.TXT, pasting both
  // refuses the second, even when the first was itself refused or skipped.
  for (std::size_t earlier = 0; earlier < index && !name.empty(); ++earlier) {
    if (SameDisplayName(LocalFileName(m_jobs[earlier]->source), name))
      return SameDisplayNameText(name, m_jobs[earlier]->source);
  }
  return dotlink::PasteRefusal(job.source, job.target);
}

bool CTransferBatch::Start(Job& job, BatchStep* step) {
  if (!m_bPaste) {
    // A file that cannot be written would be fetched for nothing.
    int error = 0;
    if (!CanWriteFile(job.target, &error)) {
      const std::string why = WithReason(kCreateFileError, error);
      Settle(job, EResult::Failed, why, why);
      return false;
    }
  }
  *step = RequestFor(job);
  return true;
}

bool CTransferBatch::ExistsAlready(const Job& job) const {
  // A paste compares the local name with the names known on the display, which grow as pastes
  // succeed or are held up.
  if (m_bPaste) {
    const std::string_view name = LocalFileName(job.source);
    return std::any_of(m_existing.begin(), m_existing.end(), [&](const std::string& existing) {
      return SameDisplayName(existing, name);
    });
  }
  struct stat info {};
  // A copy asks only when the batch was made to ask; lstat, unlike stat, finds a symbolic link
  // even when its target is missing.
  return m_bAskBeforeReplacing && ::lstat(job.target.c_str(), &info) == 0;
}

BatchStep CTransferBatch::RequestFor(const Job& job) const {
  // A paste request carries the local source and the display directory; a copy request carries the
  // display path and the local target.
  if (m_bPaste) return batch_step::Paste{job.source, job.target, job.name};
  return batch_step::Copy{job.source, job.target, job.name};
}

void CTransferBatch::Listed(EOutcome outcome, const std::vector<ListingRow>& rows) {
  // Which listing this answers follows Decide's order: the paste directory first, then a file's
  // empty check, otherwise a directory of the tree.
  if (m_bListExisting) {
    ListedExisting(outcome, rows);
    return;
  }
  if (m_bCheckEmpty) {
    CheckedEmpty(outcome, rows);
    return;
  }
  // A copy, because the slot it lives in is replaced by the folder job below.
  const Job directory = *m_jobs[m_nCurrent];
  if (outcome == EOutcome::Lost) {
    m_bLost = true;
    // The window shows a connection lost during a listing as "Not Open!".
    Record(EResult::Lost, EKind::Directory, directory.name, directory.source, "",
           Tr(kStatusNotOpen));
    return;
  }
  if (outcome == EOutcome::Failed || outcome == EOutcome::HeldUp) {
    Settle(*m_jobs[m_nCurrent], EResult::Failed, kStatusNoContent, Tr(kStatusNoContent));
    return;
  }
  std::vector<const std::vector<ListingRow>*> ancestors;
  // Walks the chain of listings above this directory through m_listingAbove until -1; a listing
  // that repeats one of them counts as a loop in the tree and is not descended.
  for (int above = directory.above; above != -1; above = m_listingAbove[above])
    ancestors.push_back(&m_listings[above]);
  if (RepeatsAnAncestor(rows, ancestors)) {
    Settle(*m_jobs[m_nCurrent], EResult::Failed, kTreeLoop, Tr(kTreeLoop));
    return;
  }
  // The index of this listing, stored as the above of each child directory so that their own
  // listings can find it.
  const int listing = static_cast<int>(m_listings.size());
  m_listings.push_back(rows);
  m_listingAbove.push_back(directory.above);

  // The directory's place goes to its folder, followed by its files and
  // then the directories below it, so the walk goes depth first and each
  // folder is made before what goes into it.
  auto folder = std::make_unique<Job>(
      MakeJob(EKind::Folder, std::string(), directory.target, directory.name));
  folder->topLevel = directory.topLevel;
  folder->named = directory.named;
  std::vector<std::unique_ptr<Job>> inside;
  std::vector<std::unique_ptr<Job>> below;
  for (const ListingRow& row : rows) {
    if (IsSelfOrParent(row)) continue;
    const std::string name = Below(directory.name, row.name);
    const bool isDirectory = row.kind == "directory";
    if (!IsPlainName(row.name)) {
      Record(EResult::Failed, isDirectory ? EKind::Directory : EKind::File, name,
             directory.source + row.name, NotUsableText(), NotUsableText());
      continue;
    }
    // Local targets are joined with a slash, while display sources below are joined with the
    // backslash the directory's source already ends in.
    const std::string target = directory.target + "/" + LocalNameFor(row.name);
    if (isDirectory) {
      auto job = std::make_unique<Job>(
          MakeJob(EKind::Directory, directory.source + row.name + "\\", target, name));
      // A child is one level deeper than its parent, the depth that CTreeLimits::BeforeListing
      // judges in Decide.
      job->depth = directory.depth + 1;
      job->above = listing;
      below.push_back(std::move(job));
    } else {
      inside.push_back(
          std::make_unique<Job>(MakeJob(EKind::File, directory.source + row.name, target, name)));
    }
  }
  inside.insert(inside.end(), std::make_move_iterator(below.begin()),
                std::make_move_iterator(below.end()));
  // Example: [Dir A, Dir C] with A holding f and B becomes [Folder A, File A\f, Dir A\B, Dir C],
  // so B is listed before C and its contents also land before C.
  m_jobs[m_nCurrent] = std::move(folder);
  m_jobs.insert(m_jobs.begin() + static_cast<std::ptrdiff_t>(m_nCurrent + 1),
                std::make_move_iterator(inside.begin()), std::make_move_iterator(inside.end()));
}

void CTransferBatch::ListedExisting(EOutcome outcome, const std::vector<ListingRow>& rows) {
  m_bListExisting = false;
  if (outcome == EOutcome::Lost) {
    m_bLost = true;
    Record(EResult::Lost, EKind::Directory, m_strPasteDirectory, m_strPasteDirectory, "",
           Tr(kStatusNotOpen));
    return;
  }
  if (outcome != EOutcome::Done) {
    // Without its names nothing can be asked about: nothing is pasted.
    Record(EResult::Failed, EKind::Directory, m_strPasteDirectory, m_strPasteDirectory,
           kStatusNoContent, Tr(kStatusNoContent));
    // Stopping leaves every file job undone, so Counts reports them as not done.
    m_bStopped = true;
    return;
  }
  // Only file rows become existing names; a directory with the same name is never asked about.
  for (const ListingRow& row : rows)
    if (row.kind == "file") m_existing.push_back(row.name);
}

void CTransferBatch::CheckedEmpty(EOutcome outcome, const std::vector<ListingRow>& rows) {
  m_bCheckEmpty = false;
  Job& job = *m_jobs[m_nCurrent];
  if (outcome == EOutcome::Lost) {
    m_bLost = true;
    Settle(job, EResult::Lost, kReasonNotSent, Tr(kStatusClosed));
    return;
  }
  const std::string_view name = DisplayFileName(job.source);
  const bool listed = std::any_of(rows.begin(), rows.end(), [&](const ListingRow& row) {
    return row.kind == "file" && SameDisplayName(row.name, name);
  });
  // A failed or held-up listing and a listing that does not show the file both settle it as not on
  // the display; only a listed file is written, empty.
  if (outcome != EOutcome::Done || !listed) {
    Settle(job, EResult::Failed, kReasonNotOnDisplay, NoSuchFileText(name));
    return;
  }
  Write(job, nullptr, 0);
}

void CTransferBatch::MakeFolder(Job& job) {
  job.done = true;
  int error = 0;
  if (dotlink::MakeFolder(job.target, job.named, &error)) {
    // Only top-level folders are reported by TopLevelCopies; anything below them is reached
    // through them.
    if (job.topLevel) m_topLevel.push_back(job.target);
    return;
  }
  const std::string why = WithReason(kCreateFolderError, error);
  Record(EResult::Failed, EKind::Folder, job.name, job.target, why, why);
  // Nothing inside it can be written: its files are not fetched, and each
  // is told (the folders below it are told by this one).
  const std::string inside = job.target + "/";
  for (const std::unique_ptr<Job>& each : m_jobs) {
    Job& other = *each;
    // The prefix ends in a slash so that a failed /x/BOOKS does not claim /x/BOOKS2; directories
    // and folders below are only marked done.
    if (other.done || other.target.compare(0, inside.size(), inside) != 0) continue;
    if (other.kind == EKind::File) {
      Settle(other, EResult::Failed, kReasonFolderNotMade,
             WithReason(kCreateFileError, Tr(kReasonFolderNotMade)));
    }
    other.done = true;
  }
}

void CTransferBatch::Copied(const CopiedFile& file) {
  Job& job = *m_jobs[m_nCurrent];
  switch (file.kind) {
    case EOutcome::Lost:
      m_bLost = true;
      Settle(job, EResult::Lost, kReasonNotSent, Tr(kStatusClosed));
      return;
    case EOutcome::Failed:
      Settle(job, EResult::Failed, kReasonNotSent, Tr(kCopyError));
      return;
    case EOutcome::HeldUp:
      Settle(job, EResult::Failed, kReasonCopyHeldUp,
             CopyHeldUpText(std::string(DisplayFileName(job.source))));
      return;
    case EOutcome::Done:
      break;
  }
  if (file.size == 0) {
    // The display answers a file it does not have with an empty one: the
    // file is written only once its directory's listing shows it.
    m_bCheckEmpty = true;
    return;
  }
  Write(job, file.content, file.size);
}

void CTransferBatch::Write(Job& job, const std::uint8_t* content, std::size_t size) {
  int error = 0;
  // m_mode is set only by Copy; batches built otherwise keep its default.
  if (!WriteFileAtomically(job.target, content, size, &error, m_mode)) {
    const std::string why = WithReason(kCreateFileError, error);
    Settle(job, EResult::Failed, why, why);
    return;
  }
  Settle(job, EResult::Done, "", Tr(kCopySucceeded));
  // Only top-level files go to TopLevelCopies; files from inside a tree are reached through their
  // folder.
  if (job.topLevel) m_topLevel.push_back(job.target);
}

void CTransferBatch::Pasted(EOutcome outcome) {
  Job& job = *m_jobs[m_nCurrent];
  switch (outcome) {
    case EOutcome::HeldUp:
      Settle(job, EResult::Failed, kReasonPasteHeldUp, PasteHeldUpText(PastedFileName(job.source)));
      // Part of it may be on the display under its name now.
      m_existing.emplace_back(LocalFileName(job.source));
      return;
    case EOutcome::Lost:
      m_bLost = true;
      Settle(job, EResult::Lost, kReasonNotStored, Tr(kStatusClosed));
      return;
    case EOutcome::Failed:
      Settle(job, EResult::Failed, kReasonNotStored, Tr(kPasteError));
      return;
    case EOutcome::Done:
      break;
  }
  Settle(job, EResult::Done, "", Tr(kPasteSucceeded));
  // Added to the names known on the display, which ExistsAlready consults for later jobs.
  m_existing.emplace_back(LocalFileName(job.source));
}

void CTransferBatch::Settle(Job& job, BatchItem::EResult result, const std::string& reason,
                            const std::string& text) {
  // Settle marks the job done as well as recording it; Record alone, used for a lost listing and
  // for rows that never got a job, leaves any job as it was.
  job.done = true;
  // A paste names its local file; a copy and a listing the display's path;
  // a folder its local path.
  const std::string& path = job.kind == EKind::Folder ? job.target : job.source;
  Record(result, job.kind, job.name, path, reason, text);
}

void CTransferBatch::Record(BatchItem::EResult result, BatchItem::EKind kind,
                            const std::string& name, const std::string& path,
                            const std::string& reason, const std::string& text) {
  BatchItem item;
  item.result = result;
  item.kind = kind;
  item.name = name;
  item.path = path;
  item.reason = reason;
  item.text = text;
  m_items.push_back(std::move(item));
}

std::size_t CTransferBatch::Position() const {
  // While the paste directory is still being listed, no file has started.
  if (m_bListExisting) return 0;
  std::size_t position = 0;
  // Counts the file jobs up to and including m_nCurrent: with [Folder, File, File, File] and
  // m_nCurrent 2, the position is 2.
  for (std::size_t i = 0; i < m_jobs.size() && i <= m_nCurrent; ++i)
    if (m_jobs[i]->kind == EKind::File) ++position;
  return position;
}

std::size_t CTransferBatch::FileCount() const {
  // Counts file jobs whether done or not; names rejected before getting a job are not included.
  return static_cast<std::size_t>(
      std::count_if(m_jobs.begin(), m_jobs.end(),
                    [](const std::unique_ptr<Job>& job) { return job->kind == EKind::File; }));
}

int BatchProgress::Overall(int filePercent) const {
  if (count == 0) return 0;
  // Position 0 counts as the first file. Example: position 3 of 4 at 50 percent gives (2 * 100 +
  // 50) / 4 = 62.
  const std::size_t started = std::max<std::size_t>(position, 1);
  return static_cast<int>(((started - 1) * 100 + static_cast<std::size_t>(filePercent)) / count);
}

BatchProgress CTransferBatch::Progress() const {
  BatchProgress progress;
  progress.paste = m_bPaste;
  progress.stopped = m_bStopped;
  progress.position = Position();
  progress.count = FileCount();
  progress.name = m_strCurrent;
  const bool fileUnderWay = m_nCurrent < m_jobs.size() && !m_jobs[m_nCurrent]->done &&
                            m_jobs[m_nCurrent]->kind == EKind::File;
  if (fileUnderWay) {
    progress.size = m_jobs[m_nCurrent]->size;
    progress.fileFloor = m_jobs[m_nCurrent]->floor;
  }
  for (const std::unique_ptr<Job>& job : m_jobs) {
    if (!job->done) progress.restFloor += job->floor;
  }
  // The current file's floor is taken out of the sum over all undone jobs, so restFloor covers
  // what comes after it; with no file under way, fileFloor keeps its default.
  progress.restFloor -= progress.fileFloor;
  return progress;
}

std::vector<std::string> CTransferBatch::TopLevelCopies() const { return m_topLevel; }

BatchCounts CTransferBatch::Counts() const {
  BatchCounts counts;
  // notDone counts file jobs never settled, such as those left when the batch stopped or the
  // connection was lost.
  counts.notDone = NotStarted();
  for (const BatchItem& item : m_items) {
    if (IsCountedFailure(item)) {
      ++counts.failed;
    } else if (item.result == EResult::Done) {
      ++counts.done;
    } else if (item.result == EResult::NotReplaced) {
      ++counts.skipped;
    }
  }
  return counts;
}

std::size_t CTransferBatch::NotStarted() const {
  return static_cast<std::size_t>(std::count_if(
      m_jobs.begin(), m_jobs.end(),
      [](const std::unique_ptr<Job>& job) { return job->kind == EKind::File && !job->done; }));
}

bool CTransferBatch::AnyTrouble() const {
  // Unlike Counts, this also sees a lost directory listing and a lost connection even when no file
  // item records it.
  return m_bLost || std::any_of(m_items.begin(), m_items.end(), [](const BatchItem& item) {
           return item.result == EResult::Refused || item.result == EResult::Failed ||
                  item.result == EResult::Lost;
         });
}

std::string CTransferBatch::Summary() const {
  // The files named with why, in the groups Counts() counts them in.
  std::vector<NamedReason> skipped;
  std::vector<NamedReason> failed;
  for (const BatchItem& item : m_items) {
    // Both lists keep the order in which the items were recorded.
    if (item.result == EResult::NotReplaced) skipped.push_back({item.name, item.reason});
    if (IsCountedFailure(item)) failed.push_back({item.name, item.reason});
  }
  const BatchCounts counts = Counts();
  return BatchSummaryText(m_bPaste, counts.done, skipped, failed, counts.notDone);
}

}  // namespace dotlink
