// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/device_thread.h"

#include <cstring>
#include <utility>

HWND* g_pMainWnd = nullptr;

CDeviceThread::CDeviceThread() {
  std::strncpy(m_szName, "CDeviceThread", sizeof m_szName - 1);
  m_strPath.reserve(1024);
  m_port.SetStopSignal(&m_stop);
  Initialize();
}

CDeviceThread::~CDeviceThread() { Release(); }

void CDeviceThread::Initialize() {
  std::memcpy(m_codes, g_commandCodes, sizeof m_codes);
  if (m_pBuffer == nullptr) m_pBuffer = new std::uint8_t[kTransferBufferSize]();
}

void CDeviceThread::Release() {
  Shutdown();
  delete[] m_pBuffer;
  m_pBuffer = nullptr;
}

bool CDeviceThread::Prepare() {
  if (m_pBuffer == nullptr) m_pBuffer = new std::uint8_t[kTransferBufferSize]();
  if (m_pBuffer == nullptr) return false;
  {
    const std::lock_guard<std::mutex> lock(m_loanMutex);
    m_loanReport = LoanReport();
  }
  const bool listed = m_port.Enumerate();
  // A bridge BRLTTY holds is not listed, but may be lent.
  return (listed || (m_bMayBorrow && !m_port.Probe().claimedBridges.empty())) && Start();
}

void CDeviceThread::Shutdown() {
  // The port is closed only once no exchange can be using it: a raised stop
  // ends the running exchange between two library calls or in a pause, the
  // request posts its result, and the thread leaves its loop.
  m_stop.Raise();
  Stop();
  WaitForAbandonedThread();  // a request that outlived Stop's wait
  m_port.Close();
  m_stop.Reset();
  // BRLTTY can take the display back only once the bridge is released.
  if (m_loan.IsBorrowed()) {
    const bool takenBack = m_loan.GiveBack();
    const std::lock_guard<std::mutex> lock(m_loanMutex);
    m_loanReport.borrowed = false;
    m_loanReport.notTakenBack = !takenBack;
  }
}

std::vector<std::string> CDeviceThread::ShutdownAndDescribeLoss() {
  Shutdown();
  m_port.Enumerate();
  return dotlink::DescribeLoss(m_port.Probe());
}

bool CDeviceThread::TakeNotTakenBack() {
  const std::lock_guard<std::mutex> lock(m_loanMutex);
  return std::exchange(m_loanReport.notTakenBack, false);
}

CDeviceThread::LoanReport CDeviceThread::Loan() const {
  const std::lock_guard<std::mutex> lock(m_loanMutex);
  return m_loanReport;
}

void CDeviceThread::OnThreadMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  AskForRealtime();
  switch (message) {
    case WM_DEV_OPEN:
      OnOpenDevice();
      break;
    case WM_DEV_LIST:
      OnListDirectory(reinterpret_cast<const char*>(wParam));
      break;
    case WM_DEV_COPY:
      OnCopyFile(reinterpret_cast<const char*>(wParam), WM_DEV_COPIED);
      break;
    case WM_DEV_CLIPCOPY:
      OnCopyFile(reinterpret_cast<const char*>(wParam), WM_DEV_CLIPCOPIED);
      break;
    case WM_DEV_PASTE:
      OnPasteFile(reinterpret_cast<const char*>(wParam), reinterpret_cast<const char*>(lParam));
      break;
    default:
      break;
  }
}

void CDeviceThread::PostResult(UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_pMainWnd != nullptr) PostMessageA(*g_pMainWnd, message, wParam, lParam);
}

void CDeviceThread::AskForRealtime() {
  thread_local bool asked = false;
  if (asked) return;
  asked = true;
  dotlink::RealtimeScheduling result =
      dotlink::MakeCallingThreadRealtime(dotlink::SystemBusAddress());
  const std::lock_guard<std::mutex> lock(m_realtimeMutex);
  m_realtime = std::move(result);
}

dotlink::RealtimeScheduling CDeviceThread::Realtime() const {
  const std::lock_guard<std::mutex> lock(m_realtimeMutex);
  return m_realtime;
}
