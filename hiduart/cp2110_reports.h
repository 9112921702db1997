// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge chip's HID reports: ids, sizes and small pure encoders and
// decoders. The host side (the bridge operations) and the emulated chip
// (sim/) both build and parse the reports with these, so the two sides can
// never disagree about a byte.
//
// Every report starts with its report id in byte 0. Multi-byte numbers are
// big-endian. Decoders check the report id and that the report is long
// enough, and return false otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dotlink::cp2110 {

// UART data travels in interrupt reports whose id is the number of data
// bytes that follow it, 1..63, in both directions.
constexpr std::uint8_t kMaxDataBytes = 63;
// The largest report the chip sends or takes, report id included.
constexpr std::size_t kMaxReportSize = 64;

// Feature report ids.
constexpr std::uint8_t kReportUartEnable = 0x41;  // get/set
constexpr std::uint8_t kReportUartStatus = 0x42;  // get
constexpr std::uint8_t kReportPurgeFifos = 0x43;  // set
constexpr std::uint8_t kReportVersion = 0x46;     // get
constexpr std::uint8_t kReportUartConfig = 0x50;  // get/set

// Feature report sizes, report id included.
constexpr std::size_t kUartEnableReportSize = 2;
constexpr std::size_t kUartStatusReportSize = 7;
constexpr std::size_t kPurgeFifosReportSize = 2;
constexpr std::size_t kVersionReportSize = 3;
constexpr std::size_t kUartConfigReportSize = 9;

// Purge FIFOs selector bits: 1 transmit, 2 receive, 3 both.
constexpr std::uint8_t kPurgeTransmit = 0x01;
constexpr std::uint8_t kPurgeReceive = 0x02;

// The part number the Get Version report carries for this chip.
constexpr std::uint8_t kPartNumberCp2110 = 0x0A;

// The UART's range of baud rates.
constexpr std::uint32_t kMinBaudRate = 300;
constexpr std::uint32_t kMaxBaudRate = 1'000'000;

// UART settings in the chip's own codes (the same codes as the
// HID_UART_* setting constants of hiduart.h).
struct UartConfig {
  std::uint32_t baudRate = 0;
  std::uint8_t parity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t flowControl = 0;  // 0 none, 1 hardware (RTS/CTS)
  std::uint8_t dataBits = 0;     // 0..3 for 5..8 data bits
  std::uint8_t stopBits = 0;     // 0 short (one), 1 long
  bool operator==(const UartConfig&) const = default;
};

struct UartStatus {
  std::uint16_t txFifoCount = 0;  // bytes waiting to go out on the UART
  std::uint16_t rxFifoCount = 0;  // bytes received, not yet sent to the host
  std::uint8_t errorStatus = 0;
  std::uint8_t breakStatus = 0;
  bool operator==(const UartStatus&) const = default;
};

struct VersionInfo {
  std::uint8_t partNumber = 0;
  std::uint8_t deviceVersion = 0;
  bool operator==(const VersionInfo&) const = default;
};

// True when every field holds a code the chip knows and the baud rate is in
// its range.
bool IsValidUartConfig(const UartConfig& config);

// Data reports.
// Writes the report carrying `count` (1..63) bytes of `data` into `report`
// (at least count + 1 bytes). Returns the report's length, 0 when `count`
// is out of range.
std::size_t EncodeDataReport(const std::uint8_t* data, std::size_t count, std::uint8_t* report);
// The number of data bytes a received report of `length` bytes carries
// from report[1] on; 0 when it is no data report (id not 1..63) or shorter
// than its id says.
std::size_t DataReportByteCount(const std::uint8_t* report, std::size_t length);

// Feature 0x41, Get/Set UART Enable.
std::array<std::uint8_t, kUartEnableReportSize> EncodeUartEnable(bool enabled);
bool DecodeUartEnable(const std::uint8_t* report, std::size_t length, bool* enabled);

// Feature 0x43, Purge FIFOs. `selector` is kPurgeTransmit, kPurgeReceive or
// both; a decoded selector is 1..3.
std::uint8_t PurgeSelector(bool transmit, bool receive);
std::array<std::uint8_t, kPurgeFifosReportSize> EncodePurgeFifos(std::uint8_t selector);
bool DecodePurgeFifos(const std::uint8_t* report, std::size_t length, std::uint8_t* selector);

// Feature 0x50, Get/Set UART Config. The decoder takes any codes; check them
// with IsValidUartConfig.
std::array<std::uint8_t, kUartConfigReportSize> EncodeUartConfig(const UartConfig& config);
bool DecodeUartConfig(const std::uint8_t* report, std::size_t length, UartConfig* config);

// Feature 0x42, Get UART Status.
std::array<std::uint8_t, kUartStatusReportSize> EncodeUartStatus(const UartStatus& status);
bool DecodeUartStatus(const std::uint8_t* report, std::size_t length, UartStatus* status);

// Feature 0x46, Get Version.
std::array<std::uint8_t, kVersionReportSize> EncodeVersion(const VersionInfo& version);
bool DecodeVersion(const std::uint8_t* report, std::size_t length, VersionInfo* version);

}  // namespace dotlink::cp2110
