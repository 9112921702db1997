// SPDX-License-Identifier: GPL-3.0-or-later
// What the user reads on standard error about each file and, for a command
// with several files, the count at the end; and the exit status that
// follows from them.
#pragma once

#include <cstddef>
#include <string>

#include "cli/operations.h"

namespace dotlink {

// How a command ended.
enum class EEnd { Completed, Lost, Interrupted };

class CReport {
 public:
  // `nameEach`: several files go, so each line starts with the file's name.
  explicit CReport(bool nameEach) : m_bNameEach(nameEach) {}

  // A file ended: one line with its text. A lost connection leaves the file
  // neither done nor failed: a paste may have been stored or not.
  void FileEnded(const std::string& item, const Outcome& outcome);
  // Something other than a file failed (a listing, a local folder).
  void Failed(const std::string& item, const std::string& text);
  // One line about `item` that counts nowhere. On a terminal, control
  // characters in it (a display name can hold any byte) are shown escaped.
  void Say(const std::string& item, const std::string& text) const;
  // Files that were never tried because the command stopped early.
  void NotTried(std::size_t files) { m_nNotDone += files; }

  // Ends the command: says that Ctrl+C stopped it, and for several files
  // counts them ("3 done, 1 failed, 2 not done."). Returns the exit status.
  int Finish(EEnd end) const;

 private:
  bool m_bNameEach;
  std::size_t m_nDone = 0;
  std::size_t m_nFailed = 0;
  std::size_t m_nNotDone = 0;
};

}  // namespace dotlink
