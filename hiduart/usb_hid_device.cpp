// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/usb_hid_device.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/clock.h"

namespace dotlink {

namespace {

// How long a write waits at most for the chip to take a queued report when
// every OUT transfer is in flight: the whole queue's line time and more.
constexpr int kOutSlotWaitMs = 5000;
// How long closing waits for cancelled OUT transfers to come back.
constexpr int kDrainWaitMs = 1000;

}  // namespace

CUsbHidDevice::CUsbHidDevice(std::unique_ptr<IUsbInterface> usb, std::function<void()> onClose)
    : m_pUsb(std::move(usb)),
      m_onClose(std::move(onClose)),
      m_in(kUsbInTransfers),
      m_out(kUsbOutTransfers),
      m_ready(kUsbInTransfers),
      m_done(kUsbInTransfers + kUsbOutTransfers) {
  m_freeOut.reserve(kUsbOutTransfers);
  for (std::size_t slot = kUsbOutTransfers; slot > 0; --slot) {
    m_freeOut.push_back(static_cast<std::uint32_t>(slot - 1));
  }
}

CUsbHidDevice::~CUsbHidDevice() {
  // Output still queued would reach the display after the program let go.
  // The interface itself cancels the rest when it is released.
  DropQueuedOutput();
  m_pUsb.reset();
  if (m_onClose) m_onClose();
}

bool CUsbHidDevice::Start() {
  for (std::uint32_t slot = 0; slot < kUsbInTransfers; ++slot) {
    if (!m_pUsb->SubmitIn(slot, m_in[slot].data())) break;
    ++m_nInQueued;
  }
  return m_nInQueued > 0;
}

bool CUsbHidDevice::Resubmit(std::uint32_t slot) {
  if (!m_pUsb->SubmitIn(slot, m_in[slot].data())) return false;
  ++m_nInQueued;
  return true;
}

bool CUsbHidDevice::ReapDone(int timeoutMs) {
  if (m_bFailed) return false;
  const int count = m_pUsb->Reap(m_done.data(), m_done.size(), timeoutMs);
  if (count < 0) {
    m_bFailed = true;
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const UsbCompletion& done = m_done[static_cast<std::size_t>(i)];
    if (done.in) {
      if (done.tag >= kUsbInTransfers || m_nInQueued == 0) continue;
      --m_nInQueued;
      switch (done.status) {
        case UsbTransferStatus::Completed:
          m_ready[(m_nReadyFirst + m_nReady) % m_ready.size()] =
              Ready{done.tag, std::min(done.length, kUsbReportBytes)};
          ++m_nReady;
          break;
        case UsbTransferStatus::Cancelled:
          // Never asked for while open; queued again so the depth holds.
          if (!Resubmit(done.tag)) m_bFailed = true;
          break;
        case UsbTransferStatus::Gone:
        case UsbTransferStatus::Failed:
          m_bFailed = true;
          break;
      }
    } else {
      if (done.tag >= kUsbOutTransfers) continue;
      m_freeOut.push_back(done.tag);
      // A report the chip never took is lost from the middle of a request.
      if (done.status == UsbTransferStatus::Gone || done.status == UsbTransferStatus::Failed) {
        m_bFailed = true;
      }
    }
  }
  return !m_bFailed;
}

int CUsbHidDevice::WriteReport(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr || length == 0 || length > kUsbReportBytes) return -1;
  // Finished transfers free their slots; wait for one only when all are out.
  if (!ReapDone(0)) return -1;
  const TimeNs deadline = Clock().Now() + Ms(kOutSlotWaitMs);
  while (m_freeOut.empty()) {
    const TimeNs now = Clock().Now();
    if (now >= deadline) return -1;
    if (!ReapDone(static_cast<int>((deadline - now + Ms(1) - 1) / Ms(1)))) return -1;
  }
  const std::uint32_t slot = m_freeOut.back();
  std::memcpy(m_out[slot].data(), data, length);
  if (!m_pUsb->SubmitOut(slot, m_out[slot].data(), length)) {
    m_bFailed = true;
    return -1;
  }
  m_freeOut.pop_back();
  return static_cast<int>(length);
}

int CUsbHidDevice::ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) {
  if (data == nullptr || length == 0) return -1;
  if (m_nReady == 0) {
    // Whatever finished is taken in one go; a wait only when nothing has.
    if (!ReapDone(0)) return -1;
    if (m_nReady == 0 && timeoutMs != 0 && !ReapDone(timeoutMs < 0 ? 0 : timeoutMs)) return -1;
    if (m_nReady == 0) return 0;
  }
  const Ready ready = m_ready[m_nReadyFirst];
  m_nReadyFirst = (m_nReadyFirst + 1) % m_ready.size();
  --m_nReady;
  const std::size_t copied = std::min(ready.length, length);
  std::memcpy(data, m_in[ready.slot].data(), copied);
  // Queued again at once: the depth is what carries a hold-up.
  if (!Resubmit(ready.slot)) m_bFailed = true;
  return static_cast<int>(copied);
}

int CUsbHidDevice::SendFeatureReport(const std::uint8_t* data, std::size_t length) {
  // SET_REPORT carries the report id first, as usbhid sends it; the copy is
  // what the control transfer may take a writable buffer from.
  std::array<std::uint8_t, kUsbReportBytes> report{};
  if (data == nullptr || length == 0 || length > report.size()) return -1;
  std::memcpy(report.data(), data, length);
  return m_pUsb->Control(kHidRequestTypeOut, kHidSetReport, kHidFeatureReportType | data[0],
                         kBridgeInterface, report.data(), static_cast<std::uint16_t>(length));
}

int CUsbHidDevice::GetFeatureReport(std::uint8_t* data, std::size_t length) {
  if (data == nullptr || length == 0 || length > 0xFFFF) return -1;
  return m_pUsb->Control(kHidRequestTypeIn, kHidGetReport, kHidFeatureReportType | data[0],
                         kBridgeInterface, data, static_cast<std::uint16_t>(length));
}

void CUsbHidDevice::DropQueuedOutput() {
  if (m_freeOut.size() == kUsbOutTransfers || m_bFailed) return;
  m_pUsb->CancelOut();
  const TimeNs deadline = Clock().Now() + Ms(kDrainWaitMs);
  while (m_freeOut.size() < kUsbOutTransfers && Clock().Now() < deadline) {
    if (!ReapDone(1)) return;
  }
}

}  // namespace dotlink
