// SPDX-License-Identifier: GPL-3.0-or-later
// Bridges that are plugged in but hidden from hidraw: another program (on
// most systems BRLTTY, the braille driver service, which knows the bridge's
// id as a generic braille adapter) has detached the kernel's HID driver and
// claimed the interface for itself. Such a bridge never shows up among the
// HID devices, so without this look at the USB bus it would read as "no
// bridge at all".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hiduart/hid_device.h"

namespace dotlink {

// The system's list of USB devices.
constexpr const char* kSysUsbDevices = "/sys/bus/usb/devices";

// The bridges with this id under `usbDevicesDir` (see ListUsbBridges)
// whose interface the kernel's usbhid driver does not hold: claimed through
// usbfs, or left without a driver. hidraw shows none of them.
std::vector<UsbBridgeInfo> UsbBridgesHiddenFromHidraw(const std::string& usbDevicesDir,
                                                      std::uint16_t vendorId,
                                                      std::uint16_t productId);

}  // namespace dotlink
