// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

#include "base/translation.h"
#include "cli/display_names.h"
#include "link/estimate.h"

namespace dotlink {

// isatty returns 1 only for a terminal, so redirecting standard error to a file or pipe turns off
// every progress line.
CProgress CProgress::ForStandardError() { return CProgress(::isatty(STDERR_FILENO) == 1); }

void CProgress::Listing(const std::string& deviceDirectory) const {
  if (m_bShown)
    std::fprintf(stderr, Tr("Listing %s\n"), EscapedForTerminal(deviceDirectory).c_str());
}

void CProgress::Starting(const std::string& file, const BatchProgress& batch) const {
  if (!m_bShown) return;
  // "Pasting 2 of 3, NOTES.TXT (120 bytes): about 1.2 s; all 2 left: about
  // 2.0 s", each part in the user's words.
  std::string shown = EscapedForTerminal(file);
  // A negative size leaves the byte count out, so the line shows only the escaped name.
  if (batch.size >= 0) {
    const auto bytes = static_cast<unsigned long>(batch.size);
    shown = Format(TrN("%s (%lu bytes)", "%s (%lu bytes)", bytes), shown.c_str(), bytes);
  }
  // The floor for this file alone. For a copy it is a lower bound, not the exact time.
  const std::string estimate = EstimateText(batch.fileFloor, batch.paste);
  std::string line;
  if (batch.count > 1) {
    line = Format(batch.paste ? Tr("Pasting %zu of %zu, %s: %s") : Tr("Copying %zu of %zu, %s: %s"),
                  batch.position, batch.count, shown.c_str(), estimate.c_str());
    // The count includes the file now starting: position 2 of 3 gives 3 - 2 + 1 = 2 left, and
    // their time is this file's floor plus restFloor.
    const std::size_t left_count = batch.count - batch.position + 1;
    line += Format(TrN("; all %zu left: %s", "; all %zu left: %s", left_count), left_count,
                   EstimateText(batch.fileFloor + batch.restFloor, batch.paste).c_str());
  } else {
    // A single-file batch gets no position and no remaining-time part.
    line = Format(batch.paste ? Tr("Pasting %s: %s") : Tr("Copying %s: %s"), shown.c_str(),
                  estimate.c_str());
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace dotlink
