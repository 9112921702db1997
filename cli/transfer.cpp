// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/transfer.h"

#include <cstdint>

#include "cli/interrupt.h"
#include "cli/replace_answers.h"
#include "cli/report.h"
#include "worker/request_outcome.h"

namespace dotlink {

int RunTransfer(IDisplaySession& session, CTransferBatch& batch, bool nameEach, EReplace replace,
                const CProgress& progress) {
  CReport report(nameEach);
  CReplaceAnswers answers(replace);
  for (;;) {
    // No request is under way here: Ctrl+Z during the one before stops the
    // program now, before the next line; a stop signal ends the batch (the
    // file under way is finished first).
    SuspendIfRequested();
    if (InterruptRequested()) batch.Stop();
    const BatchStep step = batch.Next();
    report.Tell(batch);
    const std::uint8_t* reply = nullptr;
    switch (step.kind) {
      case BatchStep::EKind::Finished:
        // Ctrl+C during the last file still counts: the user asked to stop.
        return report.Finish(batch, InterruptRequested());
      case BatchStep::EKind::Ask: {
        const EReplaceAnswer answer = answers.Answer(step);
        // Ctrl+C at the question: the file is not started.
        if (!InterruptRequested()) batch.Answer(answer);
        break;
      }
      case BatchStep::EKind::List: {
        progress.Listing(step.source);
        const std::int32_t value = session.List(step.source, &reply);
        const Listing listing = ListingResult(step.source, value, reply);
        batch.Listed(listing.kind, listing.rows);
        break;
      }
      case BatchStep::EKind::Copy: {
        progress.Starting(step, batch);
        const std::int32_t value = session.Copy(step.source, &reply);
        batch.Copied(CopyOutcome(value, reply));
        break;
      }
      case BatchStep::EKind::Paste:
        progress.Starting(step, batch);
        batch.Pasted(PasteOutcome(session.Paste(step.source, step.target)));
        break;
    }
    // The file's line comes before a stop for Ctrl+Z.
    report.Tell(batch);
  }
}

}  // namespace dotlink
