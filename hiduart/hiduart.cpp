// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge operations over the HID-device seam. Every report is built and
// parsed by cp2110_reports; every wait is measured on the one clock.
#include "hiduart/hiduart.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "base/clock.h"
#include "hiduart/bridge_lock.h"
#include "hiduart/cp2110_reports.h"
#include "hiduart/device_list.h"
#include "hiduart/hid_uart_device.h"

namespace cp2110 = dotlink::cp2110;

namespace {

// Input reports a receive flush drops at most: more than the device keeps
// for the program, so a chip that keeps sending cannot hold the flush
// forever.
std::size_t MaxFlushedReports(const dotlink::IHidDevice& device) {
  return std::max<std::size_t>(256, 2 * device.InputQueueReports());
}

// Reports taken between two sightings of an empty queue from which on the
// queue may have overflowed. A report is dropped only while the queue is
// full, and every report it then holds is taken before the queue is next
// seen empty, so fewer cannot have lost one. Linux's ring of 64 keeps one
// slot free: it is full at 63.
std::uint32_t OverrunRiskReports(const dotlink::IHidDevice& device) {
  return static_cast<std::uint32_t>(device.InputQueueReports()) - 1;
}

// The line's shortest time per byte with these settings: start bit, data
// bits, parity bit, one stop bit (a long stop bit only makes it longer).
dotlink::TimeNs ByteTimeNs(const cp2110::UartConfig& config) {
  const std::int64_t bits = 1 + 5 + config.dataBits + (config.parity != 0 ? 1 : 0) + 1;
  return bits * 1'000'000'000 / static_cast<std::int64_t>(config.baudRate);
}

void NoteQueueEmpty(HidUartDevice& device) { device.m_nReportsSinceEmpty = 0; }

void NoteReportTaken(HidUartDevice& device) {
  if (++device.m_nReportsSinceEmpty >= OverrunRiskReports(*device.m_pDevice)) {
    device.m_bInputOverrun = true;
  }
  device.m_bStreaming = true;
}

HID_UART_STATUS StatusForOpenError(dotlink::HidOpenError error) {
  switch (error) {
    case dotlink::HidOpenError::NotFound:
      return HID_UART_DEVICE_NOT_FOUND;
    case dotlink::HidOpenError::AccessDenied:
      return HID_UART_DEVICE_ACCESS_ERROR;
    case dotlink::HidOpenError::Busy:
      return HID_UART_DEVICE_BUSY;
    case dotlink::HidOpenError::None:
    case dotlink::HidOpenError::Other:
      break;
  }
  return HID_UART_DEVICE_IO_FAILED;
}

template <std::size_t N>
bool SendFeature(dotlink::IHidDevice& device, const std::array<std::uint8_t, N>& report) {
  return device.SendFeatureReport(report.data(), report.size()) >= static_cast<int>(N);
}

// Gets feature report `id` (N bytes with the id) into *decoded. A failed
// get means the chip no longer answers: the device counts as lost.
template <std::size_t N, class Decoded, class Decode>
bool GetFeature(HidUartDevice& device, std::uint8_t id, Decode decode, Decoded* decoded) {
  std::array<std::uint8_t, N> report{};
  report[0] = id;
  const int length = device.m_pDevice->GetFeatureReport(report.data(), report.size());
  if (length < 0) device.m_bLost = true;
  return length >= 0 && decode(report.data(), static_cast<std::size_t>(length), decoded);
}

// Copies `text` NUL-terminated into a buffer of HID_UART_DEVICE_STRLEN
// bytes, cut at a character boundary when it is too long.
void CopyDeviceString(const std::string& text, char* out) {
  std::size_t length = text.size();
  if (length > HID_UART_DEVICE_STRLEN - 1) {
    length = HID_UART_DEVICE_STRLEN - 1;
    // Never end on half a UTF-8 sequence: step back over continuation
    // bytes to the start of the character that did not fit.
    std::size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    length = start;
  }
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

std::string HexId(std::uint16_t id) {
  char text[8] = {};
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
  return text;
}

// Milliseconds left until `deadline`, rounded up so a wait never ends short
// of it; 0 when it has passed.
int RemainingMs(dotlink::TimeNs deadline, dotlink::TimeNs now) {
  if (now >= deadline) return 0;
  const dotlink::TimeNs ms = (deadline - now + dotlink::kNsPerMs - 1) / dotlink::kNsPerMs;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// One string of a listed bridge, as HidUart_GetString's options name them
// (checked by the caller).
void CopyInfoString(const dotlink::HidDeviceInfo& info, std::uint32_t options, char* out) {
  switch (options) {
    case HID_UART_GET_VID_STR:
      CopyDeviceString(HexId(info.vendorId), out);
      break;
    case HID_UART_GET_PID_STR:
      CopyDeviceString(HexId(info.productId), out);
      break;
    case HID_UART_GET_PATH_STR:
      CopyDeviceString(info.path, out);
      break;
    case HID_UART_GET_SERIAL_STR:
      CopyDeviceString(info.serial, out);
      break;
    case HID_UART_GET_MANUFACTURER_STR:
      CopyDeviceString(info.manufacturer, out);
      break;
    case HID_UART_GET_PRODUCT_STR:
      CopyDeviceString(info.product, out);
      break;
    default:
      break;
  }
}

}  // namespace

HID_UART_STATUS HidUart_GetNumDevices(std::uint32_t* numDevices, std::uint16_t vid,
                                      std::uint16_t pid) {
  if (numDevices == nullptr) return HID_UART_INVALID_PARAMETER;
  *numDevices = dotlink::RefreshBridgeList(vid, pid);
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_GetUnlistedDevices(std::vector<HID_UART_UNLISTED_DEVICE>* devices,
                                           std::uint16_t vid, std::uint16_t pid) {
  if (devices == nullptr) return HID_UART_INVALID_PARAMETER;
  devices->clear();
  for (const dotlink::UsbBridgeInfo& bridge : dotlink::UnlistedSupportedBridges(vid, pid)) {
    HID_UART_UNLISTED_DEVICE device;
    device.vid = bridge.hid.vendorId;
    device.pid = bridge.hid.productId;
    device.serial = bridge.hid.serial;
    device.claimed = !bridge.driver.empty();
    devices->push_back(std::move(device));
  }
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_GetString(std::uint32_t deviceNum, std::uint16_t vid, std::uint16_t pid,
                                  char* deviceString, std::uint32_t options) {
  if (deviceString == nullptr) return HID_UART_INVALID_PARAMETER;
  deviceString[0] = '\0';
  if (options < HID_UART_GET_VID_STR || options > HID_UART_GET_PRODUCT_STR) {
    return HID_UART_INVALID_PARAMETER;
  }
  dotlink::HidDeviceInfo info;
  if (!dotlink::ListedBridge(deviceNum, vid, pid, &info)) return HID_UART_DEVICE_NOT_FOUND;
  CopyInfoString(info, options, deviceString);
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_GetOpenedString(HID_UART_DEVICE device, char* deviceString,
                                        std::uint32_t options) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  if (deviceString == nullptr) return HID_UART_INVALID_PARAMETER;
  deviceString[0] = '\0';
  if (options == HID_UART_GET_TRANSPORT_STR) {
    CopyDeviceString(device->m_pDevice->TransportName(), deviceString);
    return HID_UART_SUCCESS;
  }
  if (options < HID_UART_GET_VID_STR || options > HID_UART_GET_PRODUCT_STR) {
    return HID_UART_INVALID_PARAMETER;
  }
  CopyInfoString(device->m_info, options, deviceString);
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_GetDevicePaths(std::vector<std::string>* paths, std::uint16_t vid,
                                       std::uint16_t pid) {
  if (paths == nullptr) return HID_UART_INVALID_PARAMETER;
  *paths = dotlink::AttachedBridgePaths(vid, pid);
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_WatchPlugs(std::function<void()> changed) {
  return dotlink::HidBackend().WatchPlugs(std::move(changed)) ? HID_UART_SUCCESS
                                                              : HID_UART_DEVICE_NOT_SUPPORTED;
}

HID_UART_STATUS HidUart_Open(HID_UART_DEVICE* device, std::uint32_t deviceNum, std::uint16_t vid,
                             std::uint16_t pid) {
  if (device == nullptr) return HID_UART_INVALID_PARAMETER;
  *device = nullptr;
  dotlink::HidDeviceInfo info;
  if (!dotlink::ListedBridge(deviceNum, vid, pid, &info)) return HID_UART_DEVICE_NOT_FOUND;

  dotlink::HidOpenError error = dotlink::HidOpenError::None;
  // The lock comes first: a bridge another Dotlink program holds is not
  // even opened, so nothing of its request can be purged or interleaved.
  dotlink::CBridgeLock lock;
  switch (lock.Acquire(dotlink::HidBackend().LockPath(info.path), &error)) {
    case dotlink::ELockResult::Held:
      break;
    case dotlink::ELockResult::InUse:
      return HID_UART_DEVICE_IN_USE;
    case dotlink::ELockResult::Failed:
      return StatusForOpenError(error);
  }
  std::unique_ptr<dotlink::IHidDevice> hid = dotlink::HidBackend().Open(info.path, &error);
  if (hid == nullptr) return StatusForOpenError(error);
  // A chip whose UART cannot be enabled is of no use; `hid` closes it.
  if (!SendFeature(*hid, cp2110::EncodeUartEnable(true))) return HID_UART_DEVICE_IO_FAILED;

  HidUartDevice* const handle =
      new (std::nothrow) HidUartDevice(std::move(hid), std::move(lock), std::move(info));
  if (handle == nullptr) return HID_UART_UNKNOWN_ERROR;
  *device = handle;
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_SetUartConfig(HID_UART_DEVICE device, std::uint32_t baudRate,
                                      std::uint8_t dataBits, std::uint8_t parity,
                                      std::uint8_t stopBits, std::uint8_t flowControl) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  cp2110::UartConfig config;
  config.baudRate = baudRate;
  config.parity = parity;
  config.flowControl = flowControl;
  config.dataBits = dataBits;
  config.stopBits = stopBits;
  if (!cp2110::IsValidUartConfig(config)) return HID_UART_INVALID_PARAMETER;
  if (!SendFeature(*device->m_pDevice, cp2110::EncodeUartConfig(config))) {
    return HID_UART_DEVICE_IO_FAILED;
  }
  device->m_nByteNs = ByteTimeNs(config);
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_SetWriteGapLimit(HID_UART_DEVICE device, std::uint32_t gapMs) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  device->m_writeGapLimit = dotlink::Ms(gapMs);
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_GetLineIdleTime(HID_UART_DEVICE device, std::int64_t* idleAtNs) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  if (idleAtNs == nullptr) return HID_UART_INVALID_PARAMETER;
  *idleAtNs = device->m_lineBusyUntil;
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_GetUartStatus(HID_UART_DEVICE device, std::uint16_t* transmitFifoSize,
                                      std::uint16_t* receiveFifoSize, std::uint8_t* errorStatus,
                                      std::uint8_t* lineBreakStatus) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  cp2110::UartStatus status;
  if (!GetFeature<cp2110::kUartStatusReportSize>(*device, cp2110::kReportUartStatus,
                                                 cp2110::DecodeUartStatus, &status)) {
    return HID_UART_DEVICE_IO_FAILED;
  }
  if (device->m_bInputOverrun) status.errorStatus |= HID_UART_OVERRUN_ERROR;
  device->m_bInputOverrun = false;
  if (transmitFifoSize != nullptr) *transmitFifoSize = status.txFifoCount;
  if (receiveFifoSize != nullptr) *receiveFifoSize = status.rxFifoCount;
  if (errorStatus != nullptr) *errorStatus = status.errorStatus;
  if (lineBreakStatus != nullptr) *lineBreakStatus = status.breakStatus;
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_GetPartNumber(HID_UART_DEVICE device, std::uint8_t* partNumber,
                                      std::uint8_t* version) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  cp2110::VersionInfo info;
  if (!GetFeature<cp2110::kVersionReportSize>(*device, cp2110::kReportVersion,
                                              cp2110::DecodeVersion, &info)) {
    return HID_UART_DEVICE_IO_FAILED;
  }
  if (partNumber != nullptr) *partNumber = info.partNumber;
  if (version != nullptr) *version = info.deviceVersion;
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_SetTimeouts(HID_UART_DEVICE device, std::uint32_t readTimeout,
                                    std::uint32_t writeTimeout) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  device->m_nReadTimeoutMs = readTimeout;
  device->m_nWriteTimeoutMs = writeTimeout;
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_Write(HID_UART_DEVICE device, const std::uint8_t* buffer,
                              std::uint32_t numBytesToWrite, std::uint32_t* numBytesWritten) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  if (numBytesWritten == nullptr) return HID_UART_INVALID_PARAMETER;
  *numBytesWritten = 0;
  if (buffer == nullptr) return HID_UART_INVALID_PARAMETER;
  if (numBytesToWrite == 0) return HID_UART_INVALID_REQUEST_LENGTH;

  dotlink::IClock& clock = dotlink::Clock();
  const dotlink::TimeNs start = clock.Now();
  const dotlink::TimeNs limit = dotlink::Ms(device->m_nWriteTimeoutMs);
  const dotlink::TimeNs gapLimit = device->m_writeGapLimit;
  std::uint32_t written = 0;
  while (written < numBytesToWrite) {
    const std::uint32_t left = numBytesToWrite - written;
    const std::size_t count = left < cp2110::kMaxDataBytes ? left : cp2110::kMaxDataBytes;
    const std::size_t length =
        cp2110::EncodeDataReport(buffer + written, count, device->m_report.data());
    const dotlink::TimeNs handedAt = clock.Now();
    // The line may have run dry long enough already: what follows would
    // reach a receiver that has taken the silence as the end.
    if (gapLimit != 0 && handedAt - device->m_lineBusyUntil >= gapLimit) return HID_UART_WRITE_GAP;
    // The device's write is what blocks; a report counts once it took all of it.
    const int sent = device->m_pDevice->WriteReport(device->m_report.data(), length);
    if (sent < static_cast<int>(length)) {
      if (sent < 0) device->m_bLost = true;
      return HID_UART_WRITE_ERROR;
    }
    // Taken no earlier than handed over: the line is busy at least until
    // these bytes have gone out at its rate after those before them.
    const dotlink::TimeNs takenBy = clock.Now();
    const dotlink::TimeNs dryBefore = device->m_lineBusyUntil;
    device->m_lineBusyUntil =
        std::max(dryBefore, handedAt) + static_cast<dotlink::TimeNs>(count) * device->m_nByteNs;
    written += static_cast<std::uint32_t>(count);
    *numBytesWritten = written;
    // Held up inside the write itself: the bytes may have gone out after
    // the silence.
    if (gapLimit != 0 && takenBy - dryBefore >= gapLimit) return HID_UART_WRITE_GAP;
    // Without a gap limit a write held past its time-out may have outlasted
    // the receiver's patience; with one, the line's own reckoning above
    // decides, so a transport that queues ahead of the line carries a
    // hold-up as long as it has bytes to send.
    if (gapLimit == 0 && takenBy - start > limit) return HID_UART_WRITE_TIMED_OUT;
  }
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_Read(HID_UART_DEVICE device, std::uint8_t* buffer,
                             std::uint32_t numBytesToRead, std::uint32_t* numBytesRead) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  if (numBytesRead == nullptr) return HID_UART_INVALID_PARAMETER;
  *numBytesRead = 0;
  if (buffer == nullptr) return HID_UART_INVALID_PARAMETER;
  if (numBytesToRead == 0) return HID_UART_INVALID_REQUEST_LENGTH;

  std::uint32_t got = static_cast<std::uint32_t>(device->m_surplus.Take(buffer, numBytesToRead));
  *numBytesRead = got;
  // Served from the last report: neither the device nor the clock is asked.
  if (got == numBytesToRead) return HID_UART_SUCCESS;

  dotlink::IClock& clock = dotlink::Clock();
  const dotlink::TimeNs deadline = clock.Now() + dotlink::Ms(device->m_nReadTimeoutMs);
  std::uint8_t* const report = device->m_report.data();
  const std::size_t reportSize = device->m_report.size();
  while (got < numBytesToRead) {
    const dotlink::TimeNs before = clock.Now();
    int length = device->m_pDevice->ReadReport(report, reportSize, 0);
    if (length == 0) {
      NoteQueueEmpty(*device);
      // Even a read with no time left has looked once.
      if (before >= deadline) return HID_UART_READ_TIMED_OUT;
      if (device->m_bStreaming) {
        // A reply is coming in: let a few reports gather, then drain them.
        device->m_bStreaming = false;
        const dotlink::TimeNs gather =
            dotlink::Ms(HidUartGatherMs(device->m_pDevice->InputQueueReports()));
        clock.SleepUntil(std::min(before + gather, deadline), nullptr);
        continue;
      }
      // Nothing is coming in: wait for the first report.
      length = device->m_pDevice->ReadReport(report, reportSize, RemainingMs(deadline, before));
      if (length == 0) {
        // A device that reports "nothing" without having waited on the clock
        // would make this loop spin: wait out the time here instead.
        if (clock.Now() == before) clock.SleepUntil(deadline, nullptr);
        continue;
      }
    }
    if (length < 0) {
      device->m_bLost = true;
      return HID_UART_READ_ERROR;
    }
    NoteReportTaken(*device);
    const std::size_t count = cp2110::DataReportByteCount(report, static_cast<std::size_t>(length));
    if (count == 0) continue;  // no UART data in it
    const std::uint32_t wanted = numBytesToRead - got;
    const std::size_t used = count < wanted ? count : wanted;
    std::memcpy(buffer + got, report + 1, used);
    got += static_cast<std::uint32_t>(used);
    *numBytesRead = got;
    // The rest belongs to the next read. The surplus is empty here: reports
    // are fetched only after it has been handed out.
    device->m_surplus.Keep(report + 1 + used, count - used);
  }
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_FlushBuffers(HID_UART_DEVICE device, bool flushTransmit,
                                     bool flushReceive) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  if (flushReceive) device->m_surplus.Clear();
  if (flushTransmit) {
    // Reports still queued for the chip would follow the purge onto the line.
    device->m_pDevice->DropQueuedOutput();
    // Bytes not yet on the line are dropped: it may run dry at once.
    device->m_lineBusyUntil = std::min(device->m_lineBusyUntil, dotlink::Clock().Now());
  }
  const std::uint8_t selector = cp2110::PurgeSelector(flushTransmit, flushReceive);
  if (selector == 0) return HID_UART_SUCCESS;
  if (!SendFeature(*device->m_pDevice, cp2110::EncodePurgeFifos(selector))) {
    device->m_bLost = true;
    return HID_UART_DEVICE_IO_FAILED;
  }
  if (flushReceive) {
    // Input reports the system already took from the chip are past its
    // FIFO; drop them too, or they would open the next reply.
    const std::size_t maxFlushed = MaxFlushedReports(*device->m_pDevice);
    for (std::size_t i = 0; i < maxFlushed; ++i) {
      if (device->m_pDevice->ReadReport(device->m_report.data(), device->m_report.size(), 0) <= 0) {
        break;
      }
    }
    // Whatever was lost belonged to what was just dropped.
    NoteQueueEmpty(*device);
    device->m_bInputOverrun = false;
    device->m_bStreaming = false;
  }
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_IsOpened(HID_UART_DEVICE device, bool* opened) {
  if (opened == nullptr) return HID_UART_INVALID_PARAMETER;
  *opened = false;
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  // A device that failed a report is gone for good: the handle stays valid
  // (close it), but the connection is lost.
  *opened = device->m_pDevice != nullptr && !device->m_bLost;
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_Close(HID_UART_DEVICE device) {
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  delete device;  // closes the HID device with it
  return HID_UART_SUCCESS;
}
