// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/usb_claims.h"

#include "hiduart/usb_interface.h"
#include "hiduart/usb_sysfs.h"

namespace dotlink {

// Anything but usbhid counts as hidden: an interface claimed through usbfs, bound to another
// driver, or left without one.
std::vector<UsbBridgeInfo> UsbBridgesHiddenFromHidraw(const std::string& usbDevicesDir,
                                                      std::uint16_t vendorId,
                                                      std::uint16_t productId) {
  std::vector<UsbBridgeInfo> hidden;
  // Keeps ListUsbBridges' order; entries are moved, since the temporary list is dropped after the
  // loop.
  for (UsbBridgeInfo& bridge : ListUsbBridges(usbDevicesDir, vendorId, productId)) {
    if (bridge.driver != kUsbhidDriver) hidden.push_back(std::move(bridge));
  }
  return hidden;
}

}  // namespace dotlink
