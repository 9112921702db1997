// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP ask the window to close, as its Close does,
// instead of ending the process wherever it is: a paste cut off mid-request
// would be stored on the display, cut, under the file's name.
//
// CStopSignals turns them into its Raised signal on the thread that made it
// (the handler only writes the number into a pipe that a socket notifier
// watches). The device worker's thread starts with them blocked
// (worker/stop_signal_block.h), so its reads of the bridge are never
// interrupted.
#pragma once

#include <signal.h>

#include <QObject>

class QSocketNotifier;

class CStopSignals final : public QObject {
  Q_OBJECT
 public:
  explicit CStopSignals(QObject* parent = nullptr);
  // Puts the handlers that were there before back.
  ~CStopSignals() override;
  CStopSignals(const CStopSignals&) = delete;
  CStopSignals& operator=(const CStopSignals&) = delete;

  // False when the pipe or a handler could not be set up (the signals then
  // act as they did before).
  bool IsInstalled() const { return m_bInstalled; }

 signals:
  void Raised(int signalNumber);

 private:
  void OnReadable();

  int m_fds[2] = {-1, -1};
  QSocketNotifier* m_pNotifier = nullptr;
  struct sigaction m_previous[3] = {};
  bool m_bInstalled = false;
};
