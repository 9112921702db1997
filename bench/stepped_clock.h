// SPDX-License-Identifier: GPL-3.0-or-later
// Virtual time in which the program's threads and a scripted user run side
// by side. The tests' CVirtualClock moves forward whenever anybody sleeps,
// so a listing on the worker's thread would jump the clock over what the
// user does meanwhile. Here a sleeper waits until the script has moved the
// clock to its deadline, and the script moves it only to the next thing
// due: the earliest sleeper's deadline or its own next step. What runs in
// between takes no virtual time, so every figure is exact and repeatable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "base/clock.h"

namespace bench {

class CSteppedClock final : public dotlink::IClock {
 public:
  // Who sleeps on the clock now.
  struct Sleepers {
    int count = 0;
    // Some sleeper's deadline has come and it has not left its sleep yet.
    bool waking = false;
    // The earliest deadline still ahead; dotlink::kNoDeadline for none.
    dotlink::TimeNs next = 0;
  };

  dotlink::TimeNs Now() override;
  // Until the script has moved the clock to `deadline`; false when `stop`
  // was raised first.
  bool SleepUntil(dotlink::TimeNs deadline, dotlink::CStopSignal* stop) override;

  Sleepers Look();
  // Moves the clock forward to `at` (never back) and wakes who is due.
  void MoveTo(dotlink::TimeNs at);
  // Returns once a thread starts or ends a sleep, or after `patience`.
  void AwaitChange(std::chrono::microseconds patience);
  // While free, a sleep moves the clock itself, as CVirtualClock's does:
  // for connecting and closing, when nobody reads.
  void SetFree(bool free);

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  dotlink::TimeNs m_now = 0;
  std::multiset<dotlink::TimeNs> m_deadlines;
  bool m_bFree = false;
};

}  // namespace bench
