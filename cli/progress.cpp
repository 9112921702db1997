// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/translation.h"
#include "cli/display_names.h"
#include "link/estimate.h"

namespace dotlink {

CProgress CProgress::ForStandardError() { return CProgress(::isatty(STDERR_FILENO) == 1); }

void CProgress::Listing(const std::string& deviceDirectory) const {
  if (m_bShown)
    std::fprintf(stderr, Tr("Listing %s\n"), EscapedForTerminal(deviceDirectory).c_str());
}

void CProgress::Starting(const BatchStep& step, const CTransferBatch& batch) const {
  if (!m_bShown) return;
  const bool paste = step.kind == BatchStep::EKind::Paste;
  const std::size_t number = batch.Position();
  const std::size_t count = batch.FileCount();
  // "Pasting 2 of 3, NOTES.TXT (120 bytes): about 1.2 s; all 2 left: about
  // 2.0 s", each part in the user's words.
  std::string file = EscapedForTerminal(step.source);
  struct stat info {};
  if (paste && ::stat(step.source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    const auto bytes = static_cast<unsigned long>(info.st_size);
    file = Format(TrN("%s (%lu bytes)", "%s (%lu bytes)", bytes), file.c_str(), bytes);
  }
  const std::string estimate = EstimateText(batch.CurrentFloor(), paste);
  std::string line;
  if (count > 1) {
    line = Format(paste ? Tr("Pasting %zu of %zu, %s: %s") : Tr("Copying %zu of %zu, %s: %s"),
                  number, count, file.c_str(), estimate.c_str());
    const std::size_t left_count = count - number + 1;
    line += Format(TrN("; all %zu left: %s", "; all %zu left: %s", left_count), left_count,
                   EstimateText(batch.FloorLeft(), batch.IsPaste()).c_str());
  } else {
    line =
        Format(paste ? Tr("Pasting %s: %s") : Tr("Copying %s: %s"), file.c_str(), estimate.c_str());
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace dotlink
