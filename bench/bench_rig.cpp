// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/bench_rig.h"

#include "hiduart/hid_device.h"
#include "worker/event.h"

namespace bench {

// Members are built in declaration order: m_bridges first, then m_display, which adds its bridge,
// then m_measuring over the bridges.
CBenchRig::CBenchRig(dotlink::ETransport transport, dotlink::IClock* clock, EHidBackend backend)
    : m_bridges(transport), m_measuring(m_bridges), m_hWnd(&m_window) {
  dotlink::SetClock(clock);
  dotlink::SetHidBackend(backend == EHidBackend::Measuring
                             ? static_cast<dotlink::IHidBackend*>(&m_measuring)
                             : &m_bridges);
  g_pMainWnd = &m_hWnd;
}

CBenchRig::~CBenchRig() {
  // The worker is destroyed first, while the main window, HID backend and clock it may still use
  // are still installed.
  m_worker.reset();
  g_pMainWnd = nullptr;
  dotlink::SetHidBackend(nullptr);
  dotlink::SetClock(nullptr);
}

bool CBenchRig::Start() {
  m_worker = std::make_unique<CDeviceThread>();
  return m_worker->Prepare();
}

RequestRun CBenchRig::Request(UINT message, WPARAM wParam, LPARAM lParam) {
  RequestRun run;
  const std::uint32_t tries = m_worker->HeldUpTries();
  const std::uint64_t dropped = m_display.DroppedReports();
  // Discards margins left over from earlier work, so the call after the request returns only this
  // request's.
  m_measuring.TakeMargins();
  const dotlink::TimeNs start = dotlink::Clock().Now();
  MSG result{};
  // When posting fails, the wait is skipped, and value reads the zero-initialized result.
  run.answered = PostThreadMessageA(m_worker->GetThreadId(), message, wParam, lParam) &&
                 m_window.Wait(result, INFINITE);
  run.duration = dotlink::Clock().Now() - start;
  run.value = static_cast<std::int32_t>(result.lParam);
  // Counters are read before and after the request, and the difference is kept, so counts from
  // earlier requests never show.
  run.heldUpTries = m_worker->HeldUpTries() - tries;
  run.droppedReports = m_display.DroppedReports() - dropped;
  run.margins = m_measuring.TakeMargins();
  return run;
}

}  // namespace bench
