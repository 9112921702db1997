// SPDX-License-Identifier: GPL-3.0-or-later
// The interface the emulated host controller claims: every call goes to its
// bridge. The bridge must outlive it.
#pragma once

#include <cstdint>

#include "hiduart/usb_interface.h"

namespace dotlink::sim {

class CEmulatedBridge;

class CEmulatedUsbInterface final : public IUsbInterface {
 public:
  CEmulatedUsbInterface(CEmulatedBridge* bridge, std::uint64_t handle)
      : m_pBridge(bridge), m_nHandle(handle) {}
  ~CEmulatedUsbInterface() override;
  CEmulatedUsbInterface(const CEmulatedUsbInterface&) = delete;
  CEmulatedUsbInterface& operator=(const CEmulatedUsbInterface&) = delete;

  bool SubmitIn(std::uint32_t tag, std::uint8_t* buffer) override;
  bool SubmitOut(std::uint32_t tag, const std::uint8_t* data, std::size_t length) override;
  void CancelOut() override;
  int Reap(UsbCompletion* out, std::size_t max, int timeoutMs) override;
  int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
              std::uint16_t index, std::uint8_t* data, std::uint16_t length) override;

 private:
  CEmulatedBridge* m_pBridge;
  std::uint64_t m_nHandle;
};

}  // namespace dotlink::sim
