// SPDX-License-Identifier: GPL-3.0-or-later
// A HID backend that passes every call to another one (the emulated
// bridges) and counts what the program asks of the device: reports written,
// reads that brought a report, reads that timed out, feature reports, and
// the CPU time the calling thread spent inside the device. With the
// emulated bridge that time is the emulator's (the chip, the line and the
// display), so the rest of the process's time is the program's own.
//
// It also notes how close the program came to the two limits a hold-up
// breaks: the most reports it took in one go (the system's queue had at
// least that many waiting; it keeps 64, a reply brings one a millisecond),
// and the longest silence the line had inside a request's content (the
// display ends a request after 20 ms of it). The line's silence is worked
// out from the reports handed over, as the bridge sends them: back to back
// at the line's rate, from the moment the bridge took each one.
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

// The closest the program came to a hold-up's limits since the last Take.
struct StreamMargins {
  std::int64_t mostReportsInARow = 0;  // taken without the queue seen empty between
  std::int64_t longestSilenceNs = 0;   // of the line, between two reports of content
};

class CMeasuringBackend final : public dotlink::IHidBackend {
 public:
  explicit CMeasuringBackend(dotlink::IHidBackend& inner) : m_inner(inner) {}

  std::vector<dotlink::HidDeviceInfo> Enumerate(std::uint16_t vendorId,
                                                std::uint16_t productId) override {
    return m_inner.Enumerate(vendorId, productId);
  }
  std::unique_ptr<dotlink::IHidDevice> Open(const std::string& path,
                                            dotlink::HidOpenError* error) override;

  DeviceCounts Counts() const;
  // Returns the margins and starts them afresh.
  StreamMargins TakeMargins() {
    return {m_nMostReportsInARow.exchange(0), m_nLongestSilenceNs.exchange(0)};
  }

  // Updated by the devices this backend opened.
  std::atomic<std::int64_t> m_nWrites{0};
  std::atomic<std::int64_t> m_nReadsWithReport{0};
  std::atomic<std::int64_t> m_nReadsEmpty{0};
  std::atomic<std::int64_t> m_nFeatures{0};
  std::atomic<std::int64_t> m_nInsideCpuNs{0};
  std::atomic<std::int64_t> m_nMostReportsInARow{0};
  std::atomic<std::int64_t> m_nLongestSilenceNs{0};

 private:
  dotlink::IHidBackend& m_inner;
};

}  // namespace bench
