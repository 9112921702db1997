// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's answers to a batch's question about a name that exists
// already: replace it (as cp does), skip it (-n), or ask the user on the
// terminal (-i), with the window's question and its four answers.
#pragma once

#include "cli/command_line.h"
#include "worker/transfer_batch.h"

namespace dotlink {

class CReplaceAnswers {
 public:
  // Asking needs a terminal on standard input and standard error; without
  // one, -i skips as -n does and says so the first time.
  explicit CReplaceAnswers(EReplace replace);

  // The answer for the Ask `step`. At the question Ctrl+D (the end of the
  // input) answers Skip all, as Escape does in the window; Ctrl+Z stops the
  // program there and asks again after fg; after Ctrl+C the answer does not
  // count (InterruptRequested() tells).
  EReplaceAnswer Answer(const batch_step::Ask& ask);

 private:
  EReplace m_eReplace;
  bool m_bTerminal;
};

}  // namespace dotlink
