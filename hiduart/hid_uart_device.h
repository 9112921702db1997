// SPDX-License-Identifier: GPL-3.0-or-later
// What a HID_UART_DEVICE handle points at: the open HID device, the
// time-outs, and the bytes of an input report that a read did not ask for.
// Everything a transfer needs is allocated here, once, with the handle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "base/clock.h"
#include "hiduart/bridge_lock.h"
#include "hiduart/cp2110_reports.h"
#include "hiduart/hid_device.h"

// Bytes of one input report beyond what a read asked for, handed out first
// by the next read. Reports are read only once it is empty, so one report's
// worth of room is enough.
class CReportSurplus {
 public:
  bool IsEmpty() const { return m_nCount == 0; }
  std::size_t Size() const { return m_nCount; }

  // Moves up to `max` kept bytes to `out`; returns how many.
  std::size_t Take(std::uint8_t* out, std::size_t max) {
    const std::size_t count = max < m_nCount ? max : m_nCount;
    if (count != 0) std::memcpy(out, m_bytes.data() + m_nStart, count);
    m_nStart += count;
    m_nCount -= count;
    if (m_nCount == 0) m_nStart = 0;
    return count;
  }
  // Keeps `count` bytes; false (nothing kept) when they do not fit, which
  // only a read that fetched a report before emptying the surplus can cause.
  bool Keep(const std::uint8_t* bytes, std::size_t count) {
    if (!IsEmpty() || count > m_bytes.size()) return false;
    if (count != 0) std::memcpy(m_bytes.data(), bytes, count);
    m_nStart = 0;
    m_nCount = count;
    return true;
  }
  void Clear() {
    m_nStart = 0;
    m_nCount = 0;
  }

 private:
  std::array<std::uint8_t, dotlink::cp2110::kMaxDataBytes> m_bytes{};
  std::size_t m_nStart = 0;
  std::size_t m_nCount = 0;
};

struct HidUartDevice {
  HidUartDevice(std::unique_ptr<dotlink::IHidDevice> device, dotlink::CBridgeLock lock,
                dotlink::HidDeviceInfo info)
      : m_info(std::move(info)), m_lock(std::move(lock)), m_pDevice(std::move(device)) {}

  // Until the first HidUart_SetTimeouts.
  static constexpr std::uint32_t kDefaultTimeoutMs = 1000;

  // The bridge as it was listed when it was opened.
  dotlink::HidDeviceInfo m_info;
  // Declared before the device, so it is released only after the device
  // has been closed.
  dotlink::CBridgeLock m_lock;
  std::unique_ptr<dotlink::IHidDevice> m_pDevice;
  std::uint32_t m_nReadTimeoutMs = kDefaultTimeoutMs;
  std::uint32_t m_nWriteTimeoutMs = kDefaultTimeoutMs;
  CReportSurplus m_surplus;
  // Set once the device failed a report (-1: unplugged, or the system took
  // it away); from then on the handle no longer counts as open.
  bool m_bLost = false;

  // Sending. The line's time per byte at the last configuration (the
  // chip's 115200 baud 8N1 until then), the earliest moment the line can
  // run dry of the bytes handed over so far, and the write gap limit.
  dotlink::TimeNs m_nByteNs = 86'806;
  dotlink::TimeNs m_lineBusyUntil = 0;
  dotlink::TimeNs m_writeGapLimit = 0;  // 0: none

  // Receiving. Reports taken since the system's queue was last seen empty;
  // whether input may have been lost since the last status read; whether a
  // reply is streaming in (the last look found a report).
  std::uint32_t m_nReportsSinceEmpty = 0;
  bool m_bInputOverrun = false;
  bool m_bStreaming = false;
  // One report going out or coming in.
  std::array<std::uint8_t, dotlink::cp2110::kMaxReportSize> m_report{};
};
