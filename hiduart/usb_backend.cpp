// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/usb_backend.h"

#include <algorithm>
#include <new>

#include "hiduart/usb_hid_device.h"

namespace dotlink {

// A bridge held through usbfs is left out unless this backend holds it itself; a bridge with
// usbhid or any other driver is always listed.
std::vector<HidDeviceInfo> CUsbBackend::Enumerate(std::uint16_t vendorId, std::uint16_t productId) {
  std::vector<HidDeviceInfo> found;
  for (UsbBridgeInfo& bridge : m_host.Enumerate(vendorId, productId)) {
    if (bridge.driver != kUsbfsDriver || IsOwn(bridge.hid.path)) {
      found.push_back(std::move(bridge.hid));
    }
  }
  return found;
}

// The bridges Enumerate leaves out: held through usbfs, but not by this backend.
std::vector<UsbBridgeInfo> CUsbBackend::UnlistedBridges(std::uint16_t vendorId,
                                                        std::uint16_t productId) {
  std::vector<UsbBridgeInfo> unlisted;
  for (UsbBridgeInfo& bridge : m_host.Enumerate(vendorId, productId)) {
    if (bridge.driver == kUsbfsDriver && !IsOwn(bridge.hid.path))
      unlisted.push_back(std::move(bridge));
  }
  return unlisted;
}

// The path is recorded as own before the device is built, so Enumerate keeps listing the bridge
// while it is claimed.
std::unique_ptr<IHidDevice> CUsbBackend::Open(const std::string& path, HidOpenError* error) {
  HidOpenError unused = HidOpenError::None;
  if (error == nullptr) error = &unused;
  std::unique_ptr<IUsbInterface> usb = m_host.Claim(path, error);
  if (usb == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ownPaths.push_back(path);
  }
  // Removes one matching entry only, so a path recorded twice keeps its other entry. The device
  // runs this from its destructor, which also happens here when Start fails and the unique_ptr
  // drops it.
  auto forget = [this, path] {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto own = std::find(m_ownPaths.begin(), m_ownPaths.end(), path);
    if (own != m_ownPaths.end()) m_ownPaths.erase(own);
  };
  auto device =
      std::unique_ptr<CUsbHidDevice>(new (std::nothrow) CUsbHidDevice(std::move(usb), forget));
  // Without a device, nothing else would ever remove the entry.
  if (device == nullptr) forget();
  if (device == nullptr || !device->Start()) {
    *error = HidOpenError::Other;
    return nullptr;
  }
  *error = HidOpenError::None;
  return device;
}

// Duplicate paths count once each.
std::size_t CUsbBackend::Held() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ownPaths.size();
}

bool CUsbBackend::IsOwn(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::find(m_ownPaths.begin(), m_ownPaths.end(), path) != m_ownPaths.end();
}

}  // namespace dotlink
