// SPDX-License-Identifier: GPL-3.0-or-later
// CDeviceThread: the device worker. Owns the connection to the display and
// serves the window's requests one at a time on its own thread, so the slow
// exchanges with the display never block the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "link/command_codes.h"
#include "link/hid_uart_port.h"
#include "link/protocol.h"
#include "worker/device_messages.h"
#include "worker/display_loan.h"
#include "worker/realtime_scheduling.h"
#include "worker/thread.h"

using dotlink::kListReadyTries;
using dotlink::kMaxWritePath;
using dotlink::kPollPauseMs;
using dotlink::kReplyMax;
using dotlink::kReplyPauseMs;
using dotlink::kTransferBufferSize;
using dotlink::kTransferReadyTries;

// Tries of one operation while the computer holds the worker up so long
// that a request may have been cut or a reply may have lost bytes: the
// first and at most two more. Only a try that went through whole counts.
constexpr int kHeldUpTries = 3;

class CDeviceThread final : public CThread {
 public:
  CDeviceThread();
  ~CDeviceThread();

  // On the window's thread: counts the bridges and starts the worker. True
  // only when a bridge is attached (or one BRLTTY may lend) and the thread
  // runs.
  bool Prepare();
  // On the window's thread: makes a running request end promptly (it still
  // posts its result), stops the thread, then closes the port and gives a
  // borrowed display back to BRLTTY.
  void Shutdown();

  // Whether a connect may borrow the display BRLTTY holds (before Prepare).
  void SetMayBorrow(bool may) { m_bMayBorrow = may; }
  // What the last connect's asking BRLTTY came to (NotHeld: not asked, or
  // BRLTTY holds none of the bridges), and whether the display is borrowed
  // now; after Shutdown, whether BRLTTY took a borrowed display back.
  struct LoanReport {
    dotlink::LoanOutcome asked;
    bool borrowed = false;
    bool notTakenBack = false;
  };
  LoanReport Loan() const;
  // After a connection was lost, on the window's thread: stops the worker
  // (Shutdown), then says why from a fresh look at the bridges, which the
  // port can take once it is free: an unplugged display, one another
  // program took, or a break with the bridge still there.
  std::vector<std::string> ShutdownAndDescribeLoss();
  // Whether BRLTTY failed to take a display back since this was last asked.
  bool TakeNotTakenBack();

  // The exchanges; each leaves the last reply in m_pBuffer.
  bool SendCommand(int pair);
  bool PollReady(int pair);
  bool WaitReady(int pair, std::uint32_t tries);
  bool FetchResult(int pair, std::int32_t& value);

  void PostResult(UINT message, WPARAM wParam, LPARAM lParam);

  CHidUartPort m_port;
  std::uint8_t* m_pBuffer = nullptr;
  std::uint32_t m_nLength = 0;
  std::string m_strPath;
  std::uint8_t m_codes[kCommandCodes][kCodeLength] = {};

 protected:
  void Initialize() override;
  void Release() override;
  void OnThreadMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnOpenDevice();
  // Borrows the display BRLTTY holds and connects to it; gives it back when
  // no display answers even then.
  bool BorrowAndConnect();
  void OnListDirectory(const char* path);
  void OnCopyFile(const char* path, UINT resultMessage);
  void OnPasteFile(const char* localPath, const char* directory);

  // Writes `length` bytes, pauses, reads the reply; returns its length.
  std::uint32_t Exchange(const std::uint8_t* request, std::uint32_t length, bool* wrote);
  bool HasAck(int pair, std::uint32_t replyLength) const;
  bool Stopping() const { return m_stop.IsRaised(); }
  // Puts the request code of `pair` and `payload` into the transfer buffer.
  bool Assemble(int pair, const std::string& payload);
  // Builds a write request for `path` with the content of `file`; false when
  // the file cannot be read whole or does not fit.
  bool AssembleWrite(int pair, int fd);
  // The value to post when a request ends: -1 once a stop was asked for,
  // because the connection is being closed under it, or when the bridge was
  // lost during the request (unplugged), so the user is told the connection
  // is gone rather than that one file failed.
  std::int32_t Outcome(std::int32_t status) { return Stopping() || !m_port.IsOpen() ? -1 : status; }
  // Runs `chain` (one try of an operation, setting its status) until a try
  // went through without the port being held up, at most kHeldUpTries
  // times. False when every try was held up.
  template <class Chain>
  bool RunWhole(Chain chain);

  dotlink::CStopSignal m_stop;

 public:
  // Tries that were held up since the worker was made (for --verbose and
  // the benchmarks).
  std::uint32_t HeldUpTries() const { return m_nHeldUpTries.load(); }

 private:
  std::atomic<std::uint32_t> m_nHeldUpTries{0};

  // Real-time scheduling (worker/realtime_scheduling.h): each thread that
  // serves requests asks once, before its first request.
 public:
  // What the last thread got; on any thread, after that thread's first result.
  dotlink::RealtimeScheduling Realtime() const;

 private:
  void AskForRealtime();
  mutable std::mutex m_realtimeMutex;
  dotlink::RealtimeScheduling m_realtime;

  std::atomic<bool> m_bMayBorrow{true};
  dotlink::CDisplayLoan m_loan;  // used by the worker's thread, then by Shutdown
  mutable std::mutex m_loanMutex;
  LoanReport m_loanReport;
};
