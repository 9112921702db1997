// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulated_usb_interface.h"

#include "sim/emulated_bridge.h"

namespace dotlink::sim {

// The destructor releases the handle at the bridge. The pointer is not owned, so the bridge must
// still be alive here.
CEmulatedUsbInterface::~CEmulatedUsbInterface() { m_pBridge->Close(m_nHandle); }

bool CEmulatedUsbInterface::SubmitIn(std::uint32_t tag, std::uint8_t* buffer) {
  // Each call passes the handle so the bridge knows which claimed interface it comes from.
  return m_pBridge->SubmitIn(m_nHandle, tag, buffer);
}

bool CEmulatedUsbInterface::SubmitOut(std::uint32_t tag, const std::uint8_t* data,
                                      std::size_t length) {
  return m_pBridge->SubmitOut(m_nHandle, tag, data, length);
}

void CEmulatedUsbInterface::CancelOut() { m_pBridge->CancelOut(m_nHandle); }

int CEmulatedUsbInterface::Reap(UsbCompletion* out, std::size_t max, int timeoutMs) {
  return m_pBridge->Reap(m_nHandle, out, max, timeoutMs);
}

int CEmulatedUsbInterface::Control(std::uint8_t requestType, std::uint8_t request,
                                   std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                                   std::uint16_t length) {
  // Only the bridge's interface accepts control transfers. Any other index fails with -1 without
  // reaching the bridge, and the index is not passed on.
  if (index != kBridgeInterface) return -1;
  return m_pBridge->Control(m_nHandle, requestType, request, value, data, length);
}

}  // namespace dotlink::sim
