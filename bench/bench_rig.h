// SPDX-License-Identifier: GPL-3.0-or-later
// The device worker on one emulated display, as the transfer benchmarks run
// it: the bridges of a transport, a queue window for the worker's results,
// and the worker itself. The rig installs its clock (none: the real one),
// its HID backend and the main window for as long as it lives and takes
// them down the other way round, the worker first, so the port is closed
// before its bridge goes.
//
// The HID backend is the emulated bridges, or the measuring backend over
// them where a benchmark splits the CPU or watches how near a transfer came
// to being held up (the floor counts no calls: the protocol alone sets it).
#pragma once

#include <cstdint>
#include <memory>

#include "base/clock.h"
#include "bench/measuring_backend.h"
#include "hiduart/transport_choice.h"
#include "sim/emulated_bridges.h"
#include "worker/device_thread.h"
#include "worker/window_target.h"

namespace bench {

enum class EHidBackend { Bridges, Measuring };

// What one request came to.
struct RequestRun {
  bool answered = false;  // posted, and its result came back
  std::int32_t value = 0;
  dotlink::TimeNs duration = 0;  // on the rig's clock
  // Tries the worker found held up and made again, and input reports the
  // system dropped, during the request.
  std::uint32_t heldUpTries = 0;
  std::uint64_t droppedReports = 0;
  StreamMargins margins;  // through the measuring backend only
};

class CBenchRig {
 public:
  CBenchRig(dotlink::ETransport transport, dotlink::IClock* clock, EHidBackend backend);
  ~CBenchRig();
  CBenchRig(const CBenchRig&) = delete;
  CBenchRig& operator=(const CBenchRig&) = delete;

  // Its storages are filled before Start.
  dotlink::sim::CEmulatedBridge& Display() { return m_display; }
  CMeasuringBackend& Measuring() { return m_measuring; }

  // Makes the worker and prepares its thread.
  bool Start();
  CDeviceThread& Worker() { return *m_worker; }

  // Posts one request to the worker and waits for its result.
  RequestRun Request(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

 private:
  dotlink::sim::CEmulatedBridges m_bridges;
  dotlink::sim::CEmulatedBridge& m_display = m_bridges.AddBridge();
  CMeasuringBackend m_measuring;
  CQueueWindow m_window;
  HWND m_hWnd;
  std::unique_ptr<CDeviceThread> m_worker;
};

}  // namespace bench
