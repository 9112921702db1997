// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulated_device.h"

#include "sim/emulated_bridge.h"

namespace dotlink::sim {

// The destructor closes the handle at the bridge. The pointer is not owned, so the bridge must
// still exist when the device is destroyed.
CEmulatedDevice::~CEmulatedDevice() { m_pBridge->Close(m_nHandle); }

int CEmulatedDevice::WriteReport(const std::uint8_t* data, std::size_t length) {
  // Each call passes the handle so the bridge can tell which opened device it serves. The bridge's
  // result comes back unchanged.
  return m_pBridge->WriteReport(m_nHandle, data, length);
}

int CEmulatedDevice::ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) {
  return m_pBridge->ReadReport(m_nHandle, data, length, timeoutMs);
}

int CEmulatedDevice::SendFeatureReport(const std::uint8_t* data, std::size_t length) {
  return m_pBridge->SendFeatureReport(m_nHandle, data, length);
}

int CEmulatedDevice::GetFeatureReport(std::uint8_t* data, std::size_t length) {
  return m_pBridge->GetFeatureReport(m_nHandle, data, length);
}

}  // namespace dotlink::sim
