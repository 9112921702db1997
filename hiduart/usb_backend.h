// SPDX-License-Identifier: GPL-3.0-or-later
// The HID backend over a USB host: bridges found on the bus and opened by
// claiming their interface, carried by the USB transport (usb_hid_device.h).
// The same code runs over libusb and over the emulated host controller.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hiduart/hid_device.h"
#include "hiduart/usb_interface.h"

namespace dotlink {

class CUsbBackend final : public IHidBackend {
 public:
  explicit CUsbBackend(IUsbHost& host) : m_host(host) {}

  // Bridges another program has claimed through usbfs are left out, as
  // hidraw leaves them out: UnlistedBridges tells of them, so
  // the user hears the same reason over either transport. Those this
  // backend holds open show the same driver and stay listed.
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  std::unique_ptr<IHidDevice> Open(const std::string& path, HidOpenError* error) override;
  std::vector<UsbBridgeInfo> UnlistedBridges(std::uint16_t vendorId,
                                             std::uint16_t productId) override;
  std::string LockPath(const std::string& path) override { return m_host.LockPath(path); }
  bool WatchPlugs(std::function<void()> changed) override {
    return m_host.WatchPlugs(std::move(changed));
  }
  // Bridges this backend holds open now.
  std::size_t Held();

 private:
  bool IsOwn(const std::string& path);

  IUsbHost& m_host;
  std::mutex m_mutex;
  std::vector<std::string> m_ownPaths;  // interfaces this backend holds
};

}  // namespace dotlink
