// SPDX-License-Identifier: GPL-3.0-or-later
// dotlink-demo: opens the emulated bridge, sends the connect probe and shows
// what the display answered, then asks for its storage summary and shows the
// reply's bytes and what they mean. Real time, one bridge, no worker thread:
// the exchanges run right here.
#include <cstdio>
#include <string>

#include "link/listing_records.h"
#include "sim/simulator.h"
#include "worker/device_thread.h"
#include "worker/request_outcome.h"

namespace {

void PrintBytes(const char* what, const std::uint8_t* bytes, std::uint32_t length) {
  std::printf("%s (%u bytes):", what, length);
  for (std::uint32_t i = 0; i < length; ++i) std::printf(" %02X", bytes[i]);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "res/sample-display";
  dotlink::sim::CSimulator simulator;
  if (!simulator.Install(folder)) {
    std::fprintf(stderr, "%s is not a folder\n", folder.c_str());
    return 2;
  }
  std::printf("Simulated display on %s\n", folder.c_str());
  for (const std::string& path : simulator.LeftOut())
    std::printf("  left out (the name does not fit 8.3): %s\n", path.c_str());

  CDeviceThread device;
  if (!device.m_port.Enumerate()) {
    std::printf("No bridge found.\n");
    return 3;
  }
  std::printf("Bridges found: %u\n", device.m_port.m_nNumDevices);

  std::printf("Sending the connect probe FF FF B1...\n");
  if (!device.SendCommand(CMD_CONNECT)) {
    std::printf("%s\n", dotlink::kStatusNotOpen);
    return 3;
  }
  PrintBytes("The display answered", device.m_pBuffer, 3);

  std::printf("Asking for the storage summary (FF FF B5, ready poll FF FF B3, FF FF B7)...\n");
  device.m_nLength = kCodeLength;
  std::copy(device.m_codes[2 * CMD_LIST_ROOT], device.m_codes[2 * CMD_LIST_ROOT] + kCodeLength,
            device.m_pBuffer);
  std::int32_t summary = 0;
  if (!device.SendCommand(CMD_LIST_ROOT) || !device.WaitReady(CMD_READY, kListReadyTries) ||
      !device.FetchResult(CMD_ROOT_RESULT, summary)) {
    std::printf("The display did not answer.\n");
    return 1;
  }
  const std::uint32_t replyLength = summary == 1 || summary == 2 ? 5 : 4;
  PrintBytes("Storage summary reply", device.m_pBuffer, replyLength);
  std::printf("Decoded: %d =", summary);
  const auto rows = dotlink::StorageRows(summary);
  if (rows.empty()) std::printf(" no storage");
  for (const dotlink::ListingRow& row : rows) std::printf(" \"%s\"", row.name.c_str());
  std::printf("\n");
  return 0;
}
