// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/report.h"

#include <cstdio>
#include <string>

#include "base/translation.h"
#include "cli/display_names.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"

namespace dotlink {

void CReport::Tell(const CTransferBatch& batch) {
  const std::vector<BatchItem>& items = batch.Items();
  for (; m_nTold < items.size(); ++m_nTold) {
    const BatchItem& item = items[m_nTold];
    const std::string line = m_bNameEach ? item.path + ": " + item.text : item.text;
    std::fprintf(stderr, "%s\n", Shown(line, stderr).c_str());
  }
}

int CReport::Finish(const CTransferBatch& batch, bool interrupted) const {
  if (interrupted && !batch.IsLost()) std::fputs(Tr("Interrupted.\n"), stderr);
  if (m_bNameEach) {
    const BatchCounts counts = batch.Counts();
    const std::size_t done = counts.done, failed = counts.failed, skipped = counts.skipped,
                      notDone = counts.notDone;
    // TRANSLATORS: the summary after several files, in two parts: "5 done,
    // 1 failed." or, when some were never tried, "5 done, 1 failed, 3 not
    // done.".
    const std::string doneText = Format(TrN("%zu done", "%zu done", done), done);
    const std::string failedText = FilesFailedText(failed);
    const std::string skippedText = skipped == 0 ? std::string() : FilesSkippedText(skipped);
    const std::string notDoneText = notDone == 0 ? std::string() : FilesNotDoneText(notDone);
    if (skippedText.empty() && notDoneText.empty()) {
      std::fprintf(stderr, Tr("%s, %s.\n"), doneText.c_str(), failedText.c_str());
    } else if (skippedText.empty() || notDoneText.empty()) {
      const std::string& third = skippedText.empty() ? notDoneText : skippedText;
      std::fprintf(stderr, Tr("%s, %s, %s.\n"), doneText.c_str(), failedText.c_str(),
                   third.c_str());
    } else {
      // TRANSLATORS: the summary after several files with some skipped and
      // some never tried: "3 done, 0 failed, 2 skipped, 1 not done.".
      std::fprintf(stderr, Tr("%s, %s, %s, %s.\n"), doneText.c_str(), failedText.c_str(),
                   skippedText.c_str(), notDoneText.c_str());
    }
  }
  // A lost connection outranks an interrupt, which outranks a failed file.
  if (batch.IsLost()) return kExitNoDisplay;
  if (interrupted) return InterruptExitStatus();
  return batch.AnyTrouble() ? kExitFailed : kExitOk;
}

int Interrupted() {
  std::fputs(Tr("Interrupted.\n"), stderr);
  return InterruptExitStatus();
}

}  // namespace dotlink
