// SPDX-License-Identifier: GPL-3.0-or-later
// A HID backend that passes every call to another one (the emulated
// bridges) and counts what the program asks of the device: reports written,
// reads that brought a report, reads that timed out, feature reports, and
// the CPU time the calling thread spent inside the device. With the
// emulated bridge that time is the emulator's (the chip, the line and the
// display), so the rest of the process's time is the program's own.
//
// As an experiment it can also hold back reads: with a hold of N ms, a read
// that finds no report waiting first sleeps N ms (never past its time-out),
// so that the reports of those N USB frames are taken in one wake-up. That
// is not what the program does; it shows what reading that way would save.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hiduart/hid_device.h"

namespace bench {

struct DeviceCounts {
  std::int64_t writes = 0;
  std::int64_t readsWithReport = 0;
  std::int64_t readsEmpty = 0;  // time-outs and looks that found nothing
  std::int64_t features = 0;
  std::int64_t insideCpuNs = 0;

  DeviceCounts operator-(const DeviceCounts& o) const {
    return {writes - o.writes, readsWithReport - o.readsWithReport, readsEmpty - o.readsEmpty,
            features - o.features, insideCpuNs - o.insideCpuNs};
  }
};

class CMeasuringBackend final : public dotlink::IHidBackend {
 public:
  explicit CMeasuringBackend(dotlink::IHidBackend& inner, int holdReadsMs = 0)
      : m_inner(inner), m_nHoldReadsMs(holdReadsMs) {}

  std::vector<dotlink::HidDeviceInfo> Enumerate(std::uint16_t vendorId,
                                                std::uint16_t productId) override {
    return m_inner.Enumerate(vendorId, productId);
  }
  std::unique_ptr<dotlink::IHidDevice> Open(const std::string& path,
                                            dotlink::HidOpenError* error) override;

  DeviceCounts Counts() const;
  int HoldReadsMs() const { return m_nHoldReadsMs; }

  // Updated by the devices this backend opened.
  std::atomic<std::int64_t> m_nWrites{0};
  std::atomic<std::int64_t> m_nReadsWithReport{0};
  std::atomic<std::int64_t> m_nReadsEmpty{0};
  std::atomic<std::int64_t> m_nFeatures{0};
  std::atomic<std::int64_t> m_nInsideCpuNs{0};

 private:
  dotlink::IHidBackend& m_inner;
  const int m_nHoldReadsMs;
};

}  // namespace bench
