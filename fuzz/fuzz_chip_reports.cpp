// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge chip's input and feature reports as the host parses them, and
// the bridge operations reading input reports from a device that sends
// whatever the input says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hiduart/cp2110_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> report(data, data + size);
  namespace cp = dotlink::cp2110;
  if (cp::DataReportByteCount(report.data(), report.size()) > cp::kMaxDataBytes) __builtin_trap();
  bool enabled = false;
  cp::DecodeUartEnable(report.data(), report.size(), &enabled);
  std::uint8_t selector = 0;
  cp::DecodePurgeFifos(report.data(), report.size(), &selector);
  cp::UartConfig config{};
  if (cp::DecodeUartConfig(report.data(), report.size(), &config)) {
    // What decodes must encode back to the same bytes when it is valid.
    if (cp::IsValidUartConfig(config)) {
      const auto again = cp::EncodeUartConfig(config);
      for (std::size_t i = 0; i < again.size() && i < report.size(); ++i)
        if (again[i] != report[i]) __builtin_trap();
    }
  }
  cp::UartStatus status{};
  cp::DecodeUartStatus(report.data(), report.size(), &status);
  cp::VersionInfo version{};
  cp::DecodeVersion(report.data(), report.size(), &version);
  return 0;
}
