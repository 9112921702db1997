// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/session.h"

#include <cstdio>

#include "base/translation.h"
#include "cli/interrupt.h"
#include "worker/device_messages.h"

namespace dotlink {

namespace {

// How often a wait for a result looks whether Ctrl+C or Ctrl+Z was
// pressed, so the user hears at once that it was taken.
constexpr std::uint32_t kInterruptLookMs = 200;

WPARAM PathParam(const std::string& path) { return reinterpret_cast<WPARAM>(path.c_str()); }

}  // namespace

CSession::CSession() : m_hWnd(&m_window) { g_pMainWnd = &m_hWnd; }

CSession::~CSession() {
  m_worker.Shutdown();
  g_pMainWnd = nullptr;
  if (m_bBorrowed) {
    std::fprintf(stderr, "dotlink-cli: %s\n",
                 Tr(m_worker.Loan().notTakenBack ? kNotTakenBackText : kGivenBackText));
  }
}

bool CSession::Connect(bool mayBorrow) {
  m_worker.SetMayBorrow(mayBorrow);
  if (!m_worker.Prepare()) return false;
  const bool connected = Request(WM_DEV_OPEN, 0, 0, WM_DEV_OPENED, nullptr) == 0;
  m_bBorrowed = m_worker.Loan().borrowed;
  if (m_bBorrowed) std::fprintf(stderr, "dotlink-cli: %s\n", Tr(kBorrowedText));
  return connected;
}

std::vector<std::string> CSession::LossReasons() { return m_worker.ShutdownAndDescribeLoss(); }

std::vector<std::string> CSession::ConnectFailure() const {
  const CDeviceThread::LoanReport loan = m_worker.Loan();
  std::vector<std::string> lines = DescribeConnectFailure(Probe(), loan.asked);
  if (loan.notTakenBack) lines.push_back(Tr(kNotTakenBackText));
  return lines;
}

std::int32_t CSession::List(const std::string& directory, const std::uint8_t** reply) {
  return Request(WM_DEV_LIST, PathParam(directory), 0, WM_DEV_LISTED, reply);
}

std::int32_t CSession::Copy(const std::string& deviceFile, const std::uint8_t** reply) {
  return Request(WM_DEV_COPY, PathParam(deviceFile), 0, WM_DEV_COPIED, reply);
}

std::int32_t CSession::Paste(const std::string& localFile, const std::string& deviceDirectory) {
  return Request(WM_DEV_PASTE, PathParam(localFile),
                 static_cast<LPARAM>(PathParam(deviceDirectory)), WM_DEV_PASTED, nullptr);
}

std::int32_t CSession::Request(UINT message, WPARAM wParam, LPARAM lParam, UINT resultMessage,
                               const std::uint8_t** reply) {
  MSG result{};
  if (!Post(message, wParam, lParam, resultMessage, result)) return -1;
  if (reply != nullptr) *reply = reinterpret_cast<const std::uint8_t*>(result.wParam);
  return static_cast<std::int32_t>(result.lParam);
}

bool CSession::Post(UINT message, WPARAM wParam, LPARAM lParam, UINT resultMessage, MSG& result) {
  if (!PostThreadMessageA(m_worker.GetThreadId(), message, wParam, lParam)) return false;
  // Every request ends in exactly one result; other messages are dropped.
  for (;;) {
    if (m_window.Wait(result, kInterruptLookMs)) {
      if (result.message == resultMessage) return true;
    } else if (FirstNoticeOfInterrupt()) {
      SayDuringRequest(Tr("Stopping once the current request has ended.\n"));
    } else if (FirstNoticeOfSuspend()) {
      // TRANSLATORS: after Ctrl+Z: the program stops as a job (the shell's
      // fg makes it go on) once the request to the display under way ends.
      SayDuringRequest(Tr("Suspending once the current request has ended.\n"));
    }
  }
}

}  // namespace dotlink
