// SPDX-License-Identifier: GPL-3.0-or-later
// What the user reads on standard error about each file of a batch and, for
// a command with several files, the count at the end; and the exit status
// that follows from them.
#pragma once

#include <cstddef>

#include "worker/transfer_batch.h"

namespace dotlink {

class CReport {
 public:
  // `nameEach`: several files go, so each line starts with the file's path
  // and the counts end the command.
  explicit CReport(bool nameEach) : m_bNameEach(nameEach) {}

  // One line for each item the batch settled since the last call. On a
  // terminal, control characters in it (a display name can hold any byte)
  // are shown escaped.
  void Tell(const CTransferBatch& batch);
  // Ends the command: says that Ctrl+C stopped it, and for several files
  // counts them ("3 done, 1 failed, 2 not done."; with files skipped for
  // -n or -i, "3 done, 0 failed, 2 skipped."). Returns the exit status.
  int Finish(const CTransferBatch& batch, bool interrupted) const;

 private:
  bool m_bNameEach;
  std::size_t m_nTold = 0;
};

// Says "Interrupted." and returns the exit status the signal asks for.
int Interrupted();

}  // namespace dotlink
