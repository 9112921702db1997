// SPDX-License-Identifier: GPL-3.0-or-later
// The HID-device seam under the bridge operations: what hidapi offers, cut
// down to what the bridge needs. Two implementations stand behind it: the
// system's hidapi (real hardware) and the emulated bridge chip (sim/).
//
// Return contract, as hidapi's: byte counts >= 0 on success, -1 on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dotlink {

// Input reports the system keeps for a program per open device: Linux's
// hidraw queue (HIDRAW_BUFFER_SIZE). A report arriving while it is full is
// dropped, so a program that does not read for longer than the queue lasts
// (one report per 1 ms USB frame while a reply streams) loses bytes.
constexpr std::size_t kSystemInputQueueReports = 64;

struct HidDeviceInfo {
  std::string path;  // what Open takes
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string serial;  // serial-number string
  std::string manufacturer;
  std::string product;
};

// A bridge on the USB bus, as listed without opening it.
struct UsbBridgeInfo {
  HidDeviceInfo hid;  // path: "usb:BUS-PORTS" (stable while plugged in)
  // The driver bound to the bridge's interface: "usbhid", "usbfs" (a
  // program claimed it), "" (none, as BRLTTY leaves it after a failed probe).
  std::string driver;
};

// Why an Open failed, so the program can say it in plain words.
enum class HidOpenError { None, NotFound, AccessDenied, Busy, Other };

class IHidDevice {
 public:
  virtual ~IHidDevice() = default;
  // Sends an output report; data[0] is the report id. Returns the bytes
  // sent or -1.
  virtual int WriteReport(const std::uint8_t* data, std::size_t length) = 0;
  // Waits up to `timeoutMs` for one input report; data[0] receives the
  // report id. Returns its length, 0 on time-out, -1 on failure. A time-out
  // of 0 only looks for a report already waiting. The wait is measured on
  // dotlink::Clock() wherever the device is not real hardware.
  virtual int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) = 0;
  // Feature reports; data[0] is the report id. Return the length or -1.
  virtual int SendFeatureReport(const std::uint8_t* data, std::size_t length) = 0;
  virtual int GetFeatureReport(std::uint8_t* data, std::size_t length) = 0;
  // Input reports kept for the program while it does not read: beyond
  // that many, reports are lost.
  virtual std::size_t InputQueueReports() const { return kSystemInputQueueReports; }
  // Drops the output reports written but not yet taken by the chip, before
  // a transmit purge (a device whose writes wait for the chip has none).
  virtual void DropQueuedOutput() {}
  // The door the device is reached through, for logs: "hidraw" or "usb".
  virtual const char* TransportName() const { return "hidraw"; }
};

class IHidBackend {
 public:
  virtual ~IHidBackend() = default;
  // Devices with this vendor and product id (both non-zero).
  virtual std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
  // Opens by path; null on failure, with the reason in *error.
  virtual std::unique_ptr<IHidDevice> Open(const std::string& path, HidOpenError* error) = 0;
  // Bridges with this id that are plugged in but not listed by Enumerate:
  // another program has claimed their interface through usbfs (driver
  // "usbfs"), or no driver holds it where this backend cannot reach such a
  // one (driver ""). With their strings as the USB bus lists them.
  virtual std::vector<UsbBridgeInfo> UnlistedBridges(std::uint16_t /*vendorId*/,
                                                     std::uint16_t /*productId*/) {
    return {};
  }
  // The file whose lock stands for the device at `path` between Dotlink
  // programs (see bridge_lock.h); empty when no other program can reach it.
  virtual std::string LockPath(const std::string& /*path*/) { return std::string(); }
  // Calls `changed` whenever a bridge may have been plugged in or pulled
  // out, on a thread of the backend's own, until called again with an
  // empty function. False when the backend tells no such events: then
  // whoever waits for a bridge must look now and then.
  virtual bool WatchPlugs(std::function<void()> /*changed*/) { return false; }
};

// The backend the bridge operations use. hidapi unless a test, the demo or
// --simulate installs another (before any bridge call).
IHidBackend& HidBackend();
void SetHidBackend(IHidBackend* backend);  // nullptr restores hidapi

}  // namespace dotlink
