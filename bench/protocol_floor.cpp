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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "hiduart/hid_device.h"
#include "sim/emulated_bridges.h"
#include "worker/device_thread.h"
#include "worker/event.h"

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

class CBench {
 public:
  explicit CBench(dotlink::ETransport transport)
      : m_transport(transport), m_bridges(transport), m_hWnd(&m_window) {
    dotlink::SetClock(&m_clock);
    dotlink::SetHidBackend(&m_bridges);
    g_pMainWnd = &m_hWnd;
  }
  ~CBench() {
    m_worker.reset();
    g_pMainWnd = nullptr;
    dotlink::SetHidBackend(nullptr);
    dotlink::SetClock(nullptr);
  }

  dotlink::sim::CEmulatedBridge& Display() { return m_display; }

  // Runs one request; returns its virtual duration and stores the result.
  TimeNs Time(UINT message, WPARAM wParam, LPARAM lParam, std::int32_t* value) {
    const TimeNs start = m_clock.Now();
    PostThreadMessageA(m_worker->GetThreadId(), message, wParam, lParam);
    MSG result{};
    m_window.Wait(result, INFINITE);
    *value = static_cast<std::int32_t>(result.lParam);
    return m_clock.Now() - start;
  }
  // The exchanges alone, on this thread, before the worker runs.
  void TimeExchanges() {
    CDeviceThread device;
    device.m_port.Enumerate();
    TimeNs start = m_clock.Now();
    const bool probed = device.SendCommand(CMD_CONNECT);
    Report("exchange: connect probe", m_clock.Now() - start, ExchangeFloor(3, 3, m_transport),
           probed);
    std::int32_t summary = -1;
    start = m_clock.Now();
    device.FetchResult(CMD_ROOT_RESULT, summary);
    Report("exchange: storage summary request", m_clock.Now() - start,
           ExchangeFloor(3, 4, m_transport), summary);
  }
  bool Prepare() {
    m_worker = std::make_unique<CDeviceThread>();
    return m_worker->Prepare();
  }

 private:
  const dotlink::ETransport m_transport;
  dotlink::CVirtualClock m_clock;
  dotlink::sim::CEmulatedBridges m_bridges;
  dotlink::sim::CEmulatedBridge& m_display = m_bridges.AddBridge();
  CQueueWindow m_window;
  HWND m_hWnd;
  std::unique_ptr<CDeviceThread> m_worker;
};

// Every operation over one transport.
void RunAll(dotlink::ETransport transport, const std::filesystem::path& temp) {
  CBench bench(transport);
  const auto floor = [transport](std::int64_t request, std::int64_t result) {
    return ChainFloor(request, result, transport);
  };
  auto& udisk = bench.Display().UseMemoryStorage(dotlink::sim::StorageId::UDisk);
  bench.Display().UseMemoryStorage(dotlink::sim::StorageId::SdCard).AddFile("\\A.TXT", "a");
  udisk.AddDirectory("\\BIG");
  for (int i = 0; i < 500; ++i) udisk.AddFile("\\BIG\\F" + std::to_string(i) + ".TXT", "x");
  constexpr std::size_t kCopySize = 0x100000 - 4;
  udisk.AddFile("\\COPY.BIN", std::vector<std::uint8_t>(kCopySize, 0x5A));
  // Replies that outlast the pause, each a frame of line longer than the
  // one before: the last report falls at each point of a batch, so the
  // floor steps once in four.
  constexpr std::size_t kShortCopies[] = {4000, 4023, 4046, 4069, 4092};
  for (const std::size_t size : kShortCopies) {
    udisk.AddFile("\\C" + std::to_string(size) + ".BIN", std::vector<std::uint8_t>(size, 0x33));
  }

  bench.TimeExchanges();
  if (!bench.Prepare()) std::exit(2);
  std::int32_t value = 0;

  TimeNs t = bench.Time(WM_DEV_OPEN, 0, 0, &value);
  Report("open (connect probe)", t, ExchangeFloor(3, 3, transport), value);

  const char* top = "\\";
  t = bench.Time(WM_DEV_LIST, reinterpret_cast<WPARAM>(top), 0, &value);
  Report("list top level", t, floor(3, 4), value);

  const char* big = "\\U Disk\\BIG\\";  // "\BIG" on the wire; "." and ".." come first
  t = bench.Time(WM_DEV_LIST, reinterpret_cast<WPARAM>(big), 0, &value);
  Report("list a directory of 500 entries", t, floor(3 + 4, 3 + 2 * 10 + 500 * 13), value);

  const char* copy = "\\U Disk\\COPY.BIN";
  t = bench.Time(WM_DEV_COPY, reinterpret_cast<WPARAM>(copy), 0, &value);
  Report("copy 1 MiB - 4 bytes", t, floor(3 + 9, 3 + kCopySize), value);

  for (const std::size_t size : kShortCopies) {
    const std::string path = "\\U Disk\\C" + std::to_string(size) + ".BIN";
    t = bench.Time(WM_DEV_COPY, reinterpret_cast<WPARAM>(path.c_str()), 0, &value);
    const std::string name = "copy " + std::to_string(size) + " bytes";
    // "\C4000.BIN" on the wire: 10 bytes
    Report(name.c_str(), t, floor(3 + 10, 3 + static_cast<std::int64_t>(size)), value);
  }

  constexpr std::size_t kPasteSize = 512 * 1024;
  {
    std::ofstream out(temp, std::ios::binary);
    out << std::string(kPasteSize, 'p');
  }
  const std::string local = temp.string();
  const char* dir = "\\U Disk\\";
  t = bench.Time(WM_DEV_PASTE, reinterpret_cast<WPARAM>(local.c_str()),
                 reinterpret_cast<LPARAM>(dir), &value);
  const std::int64_t pathBytes = 1 + static_cast<std::int64_t>(temp.filename().string().size());
  Report("paste 512 KiB", t, floor(3 + 1 + pathBytes + kPasteSize, 4), value);

  {
    std::ofstream out(temp, std::ios::binary);
    out << std::string(0x100000 + 1, 'p');
  }
  t = bench.Time(WM_DEV_PASTE, reinterpret_cast<WPARAM>(local.c_str()),
                 reinterpret_cast<LPARAM>(dir), &value);
  Report("paste refused for size", t, 0, value);
}

}  // namespace

int main() {
  const std::filesystem::path temp = std::filesystem::temp_directory_path() / "PASTE.BIN";
  std::printf("| %-9s | %-34s | %14s | %14s | %-5s | %8s |\n", "transport",
              "operation (virtual time)", "measured s", "floor s", "", "value");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(11, '-').c_str(), std::string(36, '-').c_str(),
              std::string(16, '-').c_str(), std::string(16, '-').c_str(),
              std::string(7, '-').c_str(), std::string(10, '-').c_str());
  const struct {
    dotlink::ETransport transport;
    const char* name;
  } transports[] = {{dotlink::ETransport::Hidraw, "hidraw"}, {dotlink::ETransport::Usb, "usb"}};
  for (const auto& t : transports) {
    g_transport = t.name;
    RunAll(t.transport, temp);
  }
  std::filesystem::remove(temp);
  return g_failures == 0 ? 0 : 1;
}
