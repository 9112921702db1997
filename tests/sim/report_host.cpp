// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_host.h"

#include <algorithm>

#include "link/command_codes.h"
#include "sim/emulated_bridge.h"

namespace dotlink::sim::test {

// Copies kCodeLength bytes from row `code` of the code table. Request builders use even rows (2 ×
// pair) and Reply uses the odd row after it.
Bytes Code(int code) { return Bytes(g_commandCodes[code], g_commandCodes[code] + kCodeLength); }

// Bytes of the view only, with no terminator.
Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The path follows the code directly, with no length byte or terminator, so the end of the request
// marks the end of the path.
Bytes PathRequest(int pair, std::string_view path) {
  Bytes request = Code(2 * pair);
  request.insert(request.end(), path.begin(), path.end());
  return request;
}

// The path length byte lets content follow the path; for example "\\X.BIN" gives the code, 6, the
// six path bytes, then the content.
Bytes WriteRequest(int pair, std::string_view path, std::string_view content) {
  Bytes request = Code(2 * pair);
  request.push_back(static_cast<std::uint8_t>(path.size()));
  request.insert(request.end(), path.begin(), path.end());
  request.insert(request.end(), content.begin(), content.end());
  return request;
}

Bytes Reply(int pair, const Bytes& payload) {
  Bytes reply = Code(2 * pair + 1);
  reply.insert(reply.end(), payload.begin(), payload.end());
  return reply;
}

// The baud rate is split most significant byte first, so 115200 (0x0001C200) becomes 00 01 C2 00.
// If enabling fails, the config report is not sent.
bool CReportHost::Configure(const UartSettings& settings) {
  const std::uint8_t enable[] = {kFeatureUartEnable, 1};
  const std::uint8_t config[] = {kFeatureUartConfig,
                                 static_cast<std::uint8_t>(settings.baudRate >> 24),
                                 static_cast<std::uint8_t>(settings.baudRate >> 16),
                                 static_cast<std::uint8_t>(settings.baudRate >> 8),
                                 static_cast<std::uint8_t>(settings.baudRate),
                                 settings.parity,
                                 settings.flowControl,
                                 settings.dataBits,
                                 settings.stopBits};
  return m_device->SendFeatureReport(enable, sizeof enable) == sizeof enable &&
         m_device->SendFeatureReport(config, sizeof config) == sizeof config;
}

bool CReportHost::Purge(std::uint8_t selector) {
  const std::uint8_t purge[] = {kFeaturePurgeFifos, selector};
  return m_device->SendFeatureReport(purge, sizeof purge) == sizeof purge;
}

// Byte 0 of each report is its data count. 100 bytes go out as a report of 63 and one of 37 when
// the limit is 63. An empty input sends nothing and succeeds.
bool CReportHost::Write(const Bytes& bytes) {
  std::uint8_t report[1 + kMaxReportData];
  for (std::size_t sent = 0; sent < bytes.size();) {
    const std::size_t count = std::min<std::size_t>(kMaxReportData, bytes.size() - sent);
    report[0] = static_cast<std::uint8_t>(count);
    std::copy_n(bytes.begin() + static_cast<long>(sent), count, report + 1);
    if (m_device->WriteReport(report, count + 1) != static_cast<int>(count + 1)) return false;
    sent += count;
  }
  return true;
}

// Purging first keeps bytes left from an earlier exchange out of this reply. A 5-byte request goes
// out as byte 0, pause, byte 1, pause, byte 2, then bytes 3 and 4 together; there is no pause
// after the third byte.
bool CReportHost::SendPaced(const Bytes& request) {
  if (!Purge(kPurgeTransmit | kPurgeReceive)) return false;
  for (std::size_t i = 0; i < request.size() && i < 3; ++i) {
    if (!Write(Bytes{request[i]})) return false;
    if (i < 2) Clock().SleepFor(kHeaderPause);
  }
  return request.size() <= 3 || Write(Bytes(request.begin() + 3, request.end()));
}

// The read length counts the leading count byte, so the data is bytes 1 up to the length. A
// timeout and an error both end the loop the same way.
std::vector<TimedReport> CReportHost::ReadReports(int silenceMs) {
  std::vector<TimedReport> reports;
  std::uint8_t report[1 + kMaxReportData];
  while (true) {
    const int length = m_device->ReadReport(report, sizeof report, silenceMs);
    if (length <= 0) return reports;
    reports.push_back({Clock().Now(), Bytes(report + 1, report + length)});
  }
}

Bytes CReportHost::ReadReply(int silenceMs) { return Concatenate(ReadReports(silenceMs)); }

// A failed send returns an empty reply, the same as a silent display.
Bytes CReportHost::Exchange(const Bytes& request) {
  if (!SendPaced(request)) return {};
  Clock().SleepFor(kHeaderPause);
  return ReadReply();
}

// Joins report data in arrival order and drops the timestamps.
Bytes Concatenate(const std::vector<TimedReport>& reports) {
  Bytes bytes;
  for (const TimedReport& report : reports) {
    bytes.insert(bytes.end(), report.data.begin(), report.data.end());
  }
  return bytes;
}

}  // namespace dotlink::sim::test
