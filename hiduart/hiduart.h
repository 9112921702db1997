// SPDX-License-Identifier: GPL-3.0-or-later
// Dotlink's own HID-to-UART bridge operations.
//
// A flat C-style API in the shape the bridge port expects: every call returns
// a status, HID_UART_SUCCESS (0) on success and a non-zero code on failure,
// and reports its results through out parameters. Nothing throws.
//
// Vendor and product id 0 mean "any supported bridge" (see bridge_ids.h),
// never "any HID device". Device numbers index the list taken by the last
// HidUart_GetNumDevices call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using HID_UART_STATUS = int;

struct HidUartDevice;  // opaque, owned by this layer
using HID_UART_DEVICE = HidUartDevice*;

enum : HID_UART_STATUS {
  HID_UART_SUCCESS = 0x00,
  HID_UART_DEVICE_NOT_FOUND = 0x01,  // no such device number, or it went away
  HID_UART_INVALID_HANDLE = 0x02,    // null or closed handle
  HID_UART_INVALID_DEVICE_OBJECT = 0x03,
  HID_UART_INVALID_PARAMETER = 0x04,  // null pointer, bad option or setting
  HID_UART_INVALID_REQUEST_LENGTH = 0x05,
  HID_UART_READ_ERROR = 0x10,      // the device failed a read
  HID_UART_WRITE_ERROR = 0x11,     // the device failed a write
  HID_UART_READ_TIMED_OUT = 0x12,  // fewer bytes than asked came in time
  HID_UART_WRITE_TIMED_OUT = 0x13,
  HID_UART_DEVICE_IO_FAILED = 0x14,     // a feature report failed (unplugged)
  HID_UART_DEVICE_ACCESS_ERROR = 0x15,  // the system refused access (permissions)
  HID_UART_DEVICE_BUSY = 0x16,          // another program holds the device
  HID_UART_DEVICE_NOT_SUPPORTED = 0x17,
  HID_UART_DEVICE_IN_USE = 0x18,  // another Dotlink program has the device (Dotlink's own)
  HID_UART_WRITE_GAP = 0x19,      // the line may have fallen silent within a write (Dotlink's own)
  HID_UART_UNKNOWN_ERROR = 0xFF,
};

// HidUart_GetUartStatus error bits.
enum : std::uint8_t {
  HID_UART_PARITY_ERROR = 0x01,
  HID_UART_OVERRUN_ERROR = 0x02,
};

// HidUart_GetString options.
enum : std::uint32_t {
  HID_UART_GET_VID_STR = 0x01,
  HID_UART_GET_PID_STR = 0x02,
  HID_UART_GET_PATH_STR = 0x03,
  HID_UART_GET_SERIAL_STR = 0x04,
  HID_UART_GET_MANUFACTURER_STR = 0x05,
  HID_UART_GET_PRODUCT_STR = 0x06,
  // Dotlink's own, HidUart_GetOpenedString only: the transport the device
  // is reached through, "hidraw" or "usb".
  HID_UART_GET_TRANSPORT_STR = 0x07,
};
// Size of the buffer HidUart_GetString fills, terminator included.
constexpr std::uint32_t HID_UART_DEVICE_STRLEN = 260;

// UART settings, as the bridge encodes them.
enum : std::uint8_t {
  HID_UART_FIVE_DATA_BITS = 0x00,
  HID_UART_SIX_DATA_BITS = 0x01,
  HID_UART_SEVEN_DATA_BITS = 0x02,
  HID_UART_EIGHT_DATA_BITS = 0x03,
  HID_UART_NO_PARITY = 0x00,
  HID_UART_ODD_PARITY = 0x01,
  HID_UART_EVEN_PARITY = 0x02,
  HID_UART_MARK_PARITY = 0x03,
  HID_UART_SPACE_PARITY = 0x04,
  HID_UART_SHORT_STOP_BIT = 0x00,
  HID_UART_LONG_STOP_BIT = 0x01,
  HID_UART_NO_FLOW_CONTROL = 0x00,
  HID_UART_RTS_CTS_FLOW_CONTROL = 0x01,
};

// Counts the supported bridges attached now and keeps that list for the
// device numbers of the calls below. Success with a count of 0 when none.
HID_UART_STATUS HidUart_GetNumDevices(std::uint32_t* numDevices, std::uint16_t vid,
                                      std::uint16_t pid);

// A supported bridge plugged in but not listed (Dotlink's own).
struct HID_UART_UNLISTED_DEVICE {
  std::uint16_t vid = 0;
  std::uint16_t pid = 0;
  std::string serial;
  // true: another program (BRLTTY, usually) claimed its interface; false:
  // no driver holds it, as BRLTTY leaves one after trying it, and this
  // transport cannot open such a one.
  bool claimed = false;
};

// Copies the supported bridges that are plugged in but cannot be listed
// into *devices (Dotlink's own addition; success with none).
HID_UART_STATUS HidUart_GetUnlistedDevices(std::vector<HID_UART_UNLISTED_DEVICE>* devices,
                                           std::uint16_t vid, std::uint16_t pid);

// Copies one string of device `deviceNum` into `deviceString` (at least
// HID_UART_DEVICE_STRLEN bytes), NUL-terminated and cut to fit.
HID_UART_STATUS HidUart_GetString(std::uint32_t deviceNum, std::uint16_t vid, std::uint16_t pid,
                                  char* deviceString, std::uint32_t options);

// Dotlink's own. Copies the paths of the supported bridges attached now
// into *paths, without replacing the list the device numbers index and
// without opening anything: a look for bridges that come and go.
HID_UART_STATUS HidUart_GetDevicePaths(std::vector<std::string>* paths, std::uint16_t vid,
                                       std::uint16_t pid);

// Dotlink's own. Calls `changed`, on a thread of the system's own,
// whenever a bridge may have been plugged in or pulled out, until called
// again with an empty function (which returns once no call is under way).
// HID_UART_SUCCESS when such events are told; otherwise whoever waits for
// a bridge must look now and then (HID_UART_DEVICE_NOT_SUPPORTED).
HID_UART_STATUS HidUart_WatchPlugs(std::function<void()> changed);

// Copies one string of the opened device, as it was listed when it was
// opened, into `deviceString` (at least HID_UART_DEVICE_STRLEN bytes).
HID_UART_STATUS HidUart_GetOpenedString(HID_UART_DEVICE device, char* deviceString,
                                        std::uint32_t options);

// Opens device `deviceNum` of the last count and enables its UART.
// Returns HID_UART_SUCCESS with *device set to a handle the caller must
// close; the handle holds the device's lock between Dotlink programs until
// it is closed. On failure *device is null and the status says why:
//   HID_UART_INVALID_PARAMETER   `device` is null;
//   HID_UART_DEVICE_NOT_FOUND    no such number in the last count, or the
//                                bridge is gone;
//   HID_UART_DEVICE_ACCESS_ERROR the system refused to open it (permissions);
//   HID_UART_DEVICE_BUSY         another program holds it open;
//   HID_UART_DEVICE_IN_USE       another Dotlink program holds its lock
//                                (nothing was sent to it);
//   HID_UART_DEVICE_IO_FAILED    it opened but would not enable its UART, or
//                                failed to open for another reason;
//   HID_UART_UNKNOWN_ERROR       no memory for the handle.
HID_UART_STATUS HidUart_Open(HID_UART_DEVICE* device, std::uint32_t deviceNum, std::uint16_t vid,
                             std::uint16_t pid);

// Sets the line: baud rate (the chip's range), data bits, parity, stop bits
// and flow control as the constants above encode them. Returns
// HID_UART_SUCCESS; HID_UART_INVALID_HANDLE for a null handle;
// HID_UART_INVALID_PARAMETER, with nothing sent, for a setting the chip
// cannot take; HID_UART_DEVICE_IO_FAILED when the chip refused the report
// (unplugged).
HID_UART_STATUS HidUart_SetUartConfig(HID_UART_DEVICE device, std::uint32_t baudRate,
                                      std::uint8_t dataBits, std::uint8_t parity,
                                      std::uint8_t stopBits, std::uint8_t flowControl);

// Time-outs in milliseconds for the following reads and writes.
HID_UART_STATUS HidUart_SetTimeouts(HID_UART_DEVICE device, std::uint32_t readTimeout,
                                    std::uint32_t writeTimeout);

// Sends `numBytesToWrite` bytes; *numBytesWritten is what the bridge took,
// also on failure. A count of 0 is HID_UART_INVALID_REQUEST_LENGTH.
// With a gap limit set (HidUart_SetWriteGapLimit), HID_UART_WRITE_GAP when
// the line may have been silent that long before the next bytes: either
// nothing more was handed to the bridge, or the last piece counted went out
// that late.
HID_UART_STATUS HidUart_Write(HID_UART_DEVICE device, const std::uint8_t* buffer,
                              std::uint32_t numBytesToWrite, std::uint32_t* numBytesWritten);

// Dotlink's own. How long, in milliseconds, a read that finds no report
// waiting while a reply streams in lets reports gather before it looks
// again, for a device that keeps `queueReports` input reports for the
// program: a sixteenth of what it keeps, far from overflowing (4 ms through
// hidraw's 64 reports), and never over 16 ms, because the reply's end is
// noticed up to one gathering late.
constexpr std::uint32_t HidUartGatherMs(std::size_t queueReports) {
  const std::size_t ms = queueReports / 16;
  return ms < 1 ? 1 : ms > 16 ? 16 : static_cast<std::uint32_t>(ms);
}

// Reads up to `numBytesToRead` bytes. *numBytesRead always holds the bytes
// placed in `buffer`, whatever the status. While bytes stream in, a read that
// finds no report waiting lets reports gather for HidUartGatherMs before it
// looks again, never long enough to fill the system's queue, so a reply
// costs a wake-up per batch rather than per report.
//   HID_UART_SUCCESS          the count was met;
//   HID_UART_READ_TIMED_OUT   the read time-out ran out first (a report
//                             already waiting is still taken at 0 ms);
//   HID_UART_READ_ERROR       the device failed the read (unplugged): the
//                             handle now reads as not opened and must be
//                             closed;
//   HID_UART_INVALID_HANDLE, HID_UART_INVALID_PARAMETER (null pointers),
//   HID_UART_INVALID_REQUEST_LENGTH (a count of 0).
// Bytes of an input report beyond the count are kept for the next read.
HID_UART_STATUS HidUart_Read(HID_UART_DEVICE device, std::uint8_t* buffer,
                             std::uint32_t numBytesToRead, std::uint32_t* numBytesRead);

// Dotlink's own. Sets the longest silence, in milliseconds, that the line
// may have between two pieces of the following writes (0, the default: no
// limit). The bytes are only known to have reached the bridge, so the layer
// keeps the earliest moment the line can have run dry (the bytes handed over
// at the line rate of the last HidUart_SetUartConfig) and, once the line may
// have been silent `gapMs` before the next piece, hands over nothing more and
// returns HID_UART_WRITE_GAP. A receiver that takes a silence as the end of a
// message is thus never sent the rest of one it has already ended.
HID_UART_STATUS HidUart_SetWriteGapLimit(HID_UART_DEVICE device, std::uint32_t gapMs);

// Dotlink's own. The earliest moment at which the line may have sent every
// byte handed over so far (at the rate of the last HidUart_SetUartConfig).
// A transport that queues output ahead of the line returns from a write
// long before its bytes are out: a reply's silence counts from here.
HID_UART_STATUS HidUart_GetLineIdleTime(HID_UART_DEVICE device, std::int64_t* idleAtNs);

// The bridge's FIFO counts and its error and line-break flags since the last
// call (which clears them). HID_UART_OVERRUN_ERROR is also set when input
// reports may have been lost on their way from the bridge: more came in
// between two moments the system's queue was seen empty than it keeps
// (kSystemInputQueueReports), because the reader was held up. Any out
// pointer may be null. HID_UART_DEVICE_IO_FAILED when the chip did not
// answer (unplugged).
HID_UART_STATUS HidUart_GetUartStatus(HID_UART_DEVICE device, std::uint16_t* transmitFifoSize,
                                      std::uint16_t* receiveFifoSize, std::uint8_t* errorStatus,
                                      std::uint8_t* lineBreakStatus);

// The chip's Get Version report: its part number (0x0A for the CP2110) and
// its device version. Either out pointer may be null.
// HID_UART_DEVICE_IO_FAILED when the chip did not answer (unplugged).
HID_UART_STATUS HidUart_GetPartNumber(HID_UART_DEVICE device, std::uint8_t* partNumber,
                                      std::uint8_t* version);

// Purges the bridge's FIFOs and drops bytes kept from earlier reads. A
// receive flush also drops input reports the system has already queued.
HID_UART_STATUS HidUart_FlushBuffers(HID_UART_DEVICE device, bool flushTransmit, bool flushReceive);

// *opened is false once the device has failed a read, a write or a purge
// (unplugged): the handle must still be closed.
HID_UART_STATUS HidUart_IsOpened(HID_UART_DEVICE device, bool* opened);

// Closes and frees the handle; it must not be used afterwards.
HID_UART_STATUS HidUart_Close(HID_UART_DEVICE device);
