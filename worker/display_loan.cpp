// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/display_loan.h"

#include <algorithm>

namespace dotlink {

namespace {

ELoan LoanState(EBrailleServerError error) {
  switch (error) {
    case EBrailleServerError::NotRunning:
      return ELoan::NotHeld;
    case EBrailleServerError::Refused:
      return ELoan::Refused;
    case EBrailleServerError::Busy:
      return ELoan::Busy;
    case EBrailleServerError::None:
    case EBrailleServerError::Other:
      break;
  }
  return ELoan::Failed;
}

bool IsOnline(IBrailleConnection& connection) {
  BrailleServerDevice device;
  BrailleServerError error;
  return connection.ReadDevice(&device, &error) && device.online;
}

}  // namespace

std::vector<std::string> DescribeLoan(const LoanOutcome& asked, bool connected) {
  if (connected) return {};
  switch (asked.state) {
    case ELoan::NotHeld:
      return {};
    case ELoan::Probing:
      return {
          Tr("BRLTTY is trying the bridge to see whether it is a display of its own. Connect "
             "again in a moment; once Dotlink holds the bridge, BRLTTY leaves it alone.")};
    case ELoan::Borrowed:
      return {};
    case ELoan::LentNoAnswer:
      return {
          Tr("BRLTTY lent the display, but it did not answer, so BRLTTY has it back. Check "
             "that the display is switched on, then connect again.")};
    case ELoan::LentUnreachable:
      return {
          Tr("BRLTTY lent the display, but Dotlink could reach it only by claiming its USB "
             "interface, which this user may not do, so BRLTTY has it back. Install "
             "Dotlink's udev rule 70-dotlink-bridge.rules (the dotlink package does), or do "
             "not set DOTLINK_TRANSPORT=hidraw.")};
    case ELoan::Refused:
      return {Format(Tr("BRLTTY holds the display and would not lend it to this user (%s). Let "
                        "this user use BrlAPI (log in at the computer itself, or join the brlapi "
                        "group), or stop BRLTTY while Dotlink runs."),
                     asked.message.c_str())};
    case ELoan::Busy:
      return {
          Tr("BRLTTY holds the display and has lent it to another program. Close that "
             "program, then connect again.")};
    case ELoan::Failed:
      break;
  }
  return {Format(Tr("BRLTTY holds the display but could not lend it (%s). Stop BRLTTY while "
                    "Dotlink runs (sudo systemctl stop brltty), then connect again."),
                 asked.message.c_str())};
}

std::vector<std::string> DescribeConnectFailure(ProbeReport probe, const LoanOutcome& asked) {
  std::vector<std::string> lines = DescribeLoan(asked, false);
  if (!lines.empty() && probe.claimedElsewhere > 0) --probe.claimedElsewhere;
  const bool nothingElse = probe.inUse + probe.claimedElsewhere + probe.accessDenied + probe.busy +
                               probe.openFailed + probe.opened + probe.noDriver ==
                           0;
  // "No bridge found" would contradict BRLTTY's own answer.
  if (!lines.empty() && nothingElse) return lines;
  for (std::string& line : DescribeProbe(probe)) lines.push_back(std::move(line));
  return lines;
}

LoanOutcome CDisplayLoan::Borrow(const std::vector<BridgeIdentity>& held,
                                 const std::function<void()>& lending, CStopSignal* stop) {
  if (IsBorrowed() || held.empty()) return {};
  BrailleServerError error;
  std::unique_ptr<IBrailleConnection> connection = BrailleServer().Connect(&error);
  if (connection == nullptr) return {LoanState(error.kind), error.message};
  BrailleServerDevice device;
  if (!connection->ReadDevice(&device, &error)) return {LoanState(error.kind), error.message};
  // Offline, BRLTTY holds a bridge only while it tries whether it is a
  // display of its own.
  if (!device.online) return {ELoan::Probing, std::string()};
  const bool ours = std::any_of(held.begin(), held.end(), [&](const auto& b) {
    return BrailleDeviceIsBridge(device.identifier, b.vendorId, b.productId, b.serial);
  });
  if (!ours) return {};
  if (lending) lending();
  // While it shows its start message BRLTTY refuses a suspension as an
  // invalid parameter; that lasts seconds after it starts, as after the
  // display was plugged in.
  const TimeNs giveUpAt = Clock().Now() + kSuspendRetryFor;
  while (!connection->Suspend(device.driverName, &error)) {
    if (error.kind != EBrailleServerError::Other || Clock().Now() >= giveUpAt ||
        (stop != nullptr && stop->IsRaised()))
      return {LoanState(error.kind), error.message};
    Clock().SleepFor(kSuspendRetryPause, stop);
  }
  m_connection = std::move(connection);
  m_driverName = device.driverName;
  return {ELoan::Borrowed, std::string()};
}

bool CDisplayLoan::GiveBack() {
  if (!IsBorrowed()) return true;
  // The connection goes whatever happens: closing it resumes the driver
  // too, should the requests below fail.
  const std::unique_ptr<IBrailleConnection> connection = std::move(m_connection);
  BrailleServerError error;
  if (!connection->Resume(&error)) return false;
  if (IsOnline(*connection)) return true;
  // The server answers a resume even when it could not open the device; a
  // second suspension and resume lets it try again.
  return connection->Suspend(m_driverName, &error) && connection->Resume(&error) &&
         IsOnline(*connection);
}

}  // namespace dotlink
