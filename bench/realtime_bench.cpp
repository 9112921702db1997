// SPDX-License-Identifier: GPL-3.0-or-later
// The device worker against the emulated display in real time, as a user's
// transfers run: connect, list the top level, copy 1 MiB - 4 bytes, paste
// 512 KiB.
// Each is put beside the protocol's floor (wall / floor <= 1.02) and the CPU
// the whole process spent on it (<= 2 % of one core). The emulated chip and
// display run inside this process, on the worker's thread (the bridge plays
// its line forward whenever it is called), so the process's CPU holds the
// emulator too; a second table splits it: the CPU spent inside the HID
// device's calls (the emulator's work, and the sleeping and waking that
// happen there), the HID calls the program made, and how often each thread
// woke.
//
// What one wake-up costs depends on the machine (its kernel, and for a
// virtual machine its hypervisor), so the program first measures a thread
// that does nothing but wake every millisecond.
//
//   dotlink-bench-realtime [--hold-reads-ms N]
// --hold-reads-ms runs the experiment described in measuring_backend.h.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/measuring_backend.h"
#include "bench/thread_times.h"
#include "link/protocol_floor.h"
#include "sim/emulated_bridges.h"
#include "worker/device_thread.h"
#include "worker/event.h"

namespace {

using dotlink::TimeNs;

constexpr double kWallTarget = 1.02;
constexpr double kCpuTarget = 2.0;  // % of one core

int g_failures = 0;
double g_clockReadNs = 0;  // one read of a thread's CPU clock
double g_wakeCostNs = 0;   // the CPU one wake-up costs on this machine

struct Operation {
  const char* name;
  TimeNs floor;
  std::int64_t wireBytes;  // requests and replies of the whole chain
};

struct Sample {
  TimeNs wall = 0;
  bench::ProcessTime process;
  bench::DeviceCounts device;
  std::vector<bench::ThreadTime> threads;
  std::int32_t value = 0;
};

TimeNs NowNs() { return dotlink::CRealClock().Now(); }

// The CPU a thread uses that only sleeps until each next millisecond, and
// what that comes to per wake-up: the price of one wake-up here.
void MeasureWakeCost() {
  constexpr int kWakes = 2000;
  double cpuNs = 0;
  std::thread sleeper([&] {
    const std::int64_t cpu = bench::ThisThreadCpuNs();
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < kWakes; ++i) {
      next += std::chrono::milliseconds(1);
      std::this_thread::sleep_until(next);
    }
    cpuNs = static_cast<double>(bench::ThisThreadCpuNs() - cpu);
  });
  sleeper.join();
  // The split below reads the thread's CPU clock twice per device call.
  constexpr int kReads = 100000;
  const std::int64_t start = NowNs();
  for (int i = 0; i < kReads; ++i) bench::ThisThreadCpuNs();  // a system call: never left out
  const double readNs = static_cast<double>(NowNs() - start) / kReads;
  g_clockReadNs = readNs;
  g_wakeCostNs = cpuNs / kWakes;
  std::printf(
      "this machine: a thread woken every 1 ms uses %.2f %% of a core (%.1f us a wake-up);\n"
      "reading a thread's CPU clock takes %.2f us\n\n",
      cpuNs / (kWakes * 1e6) * 100.0, cpuNs / kWakes / 1000.0, readNs / 1000.0);
}

class CBench {
 public:
  explicit CBench(int holdReadsMs) : m_backend(m_bridges, holdReadsMs), m_hWnd(&m_window) {
    dotlink::SetHidBackend(&m_backend);
    g_pMainWnd = &m_hWnd;
  }
  ~CBench() {
    m_worker.reset();
    g_pMainWnd = nullptr;
    dotlink::SetHidBackend(nullptr);
  }

  dotlink::sim::CEmulatedBridge& Display() { return m_display; }

  bool Prepare() {
    m_worker = std::make_unique<CDeviceThread>();
    return m_worker->Prepare();
  }

  // Runs one request and measures it.
  Sample Run(UINT message, WPARAM wParam, LPARAM lParam) {
    Sample s;
    const bench::ProcessTime process = bench::SnapshotProcess();
    const bench::DeviceCounts device = m_backend.Counts();
    const std::vector<bench::ThreadTime> threads = bench::SnapshotThreads();
    const TimeNs start = NowNs();
    PostThreadMessageA(m_worker->GetThreadId(), message, wParam, lParam);
    MSG result{};
    m_window.Wait(result, INFINITE);
    s.wall = NowNs() - start;
    const bench::ProcessTime processAfter = bench::SnapshotProcess();
    s.process = {processAfter.cpuNs - process.cpuNs, processAfter.wakeups - process.wakeups};
    s.device = m_backend.Counts() - device;
    s.threads = bench::ThreadDelta(threads, bench::SnapshotThreads());
    s.value = static_cast<std::int32_t>(result.lParam);
    return s;
  }

 private:
  dotlink::sim::CEmulatedBridges m_bridges;
  dotlink::sim::CEmulatedBridge& m_display = m_bridges.AddBridge();
  bench::CMeasuringBackend m_backend;
  CQueueWindow m_window;
  HWND m_hWnd;
  std::unique_ptr<CDeviceThread> m_worker;
};

void PrintRule(const std::vector<int>& widths) {
  std::printf("|");
  for (int w : widths)
    std::printf("%s|", std::string(static_cast<std::size_t>(w) + 2, '-').c_str());
  std::printf("\n");
}

void ReportMain(const Operation& op, const Sample& s, bool valueOk) {
  const double ratio = static_cast<double>(s.wall) / static_cast<double>(op.floor);
  const double cpu = 100.0 * static_cast<double>(s.process.cpuNs) / static_cast<double>(s.wall);
  const double wire = static_cast<double>(op.wireBytes) * 1e9 / static_cast<double>(s.wall);
  const bool ok = valueOk && ratio <= kWallTarget && cpu <= kCpuTarget;
  if (!ok) ++g_failures;
  std::printf("| %-22s | %9.3f | %9.3f | %10.4f | %7.2f %% | %8.0f | %-4s |\n", op.name,
              s.wall / 1e9, op.floor / 1e9, ratio, cpu, wire, ok ? "ok" : "MISS");
}

void ReportSplit(const Operation& op, const Sample& s) {
  const double wall = static_cast<double>(s.wall);
  const double inside = 100.0 * static_cast<double>(s.device.insideCpuNs) / wall;
  const double outside = 100.0 * static_cast<double>(s.process.cpuNs - s.device.insideCpuNs) / wall;
  const double wakes = 100.0 * static_cast<double>(s.process.wakeups) * g_wakeCostNs / wall;
  const double calls = static_cast<double>(s.device.writes + s.device.readsWithReport +
                                           s.device.readsEmpty + s.device.features);
  const double probe = 100.0 * calls * 2 * g_clockReadNs / wall;
  const double seconds = wall / 1e9;
  std::printf(
      "| %-22s | %6.2f %% | %6.2f %% | %6.2f %% | %6.2f %% | %9.0f | %8.0f | %8.0f | %8.0f |\n",
      op.name, inside, outside, wakes, probe, s.device.readsWithReport / seconds,
      s.device.readsEmpty / seconds, s.device.writes / seconds, s.process.wakeups / seconds);
}

void ReportThreads(const Operation& op, const Sample& s) {
  const double wall = static_cast<double>(s.wall);
  for (const bench::ThreadTime& t : s.threads) {
    if (t.cpuNs == 0 && t.wakeups == 0) continue;
    std::printf("| %-22s | %-16s | %6.2f %% | %8.0f | %9.0f |\n", op.name, t.name.c_str(),
                100.0 * static_cast<double>(t.cpuNs) / wall, t.wakeups / (wall / 1e9),
                t.preempted / (wall / 1e9));
  }
}

}  // namespace

int main(int argc, char** argv) {
  int holdReadsMs = 0;
  if (argc == 3 && std::strcmp(argv[1], "--hold-reads-ms") == 0) holdReadsMs = std::atoi(argv[2]);
  MeasureWakeCost();
  if (holdReadsMs > 0) {
    std::printf("EXPERIMENT: every HID read that finds nothing first waits %d ms\n\n", holdReadsMs);
  }
  char folderTemplate[] = "/tmp/dotlink-bench-rt-XXXXXX";
  if (::mkdtemp(folderTemplate) == nullptr) return 2;
  const std::filesystem::path folder = folderTemplate;
  const std::filesystem::path pasteFile = folder / "PASTE.BIN";
  constexpr std::size_t kCopySize = 0x100000 - 4;
  constexpr std::size_t kPasteSize = 512 * 1024;
  {
    std::ofstream out(pasteFile, std::ios::binary);
    out << std::string(kPasteSize, 'p');
  }

  CBench bench(holdReadsMs);
  auto& udisk = bench.Display().UseMemoryStorage(dotlink::sim::StorageId::UDisk);
  bench.Display().UseMemoryStorage(dotlink::sim::StorageId::SdCard).AddFile("\\A.TXT", "a");
  udisk.AddFile("\\COPY.BIN", std::vector<std::uint8_t>(kCopySize, 0x5A));
  if (!bench.Prepare()) return 2;

  using dotlink::ChainFloor;
  using dotlink::ExchangeFloor;
  // Every chain: the request and its acknowledgement, a ready poll and its
  // acknowledgement, the result request and the result.
  const auto chainWire = [](std::int64_t request, std::int64_t result) {
    return request + 4 * dotlink::kCodeBytes + result;
  };
  const std::int64_t copyPath = 9;       // "\COPY.BIN"
  const std::int64_t pastePath = 1 + 9;  // "\PASTE.BIN"
  const Operation open{"open (connect probe)", ExchangeFloor(3, 3), 2 * dotlink::kCodeBytes};
  const Operation list{"list top level", ChainFloor(3, 4), chainWire(3, 4)};
  const Operation copy{"copy 1 MiB - 4 bytes", ChainFloor(3 + copyPath, 3 + kCopySize),
                       chainWire(3 + copyPath, 3 + kCopySize)};
  const Operation paste{"paste 512 KiB",
                        ChainFloor(dotlink::WriteRequestBytes(pastePath, kPasteSize), 4),
                        chainWire(dotlink::WriteRequestBytes(pastePath, kPasteSize), 4)};

  const std::string local = pasteFile.string();
  const char* top = "\\";
  const char* copyPathText = "\\U Disk\\COPY.BIN";
  const char* dir = "\\U Disk\\";
  std::vector<std::pair<const Operation*, Sample>> samples;
  samples.emplace_back(&open, bench.Run(WM_DEV_OPEN, 0, 0));
  samples.emplace_back(&list, bench.Run(WM_DEV_LIST, reinterpret_cast<WPARAM>(top), 0));
  samples.emplace_back(&copy, bench.Run(WM_DEV_COPY, reinterpret_cast<WPARAM>(copyPathText), 0));
  samples.emplace_back(&paste, bench.Run(WM_DEV_PASTE, reinterpret_cast<WPARAM>(local.c_str()),
                                         reinterpret_cast<LPARAM>(dir)));
  std::filesystem::remove_all(folder);

  const std::int32_t expected[] = {0, 3, static_cast<std::int32_t>(3 + kCopySize), 5};
  std::printf("| %-22s | %9s | %9s | %10s | %9s | %8s | %-4s |\n", "operation (real time)",
              "wall s", "floor s", "wall/floor", "CPU/wall", "wire B/s", "");
  PrintRule({22, 9, 9, 10, 9, 8, 4});
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ReportMain(*samples[i].first, samples[i].second, samples[i].second.value == expected[i]);
  }
  std::printf(
      "targets: wall/floor <= %.2f, CPU/wall <= %.0f %% of one core; the line carries "
      "at most %lld B/s\n\n",
      kWallTarget, kCpuTarget, static_cast<long long>(dotlink::kLineBytesPerSecond));

  std::printf("| %-22s | %8s | %8s | %8s | %8s | %9s | %8s | %8s | %8s |\n", "where the CPU went",
              "device", "rest", "wake-ups", "probe", "reports/s", "empty/s", "writes/s", "wakes/s");
  PrintRule({22, 8, 8, 8, 8, 9, 8, 8, 8});
  for (const auto& [op, s] : samples) ReportSplit(*op, s);
  std::printf(
      "device: CPU inside the HID device's calls: the emulator's work, and the sleeping and\n"
      "  waking that a real device's reads and writes do there too; rest: the rest of the "
      "process;\n"
      "wake-ups: wakes/s times the cost of a wake-up measured above (a part of the two before);\n"
      "probe: this benchmark's own clock reads (a part of device);\n"
      "reports/s, empty/s: HID reads that brought a report / found none; writes/s: reports "
      "written;\nwakes/s: voluntary context switches of the process\n\n");

  std::printf("| %-22s | %-16s | %8s | %8s | %9s |\n", "thread", "name", "CPU/wall", "wakes/s",
              "preempt/s");
  PrintRule({22, 16, 8, 8, 9});
  for (const auto& [op, s] : samples) ReportThreads(*op, s);
  return g_failures == 0 ? 0 : 1;
}
