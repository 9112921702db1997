// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into the real dotlink program (LD_PRELOAD) by dotlink-bench-start,
// so that the program's start is measured as the user gets it, with nothing
// of its own changed. When the Qt application is built, this adds one
// event filter to it; the filter watches the paints of the list's viewport
// and writes to the descriptor named by DOTLINK_BENCH_PROBE_FD, as
// "<what> <monotonic ns> <row 0's first cell>" lines:
//   first-row  the first paint pass that shows a row (the status row)
//   top-level  the first paint pass that shows anything but "Opening..."
// The time is taken when the paint pass is over (the next turn of the event
// loop), so it includes laying out and painting the whole window. After the
// second line the program is told to end.
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

long long MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

class CFirstRowProbe final : public QObject {
 public:
  CFirstRowProbe(int fd, QObject* parent) : QObject(parent), m_fd(fd) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Paint || m_bTopLevel) return false;
    auto* list = qobject_cast<QTreeWidget*>(watched->parent());
    if (list == nullptr || list->viewport() != watched || list->topLevelItemCount() == 0) {
      return false;
    }
    const std::string row0 = list->topLevelItem(0)->text(0).toStdString();
    if (!m_bFirstRow) {
      m_bFirstRow = true;
      QTimer::singleShot(0, this, [this, row0] { Note("first-row", row0); });
    }
    if (row0 != "Opening...") {
      m_bTopLevel = true;
      QTimer::singleShot(0, this, [this, row0] {
        Note("top-level", row0);
        QCoreApplication::exit(0);
      });
    }
    return false;
  }

 private:
  void Note(const char* what, const std::string& row0) {
    char line[256];
    const int n =
        std::snprintf(line, sizeof line, "%s %lld %s\n", what, MonotonicNs(), row0.c_str());
    if (n > 0 && ::write(m_fd, line, static_cast<std::size_t>(std::min(n, 255))) < 0) {
      std::perror("first-row probe");
    }
  }

  int m_fd;
  bool m_bFirstRow = false;
  bool m_bTopLevel = false;
};

void InstallProbe() {
  const char* fd = std::getenv("DOTLINK_BENCH_PROBE_FD");
  if (fd == nullptr || QCoreApplication::instance() == nullptr) return;
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new CFirstRowProbe(std::atoi(fd), app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
