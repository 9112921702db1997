// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own costs: decoding and showing a 10,000-row listing, and the
// resident memory with the window open at the top level. Offscreen Qt, the
// emulated display in virtual time (the protocol's pauses are not measured
// here; the protocol-floor benchmark covers them).
#include <QApplication>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "hiduart/hid_device.h"
#include "sim/emulated_bridges.h"
#include "tests/ui/pump_events.h"
#include "ui/dialog/dotlink_dlg.h"

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

// Pumps events until `done` holds (real time bound: 30 s).
template <class F>
bool PumpUntil(F done) {
  return test_support::PumpUntil(done, std::chrono::seconds(30));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  dotlink::CVirtualClock clock;
  dotlink::CScopedClock scopedClock(clock);
  dotlink::sim::CEmulatedBridges bridges;
  bridges.AddBridge();
  dotlink::SetHidBackend(&bridges);
  int failures = 0;
  {
    CDotlinkDlg dialog;
    dialog.show();
    dialog.OnInitDialog();
    auto* list = dialog.findChild<QTreeWidget*>("1006");
    if (!PumpUntil([&] { return list->topLevelItemCount() == 2 && !dialog.IsBusy(); })) {
      std::printf("the top level never came\n");
      return 2;
    }
    const long rss = ResidentKiB();

    // A listing of 10,000 files, as the display sends it.
    std::vector<std::uint8_t> reply = {0xFF, 0xFF, 0xBC};
    for (int i = 0; i < 10000; ++i) {
      char name[12];
      std::snprintf(name, sizeof name, "F%07dTXT", i);
      reply.push_back(0x20);
      reply.push_back(11);
      reply.insert(reply.end(), name, name + 11);
    }
    dialog.m_strCurDir = "\\U Disk\\BIG\\";
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
      const auto start = std::chrono::steady_clock::now();
      dialog.OnListResult(reinterpret_cast<WPARAM>(reply.data()),
                          static_cast<LPARAM>(reply.size()));
      QApplication::processEvents();  // lay out and paint
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      best = std::min(best, ms);
    }
    const bool rowsOk = list->topLevelItemCount() == 10000;
    std::printf("| %-46s | %10s | %10s |\n", "window measure", "result", "target");
    std::printf("|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str());
    std::printf("| %-46s | %7.1f ms | %7s ms |\n", "decode and show 10,000 rows (best of 5)", best,
                "30");
    std::printf("| %-46s | %7.1f MB | %7s MB |\n", "resident memory, window open at top level",
                rss / 1024.0, "60");
    if (!rowsOk || best > 30.0 || rss / 1024.0 > 60.0) failures = 1;
  }
  dotlink::SetHidBackend(nullptr);
  return failures;
}
