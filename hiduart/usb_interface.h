// SPDX-License-Identifier: GPL-3.0-or-later
// The USB seam under the USB transport: the bridge's HID interface claimed
// through usbfs, with transfers queued on its interrupt endpoints and HID
// class requests on endpoint 0. Two implementations stand behind it: libusb
// (real hardware) and the emulated host controller (sim/).
//
// What the transport relies on, as the host controller behaves: an IN
// transfer queued on the interrupt endpoint is polled every 1 ms frame and
// completes with the next input report; an OUT transfer is sent once the
// chip accepts it (it refuses while its buffer is full and the controller
// tries again the next frame). Completed transfers wait, in the order they
// completed, until the program reaps them: N queued IN transfers keep N
// frames of input while the program is held up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hiduart/hid_device.h"

namespace dotlink {

// The CP2110's interface and endpoints.
constexpr int kBridgeInterface = 0;
constexpr std::uint8_t kBridgeEndpointIn = 0x81;
constexpr std::uint8_t kBridgeEndpointOut = 0x02;
// Bytes of one interrupt transfer: one report, its id first.
constexpr std::size_t kUsbReportBytes = 64;

// HID class requests on endpoint 0 (HID 1.11, 7.2): feature reports.
constexpr std::uint8_t kHidRequestTypeOut = 0x21;  // host to interface, class
constexpr std::uint8_t kHidRequestTypeIn = 0xA1;   // interface to host, class
constexpr std::uint8_t kHidGetReport = 0x01;
constexpr std::uint8_t kHidSetReport = 0x09;
constexpr std::uint16_t kHidFeatureReportType = 0x0300;  // high byte of wValue

enum class UsbTransferStatus { Completed, Cancelled, Gone, Failed };

// One transfer the controller finished: its tag (given at submission), how
// it ended and, for an IN transfer, the bytes received into its buffer.
struct UsbCompletion {
  std::uint32_t tag = 0;
  bool in = false;
  UsbTransferStatus status = UsbTransferStatus::Failed;
  std::size_t length = 0;
};

class IUsbInterface {
 public:
  virtual ~IUsbInterface() = default;
  // Queues an interrupt IN transfer of kUsbReportBytes into `buffer`, which
  // must stay valid until the transfer is reaped. False when it cannot be
  // queued (the device is gone, or usbfs has no memory left).
  virtual bool SubmitIn(std::uint32_t tag, std::uint8_t* buffer) = 0;
  // Queues an interrupt OUT transfer of `length` bytes (at most
  // kUsbReportBytes) from `data`, which must stay valid until reaped.
  virtual bool SubmitOut(std::uint32_t tag, const std::uint8_t* data, std::size_t length) = 0;
  // Asks the controller to cancel every queued OUT transfer not yet sent;
  // they complete as Cancelled (a transfer the chip already took completes
  // as Completed).
  virtual void CancelOut() = 0;
  // Moves up to `max` finished transfers, oldest first, into `out`, waiting
  // up to `timeoutMs` for the first (0: only what has finished; measured on
  // dotlink::Clock() wherever the device is not real hardware). Returns how
  // many, -1 when the device is gone.
  virtual int Reap(UsbCompletion* out, std::size_t max, int timeoutMs) = 0;
  // A control transfer on endpoint 0; returns the bytes transferred or -1.
  virtual int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                      std::uint16_t index, std::uint8_t* data, std::uint16_t length) = 0;
};

// The driver names an interface shows in sysfs: held by the kernel's HID
// driver (hidraw lists it), or claimed by a program through usbfs.
constexpr const char* kUsbhidDriver = "usbhid";
constexpr const char* kUsbfsDriver = "usbfs";

class IUsbHost {
 public:
  virtual ~IUsbHost() = default;
  // Bridges with this vendor and product id, whatever driver holds them.
  virtual std::vector<UsbBridgeInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
  // Claims the bridge's interface: detaches usbhid for as long as the
  // interface is held (attached again when it is released). Null on failure
  // with the reason: NotFound, AccessDenied (usbfs node not ours to open),
  // Busy (another program claimed it), Other.
  virtual std::unique_ptr<IUsbInterface> Claim(const std::string& path, HidOpenError* error) = 0;
  // The file whose lock stands for the bridge at `path` between Dotlink
  // programs (see bridge_lock.h); empty when no other program can reach it.
  virtual std::string LockPath(const std::string& /*path*/) { return std::string(); }
  // As IHidBackend::WatchPlugs: `changed` on the host's own thread at every
  // device plugged in or pulled out, until an empty function is given.
  virtual bool WatchPlugs(std::function<void()> /*changed*/) { return false; }
};

}  // namespace dotlink
