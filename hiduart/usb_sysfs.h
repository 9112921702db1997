// SPDX-License-Identifier: GPL-3.0-or-later
// The bridges on the USB bus as the kernel lists them in sysfs, read without
// opening anything: the USB transport must find a bridge whatever driver holds
// it (usbhid, nothing after BRLTTY gave up on it, or usbfs), and hidraw lists
// only the first kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hiduart/usb_interface.h"

namespace dotlink {

// Bridges with this id under `usbDevicesDir` (the layout of kSysUsbDevices:
// one folder per device, named "BUS-PORT.PORT...", its interfaces beside it as
// "<device>:<config>.<interface>"), ordered by bus and ports. Each one's path
// is "usb:" and its folder's name, which ParseUsbPath reads back. Empty when
// the folder cannot be read.
std::vector<UsbBridgeInfo> ListUsbBridges(const std::string& usbDevicesDir, std::uint16_t vendorId,
                                          std::uint16_t productId);

// Reads "usb:BUS-PORT.PORT..." into the bus number and the ports from the root
// hub down, as libusb numbers them. False, and nothing written, for anything
// ListUsbBridges cannot have made.
bool ParseUsbPath(const std::string& path, int* bus, std::vector<int>* ports);

// The node usbfs gives the device at `path` ("/dev/bus/usb/BBB/DDD"), from
// its bus and device numbers under `usbDevicesDir`; "" when the path is
// malformed or the device is not listed.
std::string UsbDeviceNodePath(const std::string& usbDevicesDir, const std::string& path);

// The system's list of hidraw nodes.
constexpr const char* kSysClassHidraw = "/sys/class/hidraw";

// The usbfs node of the USB device a hidraw node belongs to
// ("/dev/hidraw3" -> "/dev/bus/usb/001/007"), through `hidrawDir`'s
// "<node>/device" link (the HID device under the USB interface under the
// USB device); "" when it is not a USB device's or cannot be read.
std::string UsbDeviceNodeOfHidraw(const std::string& hidrawDir, const std::string& usbDevicesDir,
                                  const std::string& hidrawNode);

// Reading sysfs, shared with the look for bridges claimed elsewhere.
// The names in a folder, without "." and ".."; empty when it cannot be read.
std::vector<std::string> SysfsFolderNames(const std::string& dir);
// A number file (an id in hex, a bus number in decimal); -1 when unreadable.
long ReadSysfsNumber(const std::string& path, int base);
// The name of the driver bound to a device or interface folder; "" when none.
std::string SysfsDriverOf(const std::string& dir);

}  // namespace dotlink
