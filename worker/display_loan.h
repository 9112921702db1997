// SPDX-License-Identifier: GPL-3.0-or-later
// CDisplayLoan: the display borrowed from BRLTTY for as long as Dotlink is
// connected, and given back.
//
// BRLTTY often shows the screen on this very display, and then holds its
// bridge. Asked through BrlAPI, it lends the device (suspends its driver,
// which closes it) and takes it back when resumed, or at once when the
// connection that suspended it closes, a crashed Dotlink's included. So the
// loan keeps that connection open from the borrowing to the giving back.
//
// Only BRLTTY's own device is asked for, and only when it is one of the
// bridges another program holds: a braille server on another display is
// never touched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/translation.h"
#include "link/probe_report.h"
#include "worker/braille_server.h"

namespace dotlink {

// Said while connecting, once BRLTTY is asked to lend the display it holds.
constexpr const char* kBorrowingText = N_("Borrowing the display from BRLTTY...");
// Said once when a borrowed display is connected.
constexpr const char* kBorrowedText =
    N_("The display is borrowed from BRLTTY: braille returns when Dotlink closes or disconnects.");
// Said by the command line when it has given the display back.
constexpr const char* kGivenBackText = N_("The display is given back to BRLTTY.");
// Said when BRLTTY could not open the display again after it was given back.
constexpr const char* kNotTakenBackText =
    N_("BRLTTY could not take the display back, so braille is off. Restart BRLTTY (sudo "
       "systemctl restart brltty), or unplug the display and plug it in again.");

// How long a suspension BRLTTY refused is asked for again, and how often.
constexpr TimeNs kSuspendRetryFor = Ms(6000);
constexpr TimeNs kSuspendRetryPause = Ms(250);

enum class ELoan {
  NotHeld,   // no braille server answers, or it holds none of these bridges
  Probing,   // the server has no device open: a bridge is held only while it
             // tries it (BRLTTY's look for a display of its own)
  Borrowed,  // the server closed its device and waits to be resumed
  // Lent, but no display answered on it, or (over hidraw) the bridge could
  // not be reached without a driver; given back at once.
  LentNoAnswer,
  LentUnreachable,
  Refused,  // the server would not let this user in
  Busy,     // the server has lent its device to another program already
  Failed,   // the server holds the bridge but borrowing failed otherwise
};

struct LoanOutcome {
  ELoan state = ELoan::NotHeld;
  std::string message;  // the server's words when it refused or failed
};

// After a connect that found no display: why BRLTTY did not lend the one it
// holds, or what came of it (empty when it was not asked or holds none).
// `connected`: a display answered after all.
std::vector<std::string> DescribeLoan(const LoanOutcome& asked, bool connected);

// After a connect that found no display: the obstacles the probe met
// (DescribeProbe), where the bridge BRLTTY holds is told of by what BRLTTY
// answered rather than as a bridge another program took.
std::vector<std::string> DescribeConnectFailure(ProbeReport probe, const LoanOutcome& asked);

class CDisplayLoan {
 public:
  CDisplayLoan() = default;
  ~CDisplayLoan() { GiveBack(); }
  CDisplayLoan(const CDisplayLoan&) = delete;
  CDisplayLoan& operator=(const CDisplayLoan&) = delete;

  // Borrows the braille server's device when it is one of `held` (the
  // bridges another program holds now). Once Borrowed, the bridge is free
  // to be claimed.
  // `lending` runs once the server is known to hold one of them, before it
  // is asked to let go.
  // A refusal BRLTTY may take back (its start message) is asked again for
  // kSuspendRetryFor, unless `stop` is raised.
  LoanOutcome Borrow(const std::vector<BridgeIdentity>& held, const std::function<void()>& lending,
                     CStopSignal* stop = nullptr);
  bool IsBorrowed() const { return m_connection != nullptr; }
  // Gives the device back, once the bridge is released: true when the
  // server has it open again (or nothing was borrowed). A server that could
  // not open it at the first resume is asked once more.
  bool GiveBack();

 private:
  std::unique_ptr<IBrailleConnection> m_connection;
  std::string m_driverName;
};

}  // namespace dotlink
