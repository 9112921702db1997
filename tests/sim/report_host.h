// SPDX-License-Identifier: GPL-3.0-or-later
// Drives an emulated bridge the way the program does, at the level of HID
// reports: enables and configures the UART, sends a request with the PC's
// pacing (the first three bytes one at a time with 50 ms after each of the
// first two, the rest at once) and reads the reply until the line has been
// silent for 600 ms.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "hiduart/hid_device.h"
#include "sim/chip_reports.h"

namespace dotlink::sim::test {

using Bytes = std::vector<std::uint8_t>;

constexpr TimeNs kHeaderPause = Ms(50);
constexpr int kReplySilenceMs = 600;

// Request layouts.
Bytes Code(int code);
Bytes PathRequest(int pair, std::string_view path);
Bytes WriteRequest(int pair, std::string_view path, std::string_view content);
Bytes ToBytes(std::string_view text);
// The acknowledgement of `pair` followed by `payload`.
Bytes Reply(int pair, const Bytes& payload = {});

struct TimedReport {
  TimeNs readAt = 0;
  Bytes data;  // the report's data bytes
};

class CReportHost {
 public:
  explicit CReportHost(std::unique_ptr<IHidDevice> device) : m_device(std::move(device)) {}

  IHidDevice& Device() { return *m_device; }

  bool Configure(const UartSettings& settings);
  bool Purge(std::uint8_t selector);
  // Sends `bytes` in data reports of at most 63 bytes, as fast as the chip
  // takes them.
  bool Write(const Bytes& bytes);
  // Purges both FIFOs, then sends with the PC's pacing.
  bool SendPaced(const Bytes& request);
  // Reads reports until none comes for `silenceMs`.
  std::vector<TimedReport> ReadReports(int silenceMs = kReplySilenceMs);
  Bytes ReadReply(int silenceMs = kReplySilenceMs);
  // Send, 50 ms pause, read: one exchange as the PC makes it.
  Bytes Exchange(const Bytes& request);

 private:
  std::unique_ptr<IHidDevice> m_device;
};

// Joins the data of reports.
Bytes Concatenate(const std::vector<TimedReport>& reports);

}  // namespace dotlink::sim::test
