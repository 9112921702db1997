// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/measuring_backend.h"

#include <algorithm>

#include "base/clock.h"
#include "bench/thread_times.h"
#include "link/command_codes.h"
#include "link/protocol.h"

namespace bench {

namespace {

// One byte's time on the line.
constexpr std::int64_t kByteNs = 1'000'000'000 / dotlink::kLineBytesPerSecond;

// Adds the calling thread's CPU time between its construction and its end.
class CInside {
 public:
  explicit CInside(std::atomic<std::int64_t>& total) : m_total(total), m_start(ThisThreadCpuNs()) {}
  ~CInside() { m_total.fetch_add(ThisThreadCpuNs() - m_start, std::memory_order_relaxed); }
  CInside(const CInside&) = delete;
  CInside& operator=(const CInside&) = delete;

 private:
  std::atomic<std::int64_t>& m_total;
  std::int64_t m_start;
};

void RaiseTo(std::atomic<std::int64_t>& most, std::int64_t value) {
  std::int64_t seen = most.load(std::memory_order_relaxed);
  while (value > seen && !most.compare_exchange_weak(seen, value)) {
  }
}

// The program's clock: real time in the real-time benchmarks, virtual time
// where a benchmark installs a virtual clock.
std::int64_t Now() { return dotlink::Clock().Now(); }

class CMeasuringDevice final : public dotlink::IHidDevice {
 public:
  CMeasuringDevice(CMeasuringBackend& backend, std::unique_ptr<dotlink::IHidDevice> inner)
      : m_backend(backend), m_inner(std::move(inner)) {}

  int WriteReport(const std::uint8_t* data, std::size_t length) override {
    m_backend.m_nWrites.fetch_add(1, std::memory_order_relaxed);
    // A request follows a purge of the bridge's buffers; its code's bytes
    // go one to a report, with pauses between them, and what follows them
    // must not pause. A report's bytes go out once the bridge has taken it,
    // which it has when the write returns (a hold-up inside the write counts
    // too), after those it took before. A data report carries its byte count
    // first.
    const std::int64_t bytes = length > 0 ? data[0] : 0;
    int result = 0;
    {
      CInside inside(m_backend.m_nInsideCpuNs);
      result = m_inner->WriteReport(data, length);
    }
    if (result > 0) {
      const std::int64_t takenAt = Now();
      if (m_nRequestReports >= kCodeLength) {
        RaiseTo(m_backend.m_nLongestSilenceNs, takenAt - m_lineBusyUntil);
      }
      ++m_nRequestReports;
      m_lineBusyUntil = std::max(m_lineBusyUntil, takenAt) + bytes * kByteNs;
    }
    return result;
  }
  int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) override {
    int result = 0;
    {
      CInside inside(m_backend.m_nInsideCpuNs);
      result = m_inner->ReadReport(data, length, timeoutMs);
    }
    if (result > 0) {
      m_backend.m_nReadsWithReport.fetch_add(1, std::memory_order_relaxed);
      RaiseTo(m_backend.m_nMostReportsInARow, ++m_nInARow);
    } else {
      m_backend.m_nReadsEmpty.fetch_add(1, std::memory_order_relaxed);
      m_nInARow = 0;
    }
    return result;
  }
  // What the transport underneath keeps and drops, passed on as it is.
  std::size_t InputQueueReports() const override { return m_inner->InputQueueReports(); }
  void DropQueuedOutput() override { m_inner->DropQueuedOutput(); }
  const char* TransportName() const override { return m_inner->TransportName(); }
  int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
    m_backend.m_nFeatures.fetch_add(1, std::memory_order_relaxed);
    m_nRequestReports = 0;
    CInside inside(m_backend.m_nInsideCpuNs);
    return m_inner->SendFeatureReport(data, length);
  }
  int GetFeatureReport(std::uint8_t* data, std::size_t length) override {
    m_backend.m_nFeatures.fetch_add(1, std::memory_order_relaxed);
    CInside inside(m_backend.m_nInsideCpuNs);
    return m_inner->GetFeatureReport(data, length);
  }

 private:
  CMeasuringBackend& m_backend;
  std::unique_ptr<dotlink::IHidDevice> m_inner;
  // Reads: reports taken since the queue was last seen empty.
  std::int64_t m_nInARow = 0;
  // Writes: reports written since the last feature report sent (the purge
  // that begins every request), and when the line runs dry of what was
  // handed over so far.
  std::size_t m_nRequestReports = 0;
  std::int64_t m_lineBusyUntil = 0;
};

}  // namespace

std::unique_ptr<dotlink::IHidDevice> CMeasuringBackend::Open(const std::string& path,
                                                             dotlink::HidOpenError* error) {
  std::unique_ptr<dotlink::IHidDevice> inner = m_inner.Open(path, error);
  if (inner == nullptr) return nullptr;
  return std::make_unique<CMeasuringDevice>(*this, std::move(inner));
}

DeviceCounts CMeasuringBackend::Counts() const {
  return {m_nWrites.load(), m_nReadsWithReport.load(), m_nReadsEmpty.load(), m_nFeatures.load(),
          m_nInsideCpuNs.load()};
}

}  // namespace bench
