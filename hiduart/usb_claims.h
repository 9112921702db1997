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

namespace dotlink {

// The system's list of USB devices.
constexpr const char* kSysUsbDevices = "/sys/bus/usb/devices";

// Counts the USB devices under `usbDevicesDir` (sysfs layout: one folder per
// device with idVendor and idProduct, its interfaces in folders named
// "<device>:<config>.<interface>" beside it) that carry this id and have no
// interface bound to the kernel's usbhid driver. 0 when the folder cannot be
// read.
std::uint32_t CountUsbDevicesClaimedElsewhere(const std::string& usbDevicesDir,
                                              std::uint16_t vendorId, std::uint16_t productId);

}  // namespace dotlink
