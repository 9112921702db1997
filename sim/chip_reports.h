// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge chip's HID reports as the emulated chip answers them: the same
// ids and layouts as the real CP2110. Every report starts with its report id
// in byte 0; numbers wider than a byte are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hiduart/cp2110_reports.h"
#include "link/protocol.h"

namespace dotlink::sim {

// The report ids, lengths and selector bits are the host side's own
// (hiduart/cp2110_reports.h): both sides of the seam read one table.
constexpr std::uint8_t kMaxReportData = cp2110::kMaxDataBytes;

constexpr std::uint8_t kFeatureUartEnable = cp2110::kReportUartEnable;
constexpr std::uint8_t kFeatureUartStatus = cp2110::kReportUartStatus;
constexpr std::uint8_t kFeaturePurgeFifos = cp2110::kReportPurgeFifos;
constexpr std::uint8_t kFeatureVersion = cp2110::kReportVersion;
constexpr std::uint8_t kFeatureUartConfig = cp2110::kReportUartConfig;

constexpr std::size_t kUartEnableLength = cp2110::kUartEnableReportSize;
constexpr std::size_t kUartStatusLength = cp2110::kUartStatusReportSize;
constexpr std::size_t kPurgeFifosLength = cp2110::kPurgeFifosReportSize;
constexpr std::size_t kVersionLength = cp2110::kVersionReportSize;
constexpr std::size_t kUartConfigLength = cp2110::kUartConfigReportSize;

constexpr std::uint8_t kPurgeTransmit = cp2110::kPurgeTransmit;
constexpr std::uint8_t kPurgeReceive = cp2110::kPurgeReceive;

// What Get Version answers.
constexpr std::uint8_t kPartNumber = cp2110::kPartNumberCp2110;
constexpr std::uint8_t kDeviceVersion = 0x01;

// The UART's settings in the chip's own codes.
struct UartSettings {
  std::uint32_t baudRate = 115200;
  std::uint8_t parity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t flowControl = 0;  // 0 none, 1 hardware
  std::uint8_t dataBits = 3;     // 0..3 for 5..8 data bits
  std::uint8_t stopBits = 0;     // 0 short, 1 long
  bool operator==(const UartSettings&) const = default;
};

constexpr std::uint32_t kMinBaudRate = cp2110::kMinBaudRate;
constexpr std::uint32_t kMaxBaudRate = cp2110::kMaxBaudRate;

// Both FIFOs of the chip hold this many bytes.
constexpr std::size_t kFifoSize = kBridgeFifoBytes;

}  // namespace dotlink::sim
