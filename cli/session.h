// SPDX-License-Identifier: GPL-3.0-or-later
// The display as the command line talks to it: the device worker's three
// requests as typed calls (IDisplaySession), and CSession, the worker's
// client. A message queue stands in for the window, so the command line
// connects and sends requests exactly as the window does, one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/probe_report.h"
#include "worker/device_thread.h"
#include "worker/realtime_scheduling.h"
#include "worker/window_target.h"

namespace dotlink {

// Each call waits for its request's result, however long the display takes,
// and returns the worker's result value: -1 the connection is gone, 0 the
// request failed, otherwise the listing value, the copy's reply length or
// the paste's status. List and Copy lend the reply through `reply` until the
// next call. Paths are in the window's form (\U Disk\BOOKS\A.TXT).
class IDisplaySession {
 public:
  virtual ~IDisplaySession() = default;
  virtual std::int32_t List(const std::string& directory, const std::uint8_t** reply) = 0;
  virtual std::int32_t Copy(const std::string& deviceFile, const std::uint8_t** reply) = 0;
  virtual std::int32_t Paste(const std::string& localFile, const std::string& deviceDirectory) = 0;
};

class CSession final : public IDisplaySession {
 public:
  CSession();
  ~CSession() override;
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;

  // Connects as the window does: counts the bridges and starts the worker,
  // then sends the open request, borrowing the display from BRLTTY when it
  // holds it and `mayBorrow`. True when a display answered. A borrowed
  // display is given back when the session ends, and that is said.
  bool Connect(bool mayBorrow = true);
  // The words for why the last connect attempt found no display.
  std::vector<std::string> ConnectFailure() const;
  // After a connection was lost: why, from a fresh look at the bridges
  // once the worker has let go (DescribeLoss).
  std::vector<std::string> LossReasons();
  // What the last connect attempt met; read it after Connect failed.
  const ProbeReport& Probe() const { return m_worker.m_port.Probe(); }
  const std::string& Transport() const { return m_worker.m_port.Transport(); }
  // Whether the last connect borrowed the display from BRLTTY (given back
  // when the session ends).
  bool Borrowed() const { return m_bBorrowed; }
  // What the worker got when it asked for real-time scheduling.
  RealtimeScheduling Realtime() const { return m_worker.Realtime(); }

  std::int32_t List(const std::string& directory, const std::uint8_t** reply) override;
  std::int32_t Copy(const std::string& deviceFile, const std::uint8_t** reply) override;
  std::int32_t Paste(const std::string& localFile, const std::string& deviceDirectory) override;

 private:
  // Posts one request and waits for its result (-1 also when the worker
  // could not take the request: the connection is gone either way). The
  // strings the request points at belong to the caller and outlive the wait.
  std::int32_t Request(UINT message, WPARAM wParam, LPARAM lParam, UINT resultMessage,
                       const std::uint8_t** reply);
  bool Post(UINT message, WPARAM wParam, LPARAM lParam, UINT resultMessage, MSG& result);

  bool m_bBorrowed = false;  // said when connected; given back at the end
  CQueueWindow m_window;
  HWND m_hWnd;
  CDeviceThread m_worker;
};

}  // namespace dotlink
