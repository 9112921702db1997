// SPDX-License-Identifier: GPL-3.0-or-later
// Progress on a terminal: before each file, one line with the time it and
// the files left will take at the display's pace. Nothing when standard
// error is not a terminal, so scripts and logs read only the results.
//
// A paste's time is exact (its size is known); a copy's is a lower bound,
// since no listing tells a file's size. The line never claims more than
// that: no bar, no percentage.
#pragma once

#include <cstddef>
#include <string>

#include "base/clock.h"
#include "cli/job.h"

namespace dotlink {

class CProgress {
 public:
  explicit CProgress(bool shown) : m_bShown(shown) {}
  // Shown when standard error is a terminal.
  static CProgress ForStandardError();

  // Before listing a directory of a tree to copy.
  void Listing(const std::string& deviceDirectory) const;
  // Before file `number` (from 1) of `count`. `left`: the least time of the
  // files left, this one included; `leftExact`: no copy among them.
  void Starting(const Job& job, std::size_t number, std::size_t count, TimeNs left,
                bool leftExact) const;

 private:
  bool m_bShown;
};

}  // namespace dotlink
