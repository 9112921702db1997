// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window's thread can be kept from its events while a 1 MiB
// file is copied: the dialog (offscreen Qt) runs Copy To PC of a file of
// 1 MiB - 4 bytes from the emulated display in real time (about 48 s of
// line, then the save and the listing that follows), while a 1 ms timer
// notes every tick that comes late. The longest gap between two ticks, less
// the period, is the longest stall; the user's keys and the screen reader
// wait that long. Every event the application delivers is timed too, so a
// stall can be put down to the event that caused it, and the scheduler's
// account of the thread tells, for the longest gap, how long it ran, how
// long it waited for a core (other processes' load) and how long it slept
// past its tick. The same timer first runs 20 s with the window idle: what
// the machine alone does to a thread that wakes every millisecond.
//
// The file dialog and the message boxes answer at once (their seams); the
// saved file goes to a private temporary folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/table_print.h"
#include "bench/transfer_files.h"
#include "hiduart/hid_device.h"
#include "sim/emulated_bridges.h"
#include "tests/ui/dialog_test_port.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/file_dialogs.h"
#include "ui/dialog/message_boxes.h"
#include "ui/dialog/window_message_event.h"

namespace {

constexpr double kStallTargetMs = 16.0;
constexpr int kTickMs = 1;
constexpr int kIdleSeconds = 20;

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Times every event delivery and keeps the longest ones.
class CTimingApplication final : public QApplication {
 public:
  struct Delivery {
    double ms = 0;
    double atMs = 0;  // when it began
    QEvent::Type type = QEvent::None;
    UINT message = 0;  // for the worker's results
    std::string receiver;
  };
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* e) override {
    if (!m_bTiming) return QApplication::notify(receiver, e);
    const QEvent::Type type = e->type();
    const UINT message = type == CWindowMessageEvent::Type()
                             ? static_cast<CWindowMessageEvent*>(e)->Message().message
                             : 0;
    const double start = NowMs();
    const bool handled = QApplication::notify(receiver, e);
    const double ms = NowMs() - start;
    if (m_longest.size() < kKept || ms > m_longest.back().ms) {
      Delivery d{ms, start, type, message, receiver->metaObject()->className()};
      m_longest.insert(
          std::upper_bound(m_longest.begin(), m_longest.end(), d,
                           [](const Delivery& a, const Delivery& b) { return a.ms > b.ms; }),
          d);
      if (m_longest.size() > kKept) m_longest.pop_back();
    }
    return handled;
  }
  void StartTiming() {
    m_longest.clear();
    m_bTiming = true;
  }
  void StopTiming() { m_bTiming = false; }
  const std::vector<Delivery>& Longest() const { return m_longest; }

 private:
  static constexpr std::size_t kKept = 5;
  bool m_bTiming = false;
  std::vector<Delivery> m_longest;
};

class CAnsweringBoxes final : public IMessageBoxes {
 public:
  int Ask(QWidget*, const QString& text, const QString&, unsigned) override {
    if (asked.empty()) firstAt = NowMs();
    asked.push_back(text.toStdString());
    return IDYES;
  }
  std::vector<std::string> asked;
  double firstAt = 0;  // when the first message came
};

class CAnsweringFileDialogs final : public IFileDialogs {
 public:
  bool AskSavePath(QWidget*, const QString&, const QString&, QString* path) override {
    *path = savePath;
    return true;
  }
  bool AskOpenPath(QWidget*, QString*) override { return false; }
  QString savePath;
};

// The scheduler's account of the calling thread, in ms: the time it spent
// on a core, and the time it was ready to run but waiting for one (what
// other processes' load takes from it).
class CSchedStat {
 public:
  struct Times {
    double onCore = 0;
    double waiting = 0;
  };
  // Major page faults of the thread: pages it had to wait for from the disk.
  static long MajorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_majflt;
  }
  CSchedStat() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
  ~CSchedStat() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CSchedStat(const CSchedStat&) = delete;
  CSchedStat& operator=(const CSchedStat&) = delete;
  Times Read() const {
    char text[128] = {};
    if (m_fd < 0 || ::pread(m_fd, text, sizeof text - 1, 0) <= 0) return {};
    unsigned long long onCore = 0;
    unsigned long long waiting = 0;
    if (std::sscanf(text, "%llu %llu", &onCore, &waiting) != 2) return {};
    return {static_cast<double>(onCore) / 1e6, static_cast<double>(waiting) / 1e6};
  }

 private:
  int m_fd;
};

// Notes the gaps between the ticks of a 1 ms timer, and how the thread spent
// the longest one.
class CStallProbe {
 public:
  CStallProbe() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    m_start = m_last = NowMs();
    m_lastTimes = m_sched.Read();
    m_nLastFaults = CSchedStat::MajorFaults();
    m_timer.start();
  }
  void Stop() { m_timer.stop(); }
  // The longest gap less the period; of that gap the time the thread ran,
  // the time it waited for a core, and the rest, when it slept past its
  // tick (the wake-up came late).
  double LongestStallMs() const { return m_longest.gap - kTickMs; }
  double LongestStallOnCoreMs() const { return m_longest.onCore; }
  double LongestStallWaitMs() const { return m_longest.waiting; }
  double LongestStallAsleepMs() const {
    return std::max(0.0, m_longest.gap - m_longest.onCore - m_longest.waiting);
  }
  double LongestAtMs() const { return m_longest.at - m_start; }
  long LongestStallFaults() const { return m_longest.faults; }
  long Faults() const { return m_nFaults; }
  // The most the thread ran between two ticks: the window's own work in
  // one go, whatever the machine's load added around it.
  double LongestRunMs() const { return m_longestRun.onCore; }
  double LongestRunAtMs() const { return m_longestRun.at - m_start; }
  int Ticks() const { return m_nTicks; }
  int GapsOver() const { return m_nGapsOver; }  // longer than the target

 private:
  struct Gap {
    double gap = 0;
    double waiting = 0;
    double onCore = 0;
    double at = 0;
    long faults = 0;
  };
  void Tick() {
    const double now = NowMs();
    const CSchedStat::Times times = m_sched.Read();
    const long faults = CSchedStat::MajorFaults();
    const Gap gap{now - m_last, times.waiting - m_lastTimes.waiting,
                  times.onCore - m_lastTimes.onCore, m_last, faults - m_nLastFaults};
    m_nFaults += gap.faults;
    m_nLastFaults = faults;
    if (gap.gap > m_longest.gap) m_longest = gap;
    if (gap.onCore > m_longestRun.onCore) m_longestRun = gap;
    if (gap.gap - kTickMs > kStallTargetMs) ++m_nGapsOver;
    m_last = now;
    m_lastTimes = times;
    ++m_nTicks;
  }

  QTimer m_timer;
  CSchedStat m_sched;
  double m_start = 0;
  double m_last = 0;
  CSchedStat::Times m_lastTimes;
  long m_nLastFaults = 0;
  long m_nFaults = 0;
  Gap m_longest;
  Gap m_longestRun;
  int m_nTicks = 0;
  int m_nGapsOver = 0;
};

// Runs the event loop until `done` holds or `seconds` have passed. The loop
// sleeps between events: a check every 5 ms, never a busy wait, which would
// take a core from everything this measures.
template <class F>
bool PumpUntil(F done, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done() || std::chrono::steady_clock::now() > until) loop.quit();
  });
  check.start(5);
  if (!done()) loop.exec();
  return done();
}

int FindRow(const CDotlinkDlg& dialog, const std::string& name) {
  for (int row = 0; row < Port(dialog).List()->topLevelItemCount(); ++row) {
    if (Port(dialog).RowName(row) == name) return row;
  }
  return -1;
}

const char* TypeName(QEvent::Type type) {
  if (type == CWindowMessageEvent::Type()) return "worker result";
  switch (type) {
    case QEvent::Timer:
      return "timer";
    case QEvent::Paint:
      return "paint";
    case QEvent::UpdateRequest:
      return "update request";
    case QEvent::LayoutRequest:
      return "layout request";
    case QEvent::MetaCall:
      return "queued call";
    default:
      return "other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  CTimingApplication app(argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 2;
  // The real clock: the emulated line runs at its own speed.
  dotlink::sim::CEmulatedBridges bridges;
  bench::AddTransferFiles(bridges.AddBridge());
  dotlink::SetHidBackend(&bridges);
  CAnsweringBoxes boxes;
  CScopedMessageBoxes scopedBoxes(boxes);
  CAnsweringFileDialogs files;
  files.savePath = folder.filePath(QStringLiteral("COPY.BIN"));
  CScopedFileDialogs scopedFiles(files);

  int failures = 0;
  {
    CDotlinkDlg dialog;
    dialog.show();
    Port(dialog).OnInitDialog();
    const auto settled = [&] {
      return Port(dialog).List()->topLevelItemCount() > 0 && !Port(dialog).IsBusy();
    };
    if (!PumpUntil(settled, 30) || FindRow(dialog, "U Disk") < 0) {
      std::printf("the top level never came\n");
      return 2;
    }
    Port(dialog).OpenRow(FindRow(dialog, "U Disk"));
    if (!PumpUntil([&] { return settled() && FindRow(dialog, "COPY.BIN") >= 0; }, 30)) {
      std::printf("the U Disk listing never came\n");
      return 2;
    }
    Port(dialog).List()->setCurrentItem(
        Port(dialog).List()->topLevelItem(FindRow(dialog, "COPY.BIN")));

    // The control: the same probe while the window has nothing to do, for
    // what the machine alone does to a thread that wakes every millisecond.
    CStallProbe idle;
    idle.Start();
    PumpUntil([] { return false; }, kIdleSeconds);
    idle.Stop();

    CStallProbe probe;
    app.StartTiming();
    probe.Start();
    const double start = NowMs();
    Port(dialog).CopyToPcButton()->click();
    const bool done = PumpUntil(
        [&] { return !boxes.asked.empty() && settled() && FindRow(dialog, "COPY.BIN") >= 0; }, 120);
    const double end = NowMs();
    probe.Stop();
    app.StopTiming();
    const bool copied = done && boxes.asked.size() == 1 && boxes.asked[0] == kCopySucceeded &&
                        QFileInfo(files.savePath).size() == static_cast<qint64>(bench::kCopySize);

    bench::PrintHeader({{"window measure", -46}, {"result", 10}, {"target", 10}});
    std::printf("| %-46s | %7.1f ms | %7.0f ms |\n", "longest UI stall, 1 MiB copy (real time)",
                probe.LongestStallMs(), kStallTargetMs);
    std::printf("| %-46s | %7.1f ms | %10s |\n", "  most the UI thread ran between two ticks",
                probe.LongestRunMs(), "");
    std::printf("| %-46s | %7.1f ms | %10s |\n", "longest stall, window idle (control, 20 s)",
                idle.LongestStallMs(), "");
    std::printf(
        "copy %s: %.1f s to the result, %.1f s to the listing after it; %d ticks of %d ms, %d "
        "late by more than %.0f ms;\nthe longest stall began %.3f s after the click: the thread "
        "ran %.1f ms, waited %.1f ms for a core, slept %.1f ms past its tick (%ld pages read "
        "from disk);\nthe longest run began %.3f s after the click; %ld pages read from disk "
        "in all\n",
        copied ? "saved" : "FAILED", (boxes.firstAt - start) / 1000.0, (end - start) / 1000.0,
        probe.Ticks(), kTickMs, probe.GapsOver(), kStallTargetMs, probe.LongestAtMs() / 1000.0,
        probe.LongestStallOnCoreMs(), probe.LongestStallWaitMs(), probe.LongestStallAsleepMs(),
        probe.LongestStallFaults(), probe.LongestRunAtMs() / 1000.0, probe.Faults());
    std::printf(
        "idle: the longest stall: the thread ran %.1f ms, waited %.1f ms for a core, slept %.1f "
        "ms past its tick; the most it ran between two ticks: %.1f ms\n",
        idle.LongestStallOnCoreMs(), idle.LongestStallWaitMs(), idle.LongestStallAsleepMs(),
        idle.LongestRunMs());
    std::printf("the longest event deliveries:\n");
    for (const CTimingApplication::Delivery& d : app.Longest()) {
      std::printf("  %7.2f ms at %8.3f s  %-14s", d.ms, (d.atMs - start) / 1000.0,
                  TypeName(d.type));
      if (d.message != 0) std::printf(" message %u", d.message);
      std::printf(" to %s\n", d.receiver.c_str());
    }
    if (!copied || probe.LongestStallMs() > kStallTargetMs) failures = 1;
  }
  dotlink::SetHidBackend(nullptr);
  return failures;
}
