// CSession: the device worker's client. A message queue stands in for the
// window, so the command line connects and sends requests exactly as the
// window does, one at a time.
#pragma once

#include <cstdint>

#include "link/probe_report.h"
#include "worker/device_thread.h"
#include "worker/window_target.h"

class CSession {
 public:
  CSession();
  ~CSession();
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;

  // Connects as the window does: counts the bridges and starts the worker,
  // then sends the open request. True when a display answered.
  bool Connect();
  // What the last connect attempt met; read it after Connect failed.
  const dotlink::ProbeReport& Probe() const { return m_worker.m_port.Probe(); }

  // Posts one request and waits for its result, however long the display
  // takes. Returns the result value (-1 also when the worker could not take
  // the request: the connection is gone either way) and lends the transfer
  // buffer through `buffer` until the next request.
  std::int32_t Request(UINT message, WPARAM wParam, LPARAM lParam, UINT resultMessage,
                       const std::uint8_t** buffer = nullptr);

 private:
  bool Post(UINT message, WPARAM wParam, LPARAM lParam, UINT resultMessage, MSG& result);

  CQueueWindow m_window;
  HWND m_hWnd;
  CDeviceThread m_worker;
};
