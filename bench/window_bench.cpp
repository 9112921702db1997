// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own costs: decoding and showing a 10,000-row listing, the
// resident memory with the window open at the top level, and Backspace to a
// directory shown before (from the key to row 0 focused and painted).
// Offscreen Qt, the emulated display in virtual time (the protocol's pauses
// are not measured here; the protocol-floor benchmark covers them).
#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bench/table_print.h"
#include "hiduart/hid_device.h"
#include "sim/emulated_bridges.h"
#include "tests/ui/dialog_test_port.h"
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

// A storage whose top holds BOOKS (one file) and `files` files.
void FillStorage(dotlink::sim::CMemoryStorage& storage, int files) {
  storage.AddFile("\\BOOKS\\STORY.BRL", "story");
  for (int i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "\\F%07d.TXT", i);
    storage.AddFile(name, "x");
  }
}

int FindRow(const CDotlinkDlg& dialog, const std::string& name) {
  for (int row = 0; row < Port(dialog).List()->topLevelItemCount(); ++row) {
    if (Port(dialog).RowName(row) == name) return row;
  }
  return -1;
}

// Opens the directory row `name` and waits until its rows are shown.
bool Open(CDotlinkDlg& dialog, const std::string& name) {
  const int row = FindRow(dialog, name);
  if (row < 0) return false;
  Port(dialog).OpenRow(row);
  return PumpUntil([&] { return !Port(dialog).IsBusy(); });
}

struct BackspaceTimes {
  double median = 1e9;
  double worst = 1e9;
  bool ok = false;
};

// Backspace from the directory row `child` of the directory shown, back to
// that directory, `runs` times: from the key going down until row 0 is
// current and focused and one event-loop pass has laid out, painted and
// announced it. The directory shown must have `rows` rows.
BackspaceTimes TimeBackspace(CDotlinkDlg& dialog, const std::string& child, std::size_t rows,
                             int runs) {
  BackspaceTimes times;
  QTreeWidget* list = Port(dialog).List();
  std::vector<double> ms;
  bool ok = true;
  for (int run = 0; run < runs; ++run) {
    if (!Open(dialog, child)) return times;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
    const auto start = std::chrono::steady_clock::now();
    QApplication::sendEvent(list, &press);
    QApplication::sendEvent(list, &release);
    ok = ok && !Port(dialog).IsBusy() && dialog.focusWidget() == list &&
         list->currentItem() == list->topLevelItem(0) &&
         static_cast<std::size_t>(list->topLevelItemCount()) == rows;
    QApplication::processEvents();  // lay out, paint, the screen reader's turn
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  times.median = ms[ms.size() / 2];
  times.worst = ms.back();
  times.ok = ok;
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  dotlink::CVirtualClock clock;
  dotlink::CScopedClock scopedClock(clock);
  dotlink::sim::CEmulatedBridges bridges;
  dotlink::sim::CEmulatedBridge& display = bridges.AddBridge();
  FillStorage(display.UseMemoryStorage(dotlink::sim::StorageId::UDisk), 499);
  dotlink::SetHidBackend(&bridges);
  int failures = 0;
  {
    CDotlinkDlg dialog;
    dialog.show();
    Port(dialog).OnInitDialog();
    auto* list = dialog.findChild<QTreeWidget*>("1006");
    if (!PumpUntil([&] { return list->topLevelItemCount() == 2 && !Port(dialog).IsBusy(); })) {
      std::printf("the top level never came\n");
      return 2;
    }
    const long rss = ResidentKiB();

    // A listing of 10,000 rows, as the display sends it: the directory SUB
    // (which the display does not have) and 9,999 files.
    std::vector<std::uint8_t> reply = {0xFF, 0xFF, 0xBC, 0x10, 3, 'S', 'U', 'B'};
    for (int i = 0; i < 9999; ++i) {
      char name[12];
      std::snprintf(name, sizeof name, "F%07dTXT", i);
      reply.push_back(0x20);
      reply.push_back(11);
      reply.insert(reply.end(), name, name + 11);
    }
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
      const auto start = std::chrono::steady_clock::now();
      Port(dialog).ListResultFor("\\U Disk\\BIG\\", reinterpret_cast<WPARAM>(reply.data()),
                                 static_cast<LPARAM>(reply.size()));
      QApplication::processEvents();  // lay out and paint
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      best = std::min(best, ms);
    }
    const bool rowsOk = list->topLevelItemCount() == 10000;

    // Backspace to a directory shown before: the 10,000 rows above, and
    // the U Disk's 500 (a large book folder); a fresh listing of either
    // takes the protocol's 2.25 s and more.
    constexpr int kRuns = 21;
    const BackspaceTimes back10k = TimeBackspace(dialog, "SUB", 10000, kRuns);
    Port(dialog).GoBack();
    PumpUntil([&] { return !Port(dialog).IsBusy(); });
    const BackspaceTimes back500 = TimeBackspace(dialog, "BOOKS", 500, kRuns);
    bench::PrintHeader({{"window measure", -46}, {"result", 10}, {"target", 10}});
    std::printf("| %-46s | %7.1f ms | %7s ms |\n", "decode and show 10,000 rows (best of 5)", best,
                "30");
    std::printf("| %-46s | %7.1f MB | %7s MB |\n", "resident memory, window open at top level",
                rss / 1024.0, "60");
    const struct {
      const char* name;
      const BackspaceTimes& times;
    } backs[] = {{"500", back500}, {"10,000", back10k}};
    for (const auto& back : backs) {
      const std::string median =
          std::string("Backspace to ") + back.name + " rows shown before (median)";
      const std::string worst = std::string("Backspace to ") + back.name + " rows (worst of 21)";
      std::printf("| %-46s | %7.1f ms | %7s ms |\n", median.c_str(), back.times.median, "50");
      std::printf("| %-46s | %7.1f ms | %10s |\n", worst.c_str(), back.times.worst, "");
      if (!back.times.ok) std::printf("Backspace to %s rows: not shown at once\n", back.name);
    }
    if (!rowsOk || best > 30.0 || rss / 1024.0 > 60.0) failures = 1;
    if (!back500.ok || !back10k.ok || back500.median > 50.0 || back10k.median > 50.0) failures = 1;
  }
  dotlink::SetHidBackend(nullptr);
  return failures;
}
