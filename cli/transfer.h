// SPDX-License-Identifier: GPL-3.0-or-later
// A command that moves files (get, get -r, put) as a batch: the batch
// decides every step (worker/transfer_batch.h), the command line carries
// each step's request out on the display, answers the batch's questions as
// its options say, and tells the user what became of each file. A lost
// connection ends it at once; Ctrl+C (or SIGTERM, SIGHUP) once the request
// under way has ended; Ctrl+Z stops the program at that same point.
#pragma once

#include "cli/command_line.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "worker/transfer_batch.h"

namespace dotlink {

// Runs `batch` to its end and returns the exit status. `nameEach`: several
// files go, so each line names its file and a count ends the command.
int RunTransfer(IDisplaySession& session, CTransferBatch& batch, bool nameEach, EReplace replace,
                const CProgress& progress);

}  // namespace dotlink
