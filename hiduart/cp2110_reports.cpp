// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/cp2110_reports.h"

#include <cstring>

namespace dotlink::cp2110 {

namespace {

void PutBigEndian16(std::uint16_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
}

void PutBigEndian32(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

std::uint16_t GetBigEndian16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>((in[0] << 8) | in[1]);
}

std::uint32_t GetBigEndian32(const std::uint8_t* in) {
  return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
         std::uint32_t{in[3]};
}

bool IsReport(const std::uint8_t* report, std::size_t length, std::uint8_t id, std::size_t size) {
  return report != nullptr && length >= size && report[0] == id;
}

}  // namespace

bool IsValidUartConfig(const UartConfig& config) {
  return config.baudRate >= kMinBaudRate && config.baudRate <= kMaxBaudRate && config.parity <= 4 &&
         config.flowControl <= 1 && config.dataBits <= 3 && config.stopBits <= 1;
}

// Data report (interrupt, both directions):
//   0      report id = number of data bytes, 1..63
//   1..n   data bytes
std::size_t EncodeDataReport(const std::uint8_t* data, std::size_t count, std::uint8_t* report) {
  if (count == 0 || count > kMaxDataBytes) return 0;
  report[0] = static_cast<std::uint8_t>(count);
  std::memcpy(report + 1, data, count);
  return count + 1;
}

std::size_t DataReportByteCount(const std::uint8_t* report, std::size_t length) {
  if (report == nullptr || length == 0) return 0;
  const std::size_t count = report[0];
  // A report may come padded to the full report size (the id still counts
  // the bytes), but never shorter than its id says.
  if (count == 0 || count > kMaxDataBytes || count > length - 1) return 0;
  return count;
}

// UART Enable (feature 0x41):
//   0  report id 0x41
//   1  1 enabled, 0 disabled
std::array<std::uint8_t, kUartEnableReportSize> EncodeUartEnable(bool enabled) {
  return {kReportUartEnable, static_cast<std::uint8_t>(enabled ? 1 : 0)};
}

bool DecodeUartEnable(const std::uint8_t* report, std::size_t length, bool* enabled) {
  if (!IsReport(report, length, kReportUartEnable, kUartEnableReportSize)) return false;
  if (report[1] > 1) return false;
  *enabled = report[1] == 1;
  return true;
}

std::uint8_t PurgeSelector(bool transmit, bool receive) {
  return static_cast<std::uint8_t>((transmit ? kPurgeTransmit : 0) | (receive ? kPurgeReceive : 0));
}

// Purge FIFOs (feature 0x43):
//   0  report id 0x43
//   1  1 transmit FIFO, 2 receive FIFO, 3 both
std::array<std::uint8_t, kPurgeFifosReportSize> EncodePurgeFifos(std::uint8_t selector) {
  return {kReportPurgeFifos, selector};
}

bool DecodePurgeFifos(const std::uint8_t* report, std::size_t length, std::uint8_t* selector) {
  if (!IsReport(report, length, kReportPurgeFifos, kPurgeFifosReportSize)) return false;
  if (report[1] == 0 || report[1] > (kPurgeTransmit | kPurgeReceive)) return false;
  *selector = report[1];
  return true;
}

// UART Config (feature 0x50):
//   0     report id 0x50
//   1..4  baud rate, big-endian
//   5     parity: 0 none, 1 odd, 2 even, 3 mark, 4 space
//   6     flow control: 0 none, 1 hardware
//   7     data bits: 0..3 for 5..8
//   8     stop bits: 0 short, 1 long
std::array<std::uint8_t, kUartConfigReportSize> EncodeUartConfig(const UartConfig& config) {
  std::array<std::uint8_t, kUartConfigReportSize> report{};
  report[0] = kReportUartConfig;
  PutBigEndian32(config.baudRate, &report[1]);
  report[5] = config.parity;
  report[6] = config.flowControl;
  report[7] = config.dataBits;
  report[8] = config.stopBits;
  return report;
}

bool DecodeUartConfig(const std::uint8_t* report, std::size_t length, UartConfig* config) {
  if (!IsReport(report, length, kReportUartConfig, kUartConfigReportSize)) return false;
  config->baudRate = GetBigEndian32(&report[1]);
  config->parity = report[5];
  config->flowControl = report[6];
  config->dataBits = report[7];
  config->stopBits = report[8];
  return true;
}

// UART Status (feature 0x42):
//   0     report id 0x42
//   1..2  TX FIFO count, big-endian
//   3..4  RX FIFO count, big-endian
//   5     error status
//   6     break status
std::array<std::uint8_t, kUartStatusReportSize> EncodeUartStatus(const UartStatus& status) {
  std::array<std::uint8_t, kUartStatusReportSize> report{};
  report[0] = kReportUartStatus;
  PutBigEndian16(status.txFifoCount, &report[1]);
  PutBigEndian16(status.rxFifoCount, &report[3]);
  report[5] = status.errorStatus;
  report[6] = status.breakStatus;
  return report;
}

bool DecodeUartStatus(const std::uint8_t* report, std::size_t length, UartStatus* status) {
  if (!IsReport(report, length, kReportUartStatus, kUartStatusReportSize)) return false;
  status->txFifoCount = GetBigEndian16(&report[1]);
  status->rxFifoCount = GetBigEndian16(&report[3]);
  status->errorStatus = report[5];
  status->breakStatus = report[6];
  return true;
}

// Version (feature 0x46):
//   0  report id 0x46
//   1  part number (0x0A for this chip)
//   2  device version
std::array<std::uint8_t, kVersionReportSize> EncodeVersion(const VersionInfo& version) {
  return {kReportVersion, version.partNumber, version.deviceVersion};
}

bool DecodeVersion(const std::uint8_t* report, std::size_t length, VersionInfo* version) {
  if (!IsReport(report, length, kReportVersion, kVersionReportSize)) return false;
  version->partNumber = report[1];
  version->deviceVersion = report[2];
  return true;
}

}  // namespace dotlink::cp2110
