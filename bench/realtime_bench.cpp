// SPDX-License-Identifier: GPL-3.0-or-later
// The device worker against the emulated display in real time, as a user's
// transfers run, over each transport: connect, list the top level and copy
// 1 MiB - 4 bytes through hidraw and through the USB transport, and paste
// 512 KiB through hidraw.
// Each is put beside its floor (link/protocol_floor.h, the transport's) and
// the CPU the whole process spent on it, less what this benchmark's own
// clock reads cost (shown apart). Targets: wall / floor <= 1.02 and CPU <= 2 %
// of one core, except the 1 MiB copy: through hidraw CPU <= 1.5 %, through
// the USB transport CPU <= 1.0 % and wall / floor <= 1.001. The emulated chip
// and display run inside this process, on the worker's thread (the bridge
// plays its line forward whenever it is called), so the process's CPU holds
// the emulator too; a second table splits it: the CPU spent inside the HID
// device's calls (the emulator's work, and the sleeping and waking that
// happen there), the HID calls the program made, and how often each thread
// woke.
//
// A third table tells how near each operation came to being held up: the
// tries the worker found held up and made again (none is the target: an
// ordinary busy machine must not make a transfer slow), the input reports
// the system's queue dropped, the most reports the program took in one go
// and the longest silence of the line inside a request's content.
//
// What one wake-up costs depends on the machine (its kernel, and for a
// virtual machine its hypervisor), so the program first measures a thread
// that does nothing but wake every millisecond. It ends with one line per
// transport for the 1 MiB copy (bench/run.sh repeats them).
//
//   dotlink-bench-realtime [--under-load]
// --under-load: another job keeps every core busy meanwhile (bench/run.sh
// starts a build beside it). The CPU is shown but not held to its target,
// which is for a quiet machine; everything else is.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_rig.h"
#include "bench/measuring_backend.h"
#include "bench/scratch_folder.h"
#include "bench/table_print.h"
#include "bench/thread_times.h"
#include "bench/transfer_files.h"
#include "hiduart/usb_hid_device.h"
#include "link/protocol_floor.h"

namespace {

using dotlink::TimeNs;

constexpr double kWallTarget = 1.02;
constexpr double kCpuTarget = 2.0;  // % of one core

// What each transport is held to for the 1 MiB copy, and whether the paste
// runs over it too (25 s more; through hidraw, as before the USB transport).
struct Transport {
  dotlink::ETransport transport;
  const char* name;
  double copyWallTarget;
  double copyCpuTarget;  // % of one core: a long reply, read in batches of reports
  bool paste;
};
constexpr Transport kTransports[] = {
    {dotlink::ETransport::Hidraw, "hidraw", kWallTarget, 1.5, true},
    // Held tighter: the transport the program takes wherever it can.
    {dotlink::ETransport::Usb, "usb", 1.001, 1.0, false},
};

bool g_underLoad = false;

int g_failures = 0;
double g_clockReadNs = 0;  // one read of a thread's CPU clock
double g_wakeCostNs = 0;   // the CPU one wake-up costs on this machine

struct Operation {
  const char* name;
  TimeNs floor;
  std::int64_t wireBytes;  // requests and replies of the whole chain
  double wallTarget;
  double cpuTarget;  // % of one core
  std::int32_t expected;
  bool headline;  // the 1 MiB copy: summed up per transport at the end
};

struct Sample {
  const Transport* transport = nullptr;
  Operation op{};
  bench::RequestRun request;  // its duration is the wall time
  bench::ProcessTime process;
  bench::DeviceCounts device;
  std::vector<bench::ThreadTime> threads;
};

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
  // Counted in the thread's own CPU time, so that a busy machine taking the
  // core away meanwhile does not make a read look dearer.
  const std::int64_t start = bench::ThisThreadCpuNs();
  for (int i = 1; i < kReads; ++i) bench::ThisThreadCpuNs();  // a system call: never left out
  const double readNs = static_cast<double>(bench::ThisThreadCpuNs() - start) / kReads;
  g_clockReadNs = readNs;
  g_wakeCostNs = cpuNs / kWakes;
  std::printf(
      "this machine: a thread woken every 1 ms uses %.2f %% of a core (%.1f us a wake-up);\n"
      "reading a thread's CPU clock takes %.2f us\n\n",
      cpuNs / (kWakes * 1e6) * 100.0, cpuNs / kWakes / 1000.0, readNs / 1000.0);
}

// Runs one request and measures it.
Sample Measure(bench::CBenchRig& rig, UINT message, WPARAM wParam, LPARAM lParam) {
  Sample s;
  const bench::ProcessTime process = bench::SnapshotProcess();
  const bench::DeviceCounts device = rig.Measuring().Counts();
  const std::vector<bench::ThreadTime> threads = bench::SnapshotThreads();
  s.request = rig.Request(message, wParam, lParam);
  const bench::ProcessTime processAfter = bench::SnapshotProcess();
  s.process = {processAfter.cpuNs - process.cpuNs, processAfter.wakeups - process.wakeups};
  s.device = rig.Measuring().Counts() - device;
  s.threads = bench::ThreadDelta(threads, bench::SnapshotThreads());
  return s;
}

// The CPU this benchmark's own clock reads took: two per device call.
double ProbeNs(const Sample& s) {
  const double calls = static_cast<double>(s.device.writes + s.device.readsWithReport +
                                           s.device.readsEmpty + s.device.features);
  return calls * 2 * g_clockReadNs;
}

// The CPU the process spent over the wall time, less this benchmark's own
// clock reads, in % of one core.
double CpuShare(const Sample& s) {
  return 100.0 * (static_cast<double>(s.process.cpuNs) - ProbeNs(s)) /
         static_cast<double>(s.request.duration);
}
double WallRatio(const Sample& s) {
  return static_cast<double>(s.request.duration) / static_cast<double>(s.op.floor);
}
bool MetTargets(const Sample& s) {
  const bool cpuOk = g_underLoad || CpuShare(s) <= s.op.cpuTarget;
  return s.request.value == s.op.expected && WallRatio(s) <= s.op.wallTarget && cpuOk &&
         s.request.heldUpTries == 0;
}

void ReportMain(const Sample& s) {
  const bool ok = MetTargets(s);
  if (!ok) ++g_failures;
  const double wire =
      static_cast<double>(s.op.wireBytes) * 1e9 / static_cast<double>(s.request.duration);
  char target[16];
  std::snprintf(target, sizeof target, g_underLoad ? "(%.1f %%)" : "%.1f %%", s.op.cpuTarget);
  std::printf("| %-9s | %-22s | %9.3f | %9.3f | %10.4f | %8.3f | %7.2f %% | %9s | %8.0f | %-4s |\n",
              s.transport->name, s.op.name, s.request.duration / 1e9, s.op.floor / 1e9,
              WallRatio(s), s.op.wallTarget, CpuShare(s), target, wire, ok ? "ok" : "MISS");
}

void ReportHoldUps(const Sample& s) {
  std::int64_t workerWaitNs = 0;
  for (const bench::ThreadTime& t : s.threads) {
    if (t.name == "CDeviceThread") workerWaitNs += t.waitNs;
  }
  std::printf("| %-9s | %-22s | %8u | %8llu | %13lld | %14.1f | %14.0f |\n", s.transport->name,
              s.op.name, s.request.heldUpTries,
              static_cast<unsigned long long>(s.request.droppedReports),
              static_cast<long long>(s.request.margins.mostReportsInARow),
              s.request.margins.longestSilenceNs / 1e6, workerWaitNs / 1e6);
}

void ReportSplit(const Sample& s) {
  const double wall = static_cast<double>(s.request.duration);
  const double inside = 100.0 * static_cast<double>(s.device.insideCpuNs) / wall;
  const double outside = 100.0 * static_cast<double>(s.process.cpuNs - s.device.insideCpuNs) / wall;
  const double wakes = 100.0 * static_cast<double>(s.process.wakeups) * g_wakeCostNs / wall;
  const double probe = 100.0 * ProbeNs(s) / wall;
  const double seconds = wall / 1e9;
  std::printf(
      "| %-9s | %-22s | %6.2f %% | %6.2f %% | %6.2f %% | %6.2f %% | %9.0f | %8.0f | %8.0f | %8.0f "
      "|\n",
      s.transport->name, s.op.name, inside, outside, wakes, probe,
      s.device.readsWithReport / seconds, s.device.readsEmpty / seconds, s.device.writes / seconds,
      s.process.wakeups / seconds);
}

void ReportThreads(const Sample& s) {
  const double wall = static_cast<double>(s.request.duration);
  for (const bench::ThreadTime& t : s.threads) {
    if (t.cpuNs == 0 && t.wakeups == 0) continue;
    std::printf("| %-9s | %-22s | %-16s | %6.2f %% | %8.0f | %9.0f | %7.2f %% |\n",
                s.transport->name, s.op.name, t.name.c_str(),
                100.0 * static_cast<double>(t.cpuNs) / wall, t.wakeups / (wall / 1e9),
                t.preempted / (wall / 1e9), 100.0 * static_cast<double>(t.waitNs) / wall);
  }
}

// Every operation over one transport; the paste only where `transport`
// says so.
void RunTransport(const Transport& transport, const std::string& localPaste,
                  std::vector<Sample>* samples) {
  bench::CBenchRig rig(transport.transport, nullptr, bench::EHidBackend::Measuring);
  bench::AddTransferFiles(rig.Display());
  if (!rig.Start()) std::exit(2);

  const dotlink::ETransport t = transport.transport;
  // Every chain: the request and its acknowledgement, a ready poll and its
  // acknowledgement, the result request and the result.
  const auto chainWire = [](std::int64_t request, std::int64_t result) {
    return request + 4 * dotlink::kCodeBytes + result;
  };
  const std::int64_t copyPath = sizeof bench::kCopyWirePath - 1;    // "\COPY.BIN"
  const std::int64_t pastePath = 1 + sizeof bench::kPasteName - 1;  // "\PASTE.BIN"
  const std::int64_t copyReply = 3 + static_cast<std::int64_t>(bench::kCopySize);
  const std::int64_t pasteRequest =
      dotlink::WriteRequestBytes(pastePath, static_cast<std::int64_t>(bench::kPasteSize));
  const Operation open{"open (connect probe)",
                       dotlink::ExchangeFloor(3, 3, t),
                       2 * dotlink::kCodeBytes,
                       kWallTarget,
                       kCpuTarget,
                       0,
                       false};
  const Operation list{"list top level",
                       dotlink::ChainFloor(3, 4, t),
                       chainWire(3, 4),
                       kWallTarget,
                       kCpuTarget,
                       3,
                       false};
  const Operation copy{"copy 1 MiB - 4 bytes",
                       dotlink::ChainFloor(3 + copyPath, copyReply, t),
                       chainWire(3 + copyPath, copyReply),
                       transport.copyWallTarget,
                       transport.copyCpuTarget,
                       static_cast<std::int32_t>(copyReply),
                       true};
  const Operation paste{"paste 512 KiB",
                        dotlink::ChainFloor(pasteRequest, 4, t),
                        chainWire(pasteRequest, 4),
                        kWallTarget,
                        kCpuTarget,
                        5,
                        false};

  const char* top = "\\";
  const auto run = [&](const Operation& op, UINT message, WPARAM wParam, LPARAM lParam) {
    Sample s = Measure(rig, message, wParam, lParam);
    s.transport = &transport;
    s.op = op;
    samples->push_back(std::move(s));
  };
  run(open, WM_DEV_OPEN, 0, 0);
  run(list, WM_DEV_LIST, reinterpret_cast<WPARAM>(top), 0);
  run(copy, WM_DEV_COPY, reinterpret_cast<WPARAM>(bench::kCopyPath), 0);
  if (transport.paste) {
    run(paste, WM_DEV_PASTE, reinterpret_cast<WPARAM>(localPaste.c_str()),
        reinterpret_cast<LPARAM>(bench::kPasteFolder));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--under-load") == 0) {
    g_underLoad = true;
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: dotlink-bench-realtime [--under-load]\n");
    return 2;
  }
  MeasureWakeCost();
  if (g_underLoad) {
    std::printf(
        "UNDER LOAD: another job keeps the cores busy; the CPU is shown, not held to its "
        "target\n\n");
  }
  std::vector<Sample> samples;
  {
    const bench::CScratchFolder folder("dotlink-bench-rt-");
    const std::string pasteFile =
        folder.WriteFile(bench::kPasteName, std::string(bench::kPasteSize, 'p'));
    if (pasteFile.empty()) return 2;
    for (const Transport& transport : kTransports) RunTransport(transport, pasteFile, &samples);
  }

  bench::PrintHeader({{"transport", -9},
                      {"operation (real time)", -22},
                      {"wall s", 9},
                      {"floor s", 9},
                      {"wall/floor", 10},
                      {"wall tgt", 8},
                      {"CPU/wall", 9},
                      {"CPU tgt", 9},
                      {"wire B/s", 8},
                      {"", -4}});
  for (const Sample& s : samples) ReportMain(s);
  std::printf(
      "floor: link/protocol_floor.h over the transport; CPU/wall: the process's CPU over the wall "
      "time,\n  less this benchmark's own clock reads (probe, below)\n"
      "targets: wall/floor <= wall tgt, CPU/wall <= CPU tgt %% of one core%s, no try held up (the "
      "table below);\nthe line carries at most %lld B/s\n\n",
      g_underLoad ? " (not held to it under load)" : "",
      static_cast<long long>(dotlink::kLineBytesPerSecond));

  bench::PrintHeader({{"transport", -9},
                      {"how near a hold-up", -22},
                      {"held up", 8},
                      {"dropped", 8},
                      {"reports in go", 13},
                      {"line silent ms", 14},
                      {"worker wait ms", 14}});
  for (const Sample& s : samples) ReportHoldUps(s);
  std::printf(
      "held up: tries the worker found held up and made again (target 0); dropped: input "
      "reports the\n  system dropped (hidraw: its queue of %zu was full; usb: all %zu IN "
      "transfers had been filled);\n  reports in go: the most taken without the queue seen "
      "empty between (from one short of the\n  queue's size the worker takes the reply as "
      "possibly cut); line silent: the longest silence of\n  the line inside a request's content "
      "(the display ends a request after %u ms, the worker stops\n  at %u); worker wait: the "
      "worker's time ready to run but waiting for a core\n\n",
      dotlink::kSystemInputQueueReports, dotlink::kUsbInTransfers, dotlink::kRequestIdleGapMs,
      dotlink::kRequestGapLimitMs);

  bench::PrintHeader({{"transport", -9},
                      {"where the CPU went", -22},
                      {"device", 8},
                      {"rest", 8},
                      {"wake-ups", 8},
                      {"probe", 8},
                      {"reports/s", 9},
                      {"empty/s", 8},
                      {"writes/s", 8},
                      {"wakes/s", 8}});
  for (const Sample& s : samples) ReportSplit(s);
  std::printf(
      "device: CPU inside the HID device's calls: the emulator's work, and the sleeping and\n"
      "  waking that a real device's reads and writes do there too; rest: the rest of the "
      "process\n  (the program's own code, and its sleeping and waking between reads);\n"
      "wake-ups: wakes/s times the cost of a wake-up measured above (a part of the two before);\n"
      "probe: this benchmark's own clock reads (a part of device; left out of the first "
      "table);\n"
      "reports/s, empty/s: HID reads that brought a report / found none; writes/s: reports "
      "written;\nwakes/s: voluntary context switches of the process\n\n");

  bench::PrintHeader({{"transport", -9},
                      {"thread", -22},
                      {"name", -16},
                      {"CPU/wall", 8},
                      {"wakes/s", 8},
                      {"preempt/s", 9},
                      {"wait/wall", 9}});
  for (const Sample& s : samples) ReportThreads(s);
  std::printf("wait/wall: time ready to run but waiting for a core, over the wall time\n\n");

  // The figures the targets are about, one line per transport.
  for (const Sample& s : samples) {
    if (!s.op.headline) continue;
    std::printf(
        "1 MiB copy over %s: CPU %.2f %% of a core (target %s%.1f %%), wall / floor %.4f (target "
        "<= %.3f): %s\n",
        s.transport->name, CpuShare(s),
        g_underLoad ? "not held under load, " : "<= ", s.op.cpuTarget, WallRatio(s),
        s.op.wallTarget, MetTargets(s) ? "ok" : "MISS");
  }
  return g_failures == 0 ? 0 : 1;
}
