// SPDX-License-Identifier: GPL-3.0-or-later
// The device handle the emulated backend opens: every call goes to its
// bridge. The bridge must outlive it.
#pragma once

#include <cstdint>

#include "hiduart/hid_device.h"

namespace dotlink::sim {

class CEmulatedBridge;

class CEmulatedDevice final : public IHidDevice {
 public:
  CEmulatedDevice(CEmulatedBridge* bridge, std::uint64_t handle)
      : m_pBridge(bridge), m_nHandle(handle) {}
  ~CEmulatedDevice() override;
  CEmulatedDevice(const CEmulatedDevice&) = delete;
  CEmulatedDevice& operator=(const CEmulatedDevice&) = delete;

  int WriteReport(const std::uint8_t* data, std::size_t length) override;
  // A negative time-out waits for the next report that is on its way; with
  // none coming it returns 0 at once, as nothing can arrive while the only
  // caller waits.
  int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) override;
  int SendFeatureReport(const std::uint8_t* data, std::size_t length) override;
  int GetFeatureReport(std::uint8_t* data, std::size_t length) override;

 private:
  CEmulatedBridge* m_pBridge;
  std::uint64_t m_nHandle;
};

}  // namespace dotlink::sim
