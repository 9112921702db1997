// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/measuring_backend.h"

#include <algorithm>

#include "base/clock.h"
#include "bench/thread_times.h"

namespace bench {

namespace {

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

class CMeasuringDevice final : public dotlink::IHidDevice {
 public:
  CMeasuringDevice(CMeasuringBackend& backend, std::unique_ptr<dotlink::IHidDevice> inner)
      : m_backend(backend), m_inner(std::move(inner)) {}

  int WriteReport(const std::uint8_t* data, std::size_t length) override {
    m_backend.m_nWrites.fetch_add(1, std::memory_order_relaxed);
    CInside inside(m_backend.m_nInsideCpuNs);
    return m_inner->WriteReport(data, length);
  }
  int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) override {
    int result = 0;
    {
      CInside inside(m_backend.m_nInsideCpuNs);
      const int hold = std::min(m_backend.HoldReadsMs(), timeoutMs);
      if (hold > 0) {
        result = m_inner->ReadReport(data, length, 0);
        if (result == 0) {
          dotlink::Clock().SleepFor(dotlink::Ms(hold));
          result = m_inner->ReadReport(data, length, timeoutMs - hold);
        }
      } else {
        result = m_inner->ReadReport(data, length, timeoutMs);
      }
    }
    (result > 0 ? m_backend.m_nReadsWithReport : m_backend.m_nReadsEmpty)
        .fetch_add(1, std::memory_order_relaxed);
    return result;
  }
  int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
    m_backend.m_nFeatures.fetch_add(1, std::memory_order_relaxed);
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
