// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge's HID device over its claimed USB interface: the USB transport.
//
// Through hidraw the system keeps 64 input reports and every output report
// waits for the chip; a program held up a few tens of milliseconds lets a
// reply overflow or the line run dry. Here the host controller carries the
// stream: kUsbInTransfers IN transfers stay queued from open to close (2.4 s of
// input at one report per frame), each queued again as soon as its report is
// read, and output reports go out as queued OUT transfers, up to
// kUsbOutTransfers ahead (over 2 s of line time at the display's rate), sent
// as the chip accepts them. IN transfers are never cancelled while the device
// is open: a cancelled IN transfer can lose the report it was receiving.
//
// Every buffer is allocated once, at open. Used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hiduart/hid_device.h"
#include "hiduart/usb_interface.h"

namespace dotlink {

constexpr std::size_t kUsbInTransfers = 2400;
constexpr std::size_t kUsbOutTransfers = 768;

class CUsbHidDevice final : public IHidDevice {
 public:
  // `onClose` runs once the interface has been released.
  explicit CUsbHidDevice(std::unique_ptr<IUsbInterface> usb,
                         std::function<void()> onClose = std::function<void()>());
  ~CUsbHidDevice() override;
  CUsbHidDevice(const CUsbHidDevice&) = delete;
  CUsbHidDevice& operator=(const CUsbHidDevice&) = delete;

  // Queues every IN transfer; false when the controller took none of them.
  bool Start();

  int WriteReport(const std::uint8_t* data, std::size_t length) override;
  int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) override;
  int SendFeatureReport(const std::uint8_t* data, std::size_t length) override;
  int GetFeatureReport(std::uint8_t* data, std::size_t length) override;
  std::size_t InputQueueReports() const override { return m_nInQueued + m_nReady; }
  void DropQueuedOutput() override;
  const char* TransportName() const override { return "usb"; }

 private:
  using Buffer = std::array<std::uint8_t, kUsbReportBytes>;
  struct Ready {
    std::uint32_t slot = 0;
    std::size_t length = 0;
  };

  // Reaps what the controller finished, waiting up to `timeoutMs` for the
  // first; false once the device is gone or failed.
  bool ReapDone(int timeoutMs);
  bool Resubmit(std::uint32_t slot);

  std::unique_ptr<IUsbInterface> m_pUsb;
  std::function<void()> m_onClose;
  std::vector<Buffer> m_in;
  std::vector<Buffer> m_out;
  std::vector<std::uint32_t> m_freeOut;  // OUT slots not in flight
  // IN reports received and not yet read, oldest first: a ring of
  // kUsbInTransfers entries.
  std::vector<Ready> m_ready;
  std::size_t m_nReadyFirst = 0;
  std::size_t m_nReady = 0;
  std::vector<UsbCompletion> m_done;  // reaped in one go
  std::size_t m_nInQueued = 0;        // IN transfers in flight
  bool m_bFailed = false;
};

}  // namespace dotlink
