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
#include <variant>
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

// The steps a batch asks its front end to take, each with what it needs.
namespace batch_step {
struct Finished {};  // nothing more: show the summary
// Whether `name` (as the user reads it), which exists already as
// `existing` (a copy's local file, or the name a paste takes in its display
// directory), is replaced.
struct Ask {
  std::string name;
  std::string existing;
};
// List the display directory `directory`.
struct List {
  std::string directory;
  std::string name;
};
// Copy the display file `deviceFile`; the batch writes it to `localFile`.
struct Copy {
  std::string deviceFile;
  std::string localFile;
  std::string name;
};
// Paste the local file `localFile` into the display directory `directory`.
struct Paste {
  std::string localFile;
  std::string directory;
  std::string name;
};
}  // namespace batch_step

using BatchStep = std::variant<batch_step::Finished, batch_step::Ask, batch_step::List,
                               batch_step::Copy, batch_step::Paste>;

// What the batch waits for after its step: nothing (finished), the user's
// answer, or the worker's result of one kind of request.
enum class EAwait { Nothing, Answer, Listing, Copy, Paste };

// Where the batch stands, for a progress row or line.
struct BatchProgress {
  bool paste = false;
  bool stopped = false;  // no further file is started
  // The file under way, counted from 1, of `count`; 0 while a paste lists
  // its directory or a copy its directories (its count is known after).
  std::size_t position = 0;
  std::size_t count = 0;
  std::string name;        // of the file or directory under way
  std::int64_t size = -1;  // a paste's file's size; -1 when not known (a copy)
  // The least time the display's pace allows for the file under way (all
  // of it), and for the files after it (link/estimate.h): exact for
  // pastes, whose sizes are known; a lower bound for copies, whose sizes no
  // listing tells. Files that cannot go count nothing.
  TimeNs fileFloor = 0;
  TimeNs restFloor = 0;
  // The whole batch's share done, with the file under way at `filePercent`.
  int Overall(int filePercent) const;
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
  // A file, a local folder the batch makes, or a display directory it lists.
  enum class EKind { File, Folder, Directory };
  EResult result = EResult::Done;
  EKind kind = EKind::File;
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
  // after a yes; without it (a folder of the program's own, or a name the
  // user chose in a dialog that asked), it is replaced.
  static CTransferBatch Copy(const std::vector<Row>& rows, const std::string& deviceDirectory,
                             const std::string& localFolder, bool askBeforeReplacing,
                             ENewFileMode mode);
  // Copies the display file `deviceFile` (\U Disk\A.TXT) to `localFile`.
  static CTransferBatch CopyFile(const std::string& deviceFile, const std::string& localFile,
                                 bool askBeforeReplacing);
  // Copies `deviceDirectory` (\ for both storages) and everything below it
  // into `localFolder`, which is made with its missing parents and may be a
  // symbolic link: the user named it. Below it, links are never followed.
  static CTransferBatch CopyTree(const std::string& deviceDirectory,
                                 const std::string& localFolder);

  // What to do now. A step that needs no request (a folder made, a file that
  // cannot go) is done inside, so every step but Finished waits for its
  // answer or result; asked again before that comes, it is the same step.
  BatchStep Next();
  EAwait Awaiting() const { return m_eAwait; }
  // The answer to an Ask step. False, and nothing changes, when no answer
  // is awaited.
  bool Answer(EReplaceAnswer answer);
  // The worker's result of the request of the last step: the value it
  // posted and its reply buffer (worker/request_outcome.h reads them).
  // False, and nothing changes, when it is not the kind awaited.
  bool Result(EAwait kind, std::int32_t value, const std::uint8_t* reply);
  // Escape, Ctrl+C, or the window closing: no further file is started. A
  // file under way is still finished (an empty copy's listing check); a
  // question not answered yet is dropped, and its file is not started.
  void Stop();

  bool IsLost() const { return m_bLost; }
  BatchProgress Progress() const;

  // The local paths of the rows a copy wrote whole or in part (files, and
  // folders that were made), in list order.
  std::vector<std::string> TopLevelCopies() const;
  // Everything settled so far, in order; a front end that tells each file
  // reads the items added since it last looked.
  const std::vector<BatchItem>& Items() const { return m_items; }
  BatchCounts Counts() const;
  std::string Summary() const;
  // True when something went wrong: a file failed or could not go, or the
  // connection was lost. A file skipped by the user's answer, and files not
  // started after Escape, are no trouble.
  bool AnyTrouble() const;

 private:
  struct Job {
    using EKind = BatchItem::EKind;
    EKind kind = EKind::File;
    // File: the display file of a copy, the local file of a paste.
    // Directory: the display directory. Folder: unused.
    std::string source;
    // File: a copy's local file, a paste's display directory. Directory,
    // Folder: the local folder.
    std::string target;
    std::string name;  // as the user reads it: the path below the batch's directory
    bool topLevel = false;
    bool done = false;  // handled: nothing more to do for it
    // The least time a file takes (BatchProgress), worked out once, with
    // the size of a paste's file.
    TimeNs floor = 0;
    std::int64_t size = -1;
    // Directory, Folder: where it stands in a copied tree.
    int depth = 0;       // levels below the row
    int above = -1;      // the listing of the directory above, or -1
    bool named = false;  // the folder the user named
  };
  // Every job is made here: a file's floor and size are read once.
  Job MakeJob(Job::EKind kind, std::string source, std::string target, std::string name) const;

  // The reply of each kind, read from the worker's value.
  void Listed(EOutcome outcome, const std::vector<ListingRow>& rows);
  void Copied(const CopiedFile& file);
  void Pasted(EOutcome outcome);
  BatchStep Decide();
  // The step for job `index` once it may go; false when it was settled
  // without a request.
  bool Begin(std::size_t index, BatchStep* step);
  // The request for `job`, unless it turns out it cannot be written.
  bool Start(Job& job, BatchStep* step);
  bool ExistsAlready(const Job& job) const;
  // Why the paste `index` cannot go, or "".
  std::string PasteRefusal(std::size_t index) const;
  BatchStep RequestFor(const Job& job) const;
  void MakeFolder(Job& job);
  void ListedExisting(EOutcome outcome, const std::vector<ListingRow>& rows);
  void CheckedEmpty(EOutcome outcome, const std::vector<ListingRow>& rows);
  void Write(Job& job, const std::uint8_t* content, std::size_t size);
  // Records what became of `job` and marks it handled.
  void Settle(Job& job, BatchItem::EResult result, const std::string& reason,
              const std::string& text);
  void Record(BatchItem::EResult result, BatchItem::EKind kind, const std::string& name,
              const std::string& path, const std::string& reason, const std::string& text);
  std::size_t Position() const;
  std::size_t FileCount() const;
  std::size_t NotStarted() const;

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
  // The step handed out and what it waits for.
  BatchStep m_pending;
  EAwait m_eAwait = EAwait::Nothing;
  std::vector<BatchItem> m_items;
  std::vector<std::string> m_topLevel;
};

}  // namespace dotlink
