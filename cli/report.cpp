// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/report.h"

#include <cstdio>

#include "cli/display_names.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"

namespace dotlink {

void CReport::FileEnded(const std::string& item, const Outcome& outcome) {
  Say(item, outcome.text);
  switch (outcome.kind) {
    case EOutcome::Done:
      ++m_nDone;
      break;
    case EOutcome::Failed:
      ++m_nFailed;
      break;
    case EOutcome::Lost:
      ++m_nNotDone;
      break;
  }
}

void CReport::Failed(const std::string& item, const std::string& text) {
  Say(item, text);
  ++m_nFailed;
}

void CReport::Say(const std::string& item, const std::string& text) const {
  const std::string line = m_bNameEach ? item + ": " + text : text;
  std::fprintf(stderr, "%s\n", Shown(line, stderr).c_str());
}

int CReport::Finish(EEnd end) const {
  if (end == EEnd::Interrupted) std::fputs("Interrupted.\n", stderr);
  if (m_bNameEach) {
    std::fprintf(stderr, "%zu done, %zu failed", m_nDone, m_nFailed);
    if (m_nNotDone != 0) std::fprintf(stderr, ", %zu not done", m_nNotDone);
    std::fputs(".\n", stderr);
  }
  switch (end) {
    case EEnd::Lost:
      return kExitNoDisplay;
    case EEnd::Interrupted:
      return InterruptExitStatus();
    case EEnd::Completed:
      break;
  }
  return m_nFailed != 0 ? kExitFailed : kExitOk;
}

}  // namespace dotlink
