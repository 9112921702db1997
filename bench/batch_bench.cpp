// SPDX-License-Identifier: GPL-3.0-or-later
// A paste of five files in the window, in real time over the emulated
// bridge, from the command to the summary, beside the protocol's floor for
// those five requests (target: wall <= 1.02 x floor). Whatever the window
// spends between two requests of a batch (the next step, the checks of the
// next file, the progress row) shows up here as time above the floor.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bench/table_print.h"
#include "hiduart/hid_device.h"
#include "link/protocol_floor.h"
#include "sim/emulated_bridges.h"
#include "tests/ui/dialog_test_port.h"
#include "tests/ui/pump_events.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/message_boxes.h"

namespace {

using dotlink::TimeNs;

TimeNs NowNs() { return dotlink::CRealClock().Now(); }

// Answers at once and notes when the first message came: the summary.
class CTimingBoxes final : public IMessageBoxes {
 public:
  int Ask(QWidget*, const QString& text, const QString&, unsigned) override {
    if (at == 0) {
      at = NowNs();
      message = text.toStdString();
    }
    return IDOK;
  }
  TimeNs at = 0;
  std::string message;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  dotlink::sim::CEmulatedBridges bridges;
  bridges.AddBridge().UseMemoryStorage(dotlink::sim::StorageId::UDisk).AddFile("\\R.TXT", "r");
  dotlink::SetHidBackend(&bridges);
  CTimingBoxes boxes;
  CScopedMessageBoxes scopedBoxes(boxes);

  // Five files of 1 to 16 KiB, as letters and short books are.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("dotlink-batch-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::size_t sizes[] = {1024, 4096, 8192, 12288, 16384};
  QList<QUrl> urls;
  TimeNs floor = 0;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "BOOK" + std::to_string(i + 1) + ".TXT";
    std::ofstream(folder / name, std::ios::binary) << std::string(sizes[i], 'b');
    urls.append(QUrl::fromLocalFile(QString::fromStdString((folder / name).string())));
    const std::int64_t pathBytes = 1 + static_cast<std::int64_t>(name.size());  // \BOOK1.TXT
    floor += dotlink::ChainFloor(
        dotlink::WriteRequestBytes(pathBytes, static_cast<std::int64_t>(sizes[i])), 4);
  }
  int failures = 0;
  {
    CDotlinkDlg dialog;
    dialog.show();
    Port(dialog).OnInitDialog();
    const auto patience = std::chrono::seconds(60);
    if (!test_support::PumpUntil([&] { return !Port(dialog).IsBusy(); }, patience)) return 2;
    Port(dialog).OpenRow(0);  // U Disk
    if (!test_support::PumpUntil([&] { return !Port(dialog).IsBusy(); }, patience)) return 2;
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(mime);

    const TimeNs start = NowNs();
    Port(dialog).PasteFromClipboard();
    if (!test_support::PumpUntil([&] { return boxes.at != 0; }, patience)) return 2;
    const TimeNs wall = boxes.at - start;
    const double ratio = static_cast<double>(wall) / static_cast<double>(floor);
    const bool ok = ratio <= 1.02 && boxes.message == "5 files pasted.";
    bench::PrintHeader(
        {{"window measure (real time)", -40}, {"wall s", 9}, {"floor s", 9}, {"wall/floor", 10}});
    std::printf("| %-40s | %9.3f | %9.3f | %10.4f |\n", "paste of five files, 1 to 16 KiB",
                wall / 1e9, floor / 1e9, ratio);
    std::printf("target: wall/floor <= 1.02 (%s); summary: %s\n", ok ? "ok" : "MISS",
                boxes.message.c_str());
    if (!ok) failures = 1;
    test_support::PumpUntil([&] { return !Port(dialog).IsBusy(); }, patience);
  }
  dotlink::SetHidBackend(nullptr);
  std::filesystem::remove_all(folder);
  return failures;
}
