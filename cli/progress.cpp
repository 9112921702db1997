// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

#include "cli/display_names.h"
#include "cli/estimate.h"

namespace dotlink {

namespace {

// "about 2.5 s" for a known time, "at least 2.3 s" for a lower bound.
std::string Estimate(TimeNs time, bool exact) {
  return (exact ? "about " : "at least ") + DurationText(time);
}

}  // namespace

CProgress CProgress::ForStandardError() { return CProgress(::isatty(STDERR_FILENO) == 1); }

void CProgress::Listing(const std::string& deviceDirectory) const {
  if (m_bShown) std::fprintf(stderr, "Listing %s\n", EscapedForTerminal(deviceDirectory).c_str());
}

void CProgress::Starting(const Job& job, std::size_t number, std::size_t count, TimeNs left,
                         bool leftExact) const {
  if (!m_bShown) return;
  const bool paste = job.kind == Job::EKind::Paste;
  std::string line = paste ? "Pasting " : "Copying ";
  if (count > 1) line += std::to_string(number) + " of " + std::to_string(count) + ", ";
  line += EscapedForTerminal(job.source);
  if (paste && job.contentBytes >= 0) line += " (" + std::to_string(job.contentBytes) + " bytes)";
  line += ": " + Estimate(job.floor, paste);
  if (count > 1)
    line += "; all " + std::to_string(count - number + 1) + " left: " + Estimate(left, leftExact);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace dotlink
