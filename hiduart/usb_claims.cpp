// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/usb_claims.h"

#include <vector>

#include "hiduart/usb_sysfs.h"

namespace dotlink {

std::uint32_t CountUsbDevicesClaimedElsewhere(const std::string& usbDevicesDir,
                                              std::uint16_t vendorId, std::uint16_t productId) {
  const std::vector<std::string> entries = SysfsFolderNames(usbDevicesDir);
  std::uint32_t count = 0;
  for (const std::string& device : entries) {
    // Interfaces ("1-2:1.0") and root hubs' ids are not devices to look at.
    if (device.find(':') != std::string::npos) continue;
    const std::string dir = usbDevicesDir + "/" + device;
    if (ReadSysfsNumber(dir + "/idVendor", 16) != vendorId ||
        ReadSysfsNumber(dir + "/idProduct", 16) != productId)
      continue;
    bool hidBound = false;
    for (const std::string& entry : entries) {
      if (entry.rfind(device + ":", 0) == 0 &&
          SysfsDriverOf(usbDevicesDir + "/" + entry) == kUsbhidDriver)
        hidBound = true;
    }
    if (!hidBound) ++count;
  }
  return count;
}

}  // namespace dotlink
