// SPDX-License-Identifier: GPL-3.0-or-later
// A batch: the files moved by one command of the window or of dotlink-cli,
// one request to the display at a time. The batch decides everything but the requests
// themselves: the order (list order; a directory's files, then its
// directories), the walk through a copied directory's tree, which files
// cannot go and why, the question about a name that exists already and what
// its answers mean for the rest, the files written on the PC, the stop after
// Escape, what became of each file and the counts of the summary. The
// window and dotlink-cli ask it for the next step, carry the step out (a
// question is answered by the front end: the window asks, the command line
// answers as its options say), and hand the result back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "link/listing_records.h"
#include "worker/request_outcome.h"
#include "worker/tree_walk.h"

namespace dotlink {

enum class EReplaceAnswer { Replace, Skip, ReplaceAll, SkipAll };

// How many files of a batch came to each end, one meaning each, for the
// window's summary and the command line's alike.
struct BatchCounts {
  std::size_t done = 0;     // went whole
  std::size_t skipped = 0;  // not replaced, as the user answered
  // Did not go whole: it could not go (refused before any request), the
  // display failed it, every try was held up, or the connection was lost
  // under it.
  std::size_t failed = 0;
  // Never tried: the batch stopped, or the connection was lost, first.
  std::size_t notDone = 0;
};

struct BatchStep {
  enum class EKind {
    Finished,  // nothing more: show the summary
    Ask,       // ask whether `name`, which exists already, is replaced (at
               // `target`: a copy's local file, a paste's display directory)
    List,      // list the display directory `source`
    Copy,      // copy the display file `source`; the batch writes it
    Paste,     // paste the local file `source` into the display directory `target`
  };
  EKind kind = EKind::Finished;
  std::string source;
  std::string target;
  std::string name;  // as the user reads it
};

// What became of a file, a folder made or a directory listed, in the order
// the batch settled them.
struct BatchItem {
  enum class EResult {
    Done,
    NotReplaced,  // skipped by the answer to the question
    Refused,      // a file that cannot go, settled before any request
    Failed,       // failed, or every try was held up
    Lost,         // under way when the connection was lost
  };
  EResult result = EResult::Done;
  bool file = true;  // a file, not a folder or a directory
  std::string name;  // as the summary names it
  // A copy's or a listing's display path, a paste's or a folder's local path.
  std::string path;
  // Why it did not go, after its name in the summary (English, shown
  // through Tr(), or the user's words already); "" when done.
  std::string reason;
  // The whole result in the user's words: "Copy file successfully!",
  // "Can't paste this file. (too large)", "no content".
  std::string text;
};

class CTransferBatch {
 public:
  // A row of the display directory a copy starts in.
  struct Row {
    std::string name;  // the display's bytes
    bool directory = false;
  };

  // Pastes `localFiles`, in order, into `deviceDirectory` (\U Disk\BOOKS\),
  // whose files are `existingFiles`.
  static CTransferBatch Paste(const std::vector<std::string>& localFiles,
                              const std::string& deviceDirectory,
                              const std::vector<std::string>& existingFiles);
  // The same where the directory's files are not known: its listing is the
  // first step.
  static CTransferBatch PasteListingFirst(const std::vector<std::string>& localFiles,
                                          const std::string& deviceDirectory);
  // Copies `rows` of `deviceDirectory`, files and whole directories, into
  // the local folder `localFolder` (ending in '/'), with new files made in
  // `mode`. With `askBeforeReplacing`, a file there already is replaced only
  // after a yes; without it (a folder of the program's own), it is replaced.
  static CTransferBatch Copy(const std::vector<Row>& rows, const std::string& deviceDirectory,
                             const std::string& localFolder, bool askBeforeReplacing,
                             ENewFileMode mode);
  // Copies the display file `deviceFile` (\U Disk\A.TXT) to `localFile`.
  static CTransferBatch CopyFile(const std::string& deviceFile, const std::string& localFile);
  // Copies `deviceDirectory` (\ for both storages) and everything below it
  // into `localFolder`, which is made with its missing parents and may be a
  // symbolic link: the user named it. Below it, links are never followed.
  static CTransferBatch CopyTree(const std::string& deviceDirectory,
                                 const std::string& localFolder);

  // What to do now. A step that needs no request (a folder made, a file that
  // cannot go) is done inside, so every step but Finished waits for its
  // answer or result.
  BatchStep Next();
  void Answer(EReplaceAnswer answer);
  void Listed(EOutcome outcome, const std::vector<ListingRow>& rows);
  void Copied(const CopiedFile& file);
  void Pasted(EOutcome outcome);
  // Escape, Ctrl+C, or the window closing: no further file is started. A
  // file under way is still finished (an empty copy's listing check).
  void Stop() { m_bStopped = true; }

  bool IsPaste() const { return m_bPaste; }
  bool IsStopped() const { return m_bStopped; }
  bool IsLost() const { return m_bLost; }
  // The file under way, counted from 1, of FileCount(); the count of a copy
  // is known once its directories are listed.
  std::size_t Position() const;
  std::size_t FileCount() const;
  const std::string& CurrentName() const { return m_strCurrent; }
  // The whole batch's share done, with the file under way at `filePercent`.
  int OverallPercent(int filePercent) const;
  // The least time the display's pace allows for the file under way (all
  // of it), and for it and the files after it (link/estimate.h): exact for
  // pastes, whose sizes are known; a lower bound for copies, whose sizes no
  // listing tells. Files that cannot go count nothing.
  TimeNs CurrentFloor() const;
  TimeNs FloorLeft() const;

  // The local paths of the rows a copy wrote whole or in part (files, and
  // folders that were made), in list order.
  std::vector<std::string> TopLevelCopies() const;
  // Everything settled so far, in order; a front end that tells each file
  // reads the items added since it last looked.
  const std::vector<BatchItem>& Items() const { return m_items; }
  BatchCounts Counts() const;
  std::size_t NotStarted() const;
  std::string Summary() const;
  // True when something went wrong: a file failed or could not go, or the
  // connection was lost. A file skipped by the user's answer, and files not
  // started after Escape, are no trouble.
  bool AnyTrouble() const;

 private:
  struct Job {
    enum class EKind { Expand, MakeFolder, Copy, Paste };
    EKind kind = EKind::Paste;
    std::string source;  // Expand, Copy: display path; Paste: local file
    std::string target;  // MakeFolder, Copy: local path; Expand: local folder; Paste: directory
    std::string name;    // as the user reads it: the path below the batch's directory
    int depth = 0;       // Expand: levels below the row
    int above = -1;      // Expand: the listing of the directory above, or -1
    bool topLevel = false;
    bool named = false;  // Expand, MakeFolder: the folder the user named
    bool done = false;   // handled: nothing more to do for it
  };

  bool IsFile(const Job& job) const {
    return job.kind == Job::EKind::Copy || job.kind == Job::EKind::Paste;
  }
  static TimeNs FloorOf(const Job& job);
  // The step for job `index` once it may go; false when it was settled
  // without a request.
  bool Begin(std::size_t index, BatchStep* step);
  // The request for `job`, unless it turns out it cannot be written.
  bool Start(Job& job, BatchStep* step);
  bool ExistsAlready(const Job& job) const;
  // Why the paste `index` cannot go, or "".
  std::string PasteRefusal(std::size_t index) const;
  BatchStep RequestFor(const Job& job);
  void MakeFolder(Job& job);
  void ListedExisting(EOutcome outcome, const std::vector<ListingRow>& rows);
  void CheckedEmpty(EOutcome outcome, const std::vector<ListingRow>& rows);
  void Write(Job& job, const std::uint8_t* content, std::size_t size);
  // Records what became of `job` and marks it handled.
  void Settle(Job& job, BatchItem::EResult result, const std::string& reason,
              const std::string& text);
  void Record(BatchItem::EResult result, bool file, const std::string& name,
              const std::string& path, const std::string& reason, const std::string& text);

  bool m_bPaste = false;
  bool m_bAskBeforeReplacing = true;
  ENewFileMode m_mode = ENewFileMode::FromUmask;
  // In the order they go. Held by pointer: a listed directory's jobs go in
  // where it stood, and a tree of thousands of directories then moves
  // pointers, not whole jobs.
  std::vector<std::unique_ptr<Job>> m_jobs;
  std::string m_strPasteDirectory;
  std::vector<std::string> m_existing;  // a paste's display files
  bool m_bListExisting = false;         // a paste's next step lists them
  bool m_bCheckEmpty = false;           // the copy under way came back empty
  // The listings made, each with the index of the one above it.
  std::vector<std::vector<ListingRow>> m_listings;
  std::vector<int> m_listingAbove;
  CTreeLimits m_limits;
  std::size_t m_nCurrent = 0;  // the job under way or asked about
  bool m_bApproved = false;    // the question was answered Replace
  enum class EAll { None, Replace, Skip } m_eAll = EAll::None;
  std::string m_strCurrent;
  bool m_bStopped = false;
  bool m_bLost = false;
  std::vector<BatchItem> m_items;
  std::vector<std::string> m_topLevel;
};

}  // namespace dotlink
