// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hid_uart_port.h"

#include <algorithm>
#include <utility>

#include "base/clock.h"

namespace {

void Pause(std::uint32_t ms, dotlink::CStopSignal* stop) {
  dotlink::Clock().SleepFor(dotlink::Ms(ms), stop);
}

std::uint32_t CeilMs(dotlink::TimeNs ns) {
  return static_cast<std::uint32_t>((ns + dotlink::kNsPerMs - 1) / dotlink::kNsPerMs);
}

}  // namespace

CHidUartPort::~CHidUartPort() { Close(); }

bool CHidUartPort::Stopping() const { return m_pStop != nullptr && m_pStop->IsRaised(); }

bool CHidUartPort::Enumerate() {
  m_nDeviceIndex = 0;
  m_probe = dotlink::ProbeReport();
  // Vendor and product 0: any supported bridge.
  const bool listed = HidUart_GetNumDevices(&m_nNumDevices, 0, 0) == HID_UART_SUCCESS;
  if (!listed) m_nNumDevices = 0;
  m_probe.bridges = m_nNumDevices;
  std::vector<HID_UART_UNLISTED_DEVICE> unlisted;
  if (HidUart_GetUnlistedDevices(&unlisted, 0, 0) == HID_UART_SUCCESS) {
    for (HID_UART_UNLISTED_DEVICE& device : unlisted) {
      if (!device.claimed) {
        ++m_probe.noDriver;
        continue;
      }
      ++m_probe.claimedElsewhere;
      m_probe.claimedBridges.push_back({device.vid, device.pid, std::move(device.serial)});
    }
  }
  return m_nNumDevices != 0;
}

bool CHidUartPort::OpenAndSend(const std::uint8_t* data, std::uint32_t length,
                               std::uint32_t* written) {
  Close();
  while (m_nDeviceIndex < m_nNumDevices) {
    char deviceString[kDeviceStringSize] = {};
    // Only a device whose serial string can be read is tried; the text
    // itself is not used.
    const HID_UART_STATUS opened = HidUart_GetString(m_nDeviceIndex, 0, 0, deviceString,
                                                     HID_UART_GET_SERIAL_STR) == HID_UART_SUCCESS
                                       ? HidUart_Open(&m_hDevice, m_nDeviceIndex, 0, 0)
                                       : HID_UART_DEVICE_NOT_FOUND;
    if (opened == HID_UART_SUCCESS) {
      std::uint32_t count = 0;
      if (HidUart_SetUartConfig(m_hDevice, m_nBaudRate, m_nDataBits, m_nParity, m_nStopBits,
                                m_nFlowControl) == HID_UART_SUCCESS &&
          HidUart_SetTimeouts(m_hDevice, kPortTimeoutMs, kPortTimeoutMs) == HID_UART_SUCCESS) {
        ++m_probe.opened;
        if ((count = Write(data, length)) != 0) {
          if (written != nullptr) *written = count;
          char path[kDeviceStringSize] = {};
          HidUart_GetOpenedString(m_hDevice, path, HID_UART_GET_PATH_STR);
          m_strOpenPath = path;
          char transport[kDeviceStringSize] = {};
          HidUart_GetOpenedString(m_hDevice, transport, HID_UART_GET_TRANSPORT_STR);
          m_strTransport = transport;
          ++m_nDeviceIndex;
          return true;
        }
      } else {
        ++m_probe.openFailed;
      }
      Close();
    } else {
      NoteOpenFailure(opened);
    }
    ++m_nDeviceIndex;
  }
  return false;
}

std::uint32_t CHidUartPort::Write(const std::uint8_t* data, std::uint32_t length) {
  if (!IsOpen()) return 0;
  HidUart_FlushBuffers(m_hDevice, true, true);
  // The code's bytes may have pauses between them; the request's own bytes
  // after it may not.
  HidUart_SetWriteGapLimit(m_hDevice, 0);
  std::uint32_t total = 0;
  std::uint32_t chunk = 1;
  while (total < length && !Stopping()) {
    std::uint32_t temp = 0;
    const HID_UART_STATUS status = HidUart_Write(m_hDevice, data + total, chunk, &temp);
    total += temp;
    // A write the bridge took too late, or that took longer than its
    // time-out (the program held up inside it), may have been cut by the
    // display's idle gap: the display ends the request and stores the part.
    if (status == HID_UART_WRITE_GAP || status == HID_UART_WRITE_TIMED_OUT) ++m_nCutRequests;
    if (status != HID_UART_SUCCESS) break;
    if (total < 3) {
      // The display takes the command code's bytes one at a time.
      Pause(kHeaderPauseMs, m_pStop);
    } else {
      if (total == 3 && length > 3)
        HidUart_SetWriteGapLimit(m_hDevice, dotlink::kRequestGapLimitMs);
      chunk = length - total < kWriteChunk ? length - total : kWriteChunk;
    }
  }
  HidUart_SetWriteGapLimit(m_hDevice, 0);
  return total;
}

std::uint32_t CHidUartPort::Read(std::uint8_t* buffer, std::uint32_t maxLength) {
  if (!IsOpen()) return 0;
  return ReadFrom(buffer, maxLength, dotlink::Clock().Now());
}

std::uint32_t CHidUartPort::ReadReply(std::uint8_t* buffer, std::uint32_t maxLength,
                                      std::uint32_t pauseMs) {
  if (!IsOpen()) return 0;
  // Over a transport that queues the request ahead of the line, the display
  // hears its end only once the line has sent it all.
  std::int64_t lineIdleAt = 0;
  HidUart_GetLineIdleTime(m_hDevice, &lineIdleAt);
  return ReadFrom(buffer, maxLength,
                  std::max(dotlink::Clock().Now() + dotlink::Ms(pauseMs), lineIdleAt));
}

std::uint32_t CHidUartPort::ReadFrom(std::uint8_t* buffer, std::uint32_t maxLength,
                                     dotlink::TimeNs silenceFrom) {
  dotlink::IClock& clock = dotlink::Clock();
  std::uint32_t timeoutMs = kPortTimeoutMs;
  bool pauseOver = false;
  std::uint32_t i = 0;
  while (i < maxLength && !Stopping()) {
    // Before the pause is over, silence counts only from its end; after it
    // the clock has nothing more to say (a long reply is read a byte a call).
    if (!pauseOver) {
      const dotlink::TimeNs now = clock.Now();
      pauseOver = now >= silenceFrom;
      const std::uint32_t wanted = kPortTimeoutMs + (pauseOver ? 0 : CeilMs(silenceFrom - now));
      if (wanted != timeoutMs) {
        HidUart_SetTimeouts(m_hDevice, wanted, kPortTimeoutMs);
        timeoutMs = wanted;
      }
    }
    std::uint32_t temp = 0;
    if (HidUart_Read(m_hDevice, buffer + i, 1, &temp) != HID_UART_SUCCESS || temp != 1) break;
    ++i;
  }
  if (timeoutMs != kPortTimeoutMs) HidUart_SetTimeouts(m_hDevice, kPortTimeoutMs, kPortTimeoutMs);
  // The bridge's status tells whether bytes may have been lost on the way in.
  std::uint8_t errors = 0;
  if (i != 0 &&
      HidUart_GetUartStatus(m_hDevice, nullptr, nullptr, &errors, nullptr) == HID_UART_SUCCESS &&
      (errors & HID_UART_OVERRUN_ERROR) != 0) {
    ++m_nIncompleteReplies;
  }
  // Whatever arrives after the reply ended belongs to nobody.
  HidUart_FlushBuffers(m_hDevice, true, true);
  return i;
}

std::vector<std::string> CHidUartPort::AttachedBridges() {
  std::vector<std::string> paths;
  // Vendor and product 0: any supported bridge.
  HidUart_GetDevicePaths(&paths, 0, 0);
  return paths;
}

bool CHidUartPort::WatchPlugs(std::function<void()> changed) {
  return HidUart_WatchPlugs(std::move(changed)) == HID_UART_SUCCESS;
}

bool CHidUartPort::IsOpen() {
  if (m_hDevice == nullptr) return false;
  bool opened = false;
  HidUart_IsOpened(m_hDevice, &opened);
  return opened;
}

void CHidUartPort::NoteOpenFailure(HID_UART_STATUS status) {
  switch (status) {
    case HID_UART_DEVICE_ACCESS_ERROR:
      ++m_probe.accessDenied;
      break;
    case HID_UART_DEVICE_BUSY:
      ++m_probe.busy;
      break;
    case HID_UART_DEVICE_IN_USE:
      ++m_probe.inUse;
      break;
    default:
      ++m_probe.openFailed;
      break;
  }
}

bool CHidUartPort::Close() {
  m_strOpenPath.clear();
  m_strTransport.clear();
  if (m_hDevice != nullptr) {
    HidUart_FlushBuffers(m_hDevice, true, true);
    HidUart_Close(m_hDevice);
  }
  m_hDevice = nullptr;
  return true;
}
