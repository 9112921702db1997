// SPDX-License-Identifier: GPL-3.0-or-later
// One clock for every pause, time-out and poll in Dotlink.
//
// Users and benchmarks run on real time. Tests run the whole stack on
// virtual time: a sleep moves the clock forward at once, so a test of 600
// polls with 100 ms pauses takes milliseconds and can assert the exact
// virtual duration.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace dotlink {

// Nanoseconds since an arbitrary epoch of the clock.
using TimeNs = std::int64_t;

constexpr TimeNs kNsPerMs = 1'000'000;
constexpr TimeNs Ms(std::int64_t ms) { return ms * kNsPerMs; }

// Raised from another thread to make a sleeping or waiting operation end
// early. Once raised it stays raised until Reset.
class CStopSignal {
 public:
  void Raise();
  void Reset();
  bool IsRaised() const { return m_bRaised.load(std::memory_order_acquire); }

 private:
  friend class CRealClock;
  std::atomic<bool> m_bRaised{false};
  std::mutex m_mutex;
  std::condition_variable m_wake;
};

class IClock {
 public:
  virtual ~IClock() = default;
  virtual TimeNs Now() = 0;
  // Sleeps until `deadline`. Returns false when `stop` (may be null) was
  // raised before the deadline; the clock then stands where it stopped.
  virtual bool SleepUntil(TimeNs deadline, CStopSignal* stop) = 0;

  bool SleepFor(TimeNs duration, CStopSignal* stop = nullptr) {
    return SleepUntil(Now() + duration, stop);
  }
};

// Steady wall-clock time.
class CRealClock final : public IClock {
 public:
  TimeNs Now() override;
  bool SleepUntil(TimeNs deadline, CStopSignal* stop) override;
};

// Virtual time: Now() moves only when somebody sleeps. Thread-safe, so a
// worker thread can sleep on it while a test thread reads it.
class CVirtualClock final : public IClock {
 public:
  explicit CVirtualClock(TimeNs start = 0) : m_now(start) {}
  TimeNs Now() override { return m_now.load(std::memory_order_acquire); }
  bool SleepUntil(TimeNs deadline, CStopSignal* stop) override;
  void Advance(TimeNs duration) { m_now.fetch_add(duration); }

 private:
  std::atomic<TimeNs> m_now;
};

// The process-wide clock. Real time unless a test or the simulator
// installs another one (before any thread uses it).
IClock& Clock();
void SetClock(IClock* clock);  // nullptr restores real time

// Installs a clock for the lifetime of a scope (tests).
class CScopedClock {
 public:
  explicit CScopedClock(IClock& clock) { SetClock(&clock); }
  ~CScopedClock() { SetClock(nullptr); }
  CScopedClock(const CScopedClock&) = delete;
  CScopedClock& operator=(const CScopedClock&) = delete;
};

}  // namespace dotlink
