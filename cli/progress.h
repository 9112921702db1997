// SPDX-License-Identifier: GPL-3.0-or-later
// Progress on a terminal: before each listing its directory, and before
// each file one line with the time it and the files left will take at the
// display's pace. Nothing when standard error is not a terminal, so scripts
// and logs read only the results.
//
// A paste's time is exact (its size is known); a copy's is a lower bound,
// since no listing tells a file's size. The line never claims more than
// that: no bar, no percentage.
#pragma once

#include <string>

#include "worker/transfer_batch.h"

namespace dotlink {

class CProgress {
 public:
  explicit CProgress(bool shown) : m_bShown(shown) {}
  // Shown when standard error is a terminal.
  static CProgress ForStandardError();

  // Before listing a directory.
  void Listing(const std::string& deviceDirectory) const;
  // Before the copy or paste of `file` (the display's path of a copy, the
  // local path of a paste), the batch's file under way.
  void Starting(const std::string& file, const BatchProgress& batch) const;

 private:
  bool m_bShown;
};

}  // namespace dotlink
