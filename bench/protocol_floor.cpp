// SPDX-License-Identifier: GPL-3.0-or-later
// Each operation, run through the device worker against the emulated display
// in virtual time over each transport, beside the floor the protocol itself
// sets: the paced command code (2 x 50 ms), the 50 ms pause before every
// read, the 600 ms of silence that ends every reply, the 100 ms after an
// unanswered poll, and the line at 230400 baud 8N1 (23,040 bytes a second).
// The display answers a request that carries a path or content once the line
// has been idle for 20 ms; the bridge hands bytes over at 1 ms USB frames and
// buffers 480 bytes for sending. The floor also counts what reading through
// the bridge operations costs any reader (link/protocol_floor.h): time-outs
// in whole milliseconds and a streaming reply taken in batches. Dotlink adds
// no time of its own, so each figure must equal its floor; the program exits
// 1 when one does not. Copies of a few sizes end their replies at each point
// of a batch.
#include "link/protocol_floor.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bench/bench_rig.h"
#include "bench/scratch_folder.h"
#include "bench/table_print.h"
#include "bench/transfer_files.h"
#include "worker/device_thread.h"

namespace {

using dotlink::TimeNs;

using dotlink::ChainFloor;
using dotlink::ExchangeFloor;

int g_failures = 0;
const char* g_transport = "";

void Report(const char* operation, TimeNs measured, TimeNs floor, std::int32_t value) {
  const bool equal = measured == floor;
  if (!equal) ++g_failures;
  std::printf("| %-9s | %-34s | %14.6f | %14.6f | %-5s | %8d |\n", g_transport, operation,
              measured / 1e9, floor / 1e9, equal ? "equal" : (measured > floor ? "OVER" : "UNDER"),
              value);
}

// The exchanges alone, on this thread, before the worker runs.
void TimeExchanges(dotlink::ETransport transport) {
  CDeviceThread device;
  device.m_port.Enumerate();
  TimeNs start = dotlink::Clock().Now();
  const bool probed = device.SendCommand(CMD_CONNECT);
  Report("exchange: connect probe", dotlink::Clock().Now() - start, ExchangeFloor(3, 3, transport),
         probed);
  std::int32_t summary = -1;
  start = dotlink::Clock().Now();
  device.FetchResult(CMD_ROOT_RESULT, summary);
  Report("exchange: storage summary request", dotlink::Clock().Now() - start,
         ExchangeFloor(3, 4, transport), summary);
}

// Every operation over one transport.
void RunAll(dotlink::ETransport transport, const bench::CScratchFolder& scratch) {
  dotlink::CVirtualClock clock;
  bench::CBenchRig rig(transport, &clock, bench::EHidBackend::Bridges);
  const auto floor = [transport](std::int64_t request, std::int64_t result) {
    return ChainFloor(request, result, transport);
  };
  dotlink::sim::CMemoryStorage& udisk = bench::AddTransferFiles(rig.Display());
  udisk.AddDirectory("\\BIG");
  for (int i = 0; i < 500; ++i) udisk.AddFile("\\BIG\\F" + std::to_string(i) + ".TXT", "x");
  // Replies that outlast the pause, each a frame of line longer than the
  // one before: the last report falls at each point of a batch, so the
  // floor steps once in four.
  constexpr std::size_t kShortCopies[] = {4000, 4023, 4046, 4069, 4092};
  for (const std::size_t size : kShortCopies) {
    udisk.AddFile("\\C" + std::to_string(size) + ".BIN", std::vector<std::uint8_t>(size, 0x33));
  }

  TimeExchanges(transport);
  if (!rig.Start()) std::exit(2);
  // Runs one request; returns its virtual duration and keeps its value.
  std::int32_t value = 0;
  const auto timed = [&](UINT message, WPARAM wParam, LPARAM lParam) {
    const bench::RequestRun run = rig.Request(message, wParam, lParam);
    value = run.value;
    return run.duration;
  };

  TimeNs t = timed(WM_DEV_OPEN, 0, 0);
  Report("open (connect probe)", t, ExchangeFloor(3, 3, transport), value);

  const char* top = "\\";
  t = timed(WM_DEV_LIST, reinterpret_cast<WPARAM>(top), 0);
  Report("list top level", t, floor(3, 4), value);

  const char* big = "\\U Disk\\BIG\\";  // "\BIG" on the wire; "." and ".." come first
  t = timed(WM_DEV_LIST, reinterpret_cast<WPARAM>(big), 0);
  Report("list a directory of 500 entries", t, floor(3 + 4, 3 + 2 * 10 + 500 * 13), value);

  t = timed(WM_DEV_COPY, reinterpret_cast<WPARAM>(bench::kCopyPath), 0);
  const std::int64_t copyPath = sizeof bench::kCopyWirePath - 1;  // "\COPY.BIN"
  Report("copy 1 MiB - 4 bytes", t, floor(3 + copyPath, 3 + bench::kCopySize), value);

  for (const std::size_t size : kShortCopies) {
    const std::string path = "\\U Disk\\C" + std::to_string(size) + ".BIN";
    t = timed(WM_DEV_COPY, reinterpret_cast<WPARAM>(path.c_str()), 0);
    const std::string name = "copy " + std::to_string(size) + " bytes";
    // "\C4000.BIN" on the wire: 10 bytes
    Report(name.c_str(), t, floor(3 + 10, 3 + static_cast<std::int64_t>(size)), value);
  }

  const std::string local =
      scratch.WriteFile(bench::kPasteName, std::string(bench::kPasteSize, 'p'));
  if (local.empty()) std::exit(2);
  const auto paste = [&] {
    return timed(WM_DEV_PASTE, reinterpret_cast<WPARAM>(local.c_str()),
                 reinterpret_cast<LPARAM>(bench::kPasteFolder));
  };
  t = paste();
  const std::int64_t pathBytes = 1 + sizeof bench::kPasteName - 1;  // "\PASTE.BIN"
  Report("paste 512 KiB", t, floor(3 + 1 + pathBytes + bench::kPasteSize, 4), value);

  if (scratch.WriteFile(bench::kPasteName, std::string(0x100000 + 1, 'p')).empty()) std::exit(2);
  t = paste();
  Report("paste refused for size", t, 0, value);
}

}  // namespace

int main() {
  const bench::CScratchFolder scratch("dotlink-bench-floor-");
  bench::PrintHeader({{"transport", -9},
                      {"operation (virtual time)", -34},
                      {"measured s", 14},
                      {"floor s", 14},
                      {"", -5},
                      {"value", 8}});
  const struct {
    dotlink::ETransport transport;
    const char* name;
  } transports[] = {{dotlink::ETransport::Hidraw, "hidraw"}, {dotlink::ETransport::Usb, "usb"}};
  for (const auto& t : transports) {
    g_transport = t.name;
    RunAll(t.transport, scratch);
  }
  return g_failures == 0 ? 0 : 1;
}
