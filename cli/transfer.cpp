// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/transfer.h"

#include <cstdint>
#include <variant>

#include "cli/interrupt.h"
#include "cli/replace_answers.h"
#include "cli/report.h"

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
    if (std::holds_alternative<batch_step::Finished>(step)) {
      // Ctrl+C during the last file still counts: the user asked to stop.
      return report.Finish(batch, InterruptRequested());
    }
    if (const auto* ask = std::get_if<batch_step::Ask>(&step)) {
      const EReplaceAnswer answer = answers.Answer(*ask);
      // Ctrl+C at the question: the file is not started.
      if (!InterruptRequested()) batch.Answer(answer);
    } else if (const auto* list = std::get_if<batch_step::List>(&step)) {
      progress.Listing(list->directory);
      const std::int32_t value = session.List(list->directory, &reply);
      batch.Result(EAwait::Listing, value, reply);
    } else if (const auto* copy = std::get_if<batch_step::Copy>(&step)) {
      progress.Starting(copy->deviceFile, batch.Progress());
      const std::int32_t value = session.Copy(copy->deviceFile, &reply);
      batch.Result(EAwait::Copy, value, reply);
    } else if (const auto* paste = std::get_if<batch_step::Paste>(&step)) {
      progress.Starting(paste->localFile, batch.Progress());
      batch.Result(EAwait::Paste, session.Paste(paste->localFile, paste->directory), nullptr);
    }
    // The file's line comes before a stop for Ctrl+Z.
    report.Tell(batch);
  }
}

}  // namespace dotlink
