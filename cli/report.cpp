// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/report.h"

#include <cstdio>

#include "base/translation.h"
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
    case EOutcome::HeldUp:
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
  if (end == EEnd::Interrupted) std::fputs(Tr("Interrupted.\n"), stderr);
  if (m_bNameEach) {
    // TRANSLATORS: the summary after several files, in two parts: "5 done,
    // 1 failed." or, when some were never tried, "5 done, 1 failed, 3 not
    // done.".
    const std::string done = Format(TrN("%zu done", "%zu done", m_nDone), m_nDone);
    const std::string failed = Format(TrN("%zu failed", "%zu failed", m_nFailed), m_nFailed);
    if (m_nNotDone == 0) {
      std::fprintf(stderr, Tr("%s, %s.\n"), done.c_str(), failed.c_str());
    } else {
      const std::string notDone =
          Format(TrN("%zu not done", "%zu not done", m_nNotDone), m_nNotDone);
      std::fprintf(stderr, Tr("%s, %s, %s.\n"), done.c_str(), failed.c_str(), notDone.c_str());
    }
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
