// SPDX-License-Identifier: GPL-3.0-or-later
// How often a screen reader reads a transfer's progress: calmly, so that the
// user hears how far it is without a stream of numbers.
#pragma once

#include "base/clock.h"

class CProgressPace {
 public:
  // At least this many percentage points, and at least this much time,
  // since the start or the last reading, whichever comes later.
  static constexpr int kPoints = 25;
  static constexpr dotlink::TimeNs kPeriod = dotlink::Ms(10000);

  void Start(dotlink::TimeNs now) {
    m_nLastPercent = 0;
    m_lastTime = now;
  }
  // True when `percent`, shown at `now`, is to be read; it then counts as
  // the last reading.
  bool Due(int percent, dotlink::TimeNs now) {
    if (percent - m_nLastPercent < kPoints || now - m_lastTime < kPeriod) return false;
    m_nLastPercent = percent;
    m_lastTime = now;
    return true;
  }

 private:
  int m_nLastPercent = 0;
  dotlink::TimeNs m_lastTime = 0;
};
