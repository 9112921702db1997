// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/doctor.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/local_file.h"
#include "base/translation.h"
#include "cli/exit_status.h"
#include "hiduart/cp2110_reports.h"
#include "hiduart/hiduart.h"
#include "hiduart/usb_interface.h"
#include "link/probe_report.h"
#include "worker/display_loan.h"

namespace dotlink {

namespace {

// The lines of the report, each with the word a screen reader speaks first.
class CDoctorLines {
 public:
  // TRANSLATORS: the first word of a line of `dotlink-cli doctor`, which a
  // screen reader speaks first: the fact after it is in order.
  void Ok(const std::string& fact) { m_lines.push_back(Format(Tr("ok: %s"), fact.c_str())); }
  void Problem(const std::string& fact) { m_lines.push_back(ProblemLine(fact)); }
  // The same, unless a line said it already, of a bridge or of all: the
  // probe's reasons repeat what the bridges' lines told.
  void ProblemOnce(const std::string& fact) {
    const bool said = std::any_of(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
      return line.size() >= fact.size() &&
             line.compare(line.size() - fact.size(), fact.size(), fact) == 0;
    });
    if (!said) Problem(fact);
  }
  // TRANSLATORS: the first word of a line of `dotlink-cli doctor`: a fact
  // that is neither good nor bad, or one that cannot be known here.
  void Note(const std::string& fact) { m_lines.push_back(Format(Tr("note: %s"), fact.c_str())); }
  std::vector<std::string> Lines() { return std::move(m_lines); }

 private:
  static std::string ProblemLine(const std::string& fact) {
    // TRANSLATORS: the first word of a line of `dotlink-cli doctor`:
    // something stands in the way, and the line says what to do.
    return Format(Tr("problem: %s"), fact.c_str());
  }

  std::vector<std::string> m_lines;
};

// The connect diagnosis's sentence for one bridge that met this obstacle.
std::string ProbeSentence(ProbeReport report) {
  report.bridges = 1;
  return DescribeProbe(report).front();
}

// Why a bridge could not be opened, in the connect diagnosis's words.
std::string OpenFailure(int status) {
  ProbeReport report;
  switch (status) {
    case HID_UART_DEVICE_NOT_FOUND:
      return Tr(kDisplayUnpluggedText);
    case HID_UART_DEVICE_IN_USE:
      report.inUse = 1;
      break;
    case HID_UART_DEVICE_ACCESS_ERROR:
      report.accessDenied = 1;
      break;
    case HID_UART_DEVICE_BUSY:
      report.busy = 1;
      break;
    default:
      report.openFailed = 1;
      break;
  }
  return ProbeSentence(report);
}

// "bridge usb:1-2: " before one of the connect diagnosis's sentences.
std::string OfBridge(const DoctorBridge& bridge, const std::string& sentence) {
  // TRANSLATORS: a bridge's path ("usb:1-2"), then what is said of it.
  return Format(Tr("bridge %s: %s"), bridge.info.path.c_str(), sentence.c_str());
}

void SayBridge(const DoctorBridge& bridge, CDoctorLines& report) {
  const HidDeviceInfo& info = bridge.info;
  std::string name = info.manufacturer;
  if (!info.product.empty()) name += (name.empty() ? "" : " ") + info.product;
  // TRANSLATORS: a bridge whose device tells neither its maker's nor its
  // product's name.
  if (name.empty()) name = Tr("no name");
  // TRANSLATORS: a bridge plugged in: its path ("usb:1-2"), USB id, the
  // maker's and product's names as the device gives them, and its serial.
  report.Ok(info.serial.empty()
                ? Format(Tr("bridge %s (USB id %04x:%04x): %s, without a serial number"),
                         info.path.c_str(), info.vendorId, info.productId, name.c_str())
                : Format(Tr("bridge %s (USB id %04x:%04x): %s, serial %s"), info.path.c_str(),
                         info.vendorId, info.productId, name.c_str(), info.serial.c_str()));
}

// Which driver holds the bridge's interface; for usbfs, which process.
void SayDriver(const DoctorBridge& bridge, const BrlttyFacts& brltty, CDoctorLines& report) {
  const char* path = bridge.info.path.c_str();
  if (!bridge.driverKnown) {
    report.Note(
        Format(Tr("bridge %s: which driver holds its interface cannot be known here"), path));
    return;
  }
  if (bridge.driver == kUsbhidDriver) {
    report.Ok(Format(Tr("bridge %s: the system's HID driver (usbhid) holds its interface, so "
                        "hidraw can reach it"),
                     path));
    return;
  }
  if (bridge.driver.empty()) {
    if (bridge.listed) {
      report.Ok(Format(Tr("bridge %s: no driver holds its interface (BRLTTY leaves a bridge so "
                          "after trying it); the USB transport opens it all the same"),
                       path));
    } else {
      ProbeReport noDriver;
      noDriver.noDriver = 1;
      report.Problem(OfBridge(bridge, ProbeSentence(noDriver)));
    }
    return;
  }
  // Claimed through usbfs, or bound to a driver no bridge should have.
  if (bridge.driver != kUsbfsDriver) {
    report.Problem(Format(Tr("bridge %s: the driver %s holds its interface; unplug the display and "
                             "plug it in again"),
                          path, bridge.driver.c_str()));
    return;
  }
  const bool brlttyHoldsIt = brltty.heldBridge == bridge.info.path;
  for (const NodeHolder& holder : bridge.holders) {
    const std::string fact =
        Format(Tr("bridge %s: %s (process %d) has claimed its interface through usbfs"), path,
               holder.name.c_str(), holder.pid);
    brlttyHoldsIt ? report.Note(fact) : report.Problem(fact);
  }
  if (bridge.holders.empty()) {
    const std::string fact =
        !bridge.nodes.known ? Format(Tr("bridge %s: another program has claimed its interface "
                                        "through usbfs; which one cannot be known here"),
                                     path)
        : bridge.everyoneSeen
            ? Format(Tr("bridge %s: another program has claimed its interface through usbfs"), path)
            : Format(Tr("bridge %s: another program has claimed its interface through usbfs; "
                        "only root may see which (sudo dotlink-cli doctor)"),
                     path);
    brlttyHoldsIt ? report.Note(fact) : report.Problem(fact);
  }
  // BRLTTY lends what it holds (see its line); anything else must let go.
  if (!brlttyHoldsIt) {
    ProbeReport claimed;
    claimed.claimedElsewhere = 1;
    report.Problem(ProbeSentence(claimed));
  }
}

void SayNode(const DoctorBridge& bridge, const std::string& node, int error, CDoctorLines& report) {
  const char* path = bridge.info.path.c_str();
  if (error == 0) {
    report.Ok(Format(Tr("bridge %s: this user may open %s"), path, node.c_str()));
    return;
  }
  report.Problem(Format(Tr("bridge %s: this user may not open %s (%s). Install Dotlink's udev rule "
                           "%s (the dotlink package does), then unplug the display and plug it "
                           "in again."),
                        path, node.c_str(), ErrorText(error).c_str(), kUdevRuleName));
}

// Whether this user may open the bridge's hidraw and usbfs nodes.
void SayAccess(const DoctorBridge& bridge, CDoctorLines& report) {
  const char* path = bridge.info.path.c_str();
  if (!bridge.nodes.known) {
    report.Note(
        Format(Tr("bridge %s: a simulated display: it has no device nodes to check"), path));
    return;
  }
  if (bridge.nodes.hidraw.empty()) {
    report.Note(Format(Tr("bridge %s: it has no hidraw node while the system's HID driver does not "
                          "hold it"),
                       path));
  } else {
    SayNode(bridge, bridge.nodes.hidraw, bridge.hidrawAccess, report);
  }
  if (bridge.nodes.usbfs.empty()) {
    report.Note(Format(Tr("bridge %s: its USB device node cannot be found"), path));
  } else {
    SayNode(bridge, bridge.nodes.usbfs, bridge.usbfsAccess, report);
  }
}

void SayUdevRule(const DoctorFacts& facts, CDoctorLines& report) {
  if (!facts.udevRule.empty()) {
    report.Ok(Format(Tr("the udev rule is installed: %s"), facts.udevRule.c_str()));
    return;
  }
  report.Problem(Format(Tr("the udev rule %s is not installed: install the dotlink package, or "
                           "copy packaging/%s to /etc/udev/rules.d/ and run sudo udevadm control "
                           "--reload-rules, then unplug the display and plug it in again"),
                        kUdevRuleName, kUdevRuleName));
}

bool AnyClaimed(const DoctorFacts& facts) {
  for (const DoctorBridge& bridge : facts.bridges) {
    if (bridge.driverKnown && bridge.driver == kUsbfsDriver) return true;
  }
  return false;
}

void SayBrltty(const DoctorFacts& facts, CDoctorLines& report) {
  const BrlttyFacts& brltty = facts.brltty;
  switch (brltty.error.kind) {
    case EBrailleServerError::None:
      break;
    case EBrailleServerError::NotRunning:
      report.Ok(Tr("BRLTTY is not running (BrlAPI does not answer)"));
      return;
    case EBrailleServerError::Refused: {
      const std::string fact = Format(
          Tr("BRLTTY is running, but BrlAPI would not let this user in (%s), so it would not lend "
             "a display it holds. Let this user use BrlAPI (log in at the computer itself, or "
             "join the brlapi group)."),
          brltty.error.message.c_str());
      AnyClaimed(facts) ? report.Problem(fact) : report.Note(fact);
      return;
    }
    case EBrailleServerError::Busy:
    case EBrailleServerError::Other:
      report.Note(
          Format(Tr("BRLTTY could not be asked what it holds (%s)"), brltty.error.message.c_str()));
      return;
  }
  const BrailleServerDevice& device = brltty.device;
  report.Note(Format(device.online
                         ? Tr("BRLTTY is running with the driver %s on the device %s, which it "
                              "has open")
                         : Tr("BRLTTY is running with the driver %s on the device %s, which it "
                              "does not have open now"),
                     device.driverName.c_str(), device.identifier.c_str()));
  if (brltty.heldBridge.empty()) {
    report.Ok(Tr("BRLTTY's device is none of the bridges, so it leaves them alone"));
  } else if (!device.online) {
    LoanOutcome probing;
    probing.state = ELoan::Probing;
    report.Problem(DescribeLoan(probing, false).front());
  } else if (facts.mayBorrow) {
    report.Ok(Format(Tr("BRLTTY holds bridge %s and would lend it: Dotlink borrows it while "
                        "connected and gives it back"),
                     brltty.heldBridge.c_str()));
  } else {
    report.Problem(Format(Tr("BRLTTY holds bridge %s, and with --no-borrow Dotlink leaves it to "
                             "BRLTTY: leave out --no-borrow to borrow it"),
                          brltty.heldBridge.c_str()));
  }
}

void SayRealtime(const RealtimeScheduling& realtime, CDoctorLines& report) {
  switch (realtime.state) {
    case ERealtime::Granted:
      report.Ok(
          Format(Tr("RealtimeKit grants the transfers real-time priority %d"), realtime.priority));
      return;
    case ERealtime::Refused:
      report.Note(Format(Tr("RealtimeKit refused real-time priority (%s): the transfers run at "
                            "normal priority, and a very busy computer may hold them up"),
                         realtime.reason.c_str()));
      return;
    case ERealtime::NotAvailable:
    case ERealtime::NotAsked:
      break;
  }
  report.Note(Format(Tr("RealtimeKit is not available (%s): the transfers run at normal "
                        "priority, and a very busy computer may hold them up; the rtkit package "
                        "provides it"),
                     realtime.reason.c_str()));
}

// The transport of the probe's connection, or else the one a bridge was
// opened through for its chip.
void SayTransport(const DoctorFacts& facts, CDoctorLines& report) {
  std::string transport = facts.transport;
  for (const DoctorBridge& bridge : facts.bridges) {
    if (transport.empty()) transport = bridge.transport;
  }
  if (transport.empty()) {
    report.Note(Tr("which transport Dotlink would use cannot be told: no bridge could be opened"));
    return;
  }
  // TRANSLATORS: "usb", or "hidraw" with why in brackets (English).
  report.Ok(Format(Tr("Dotlink reaches the display through the transport %s"), transport.c_str()));
}

void SayChip(const DoctorBridge& bridge, CDoctorLines& report) {
  const char* path = bridge.info.path.c_str();
  if (!bridge.listed) {
    report.Note(
        Format(Tr("bridge %s: its chip cannot be read while Dotlink cannot open it"), path));
  } else if (bridge.openStatus != HID_UART_SUCCESS) {
    report.Problem(OfBridge(bridge, OpenFailure(bridge.openStatus)));
  } else if (!bridge.versionRead) {
    report.Problem(Format(Tr("bridge %s: its chip did not answer the request for its version; "
                             "unplug the display and plug it in again"),
                          path));
  } else if (bridge.partNumber == cp2110::kPartNumberCp2110) {
    report.Ok(Format(Tr("bridge %s: its chip is a CP2110 (part number 0x%02X), version %u"), path,
                     bridge.partNumber, static_cast<unsigned>(bridge.version)));
  } else {
    report.Problem(Format(Tr("bridge %s: its chip reports part number 0x%02X, version %u: not a "
                             "CP2110, which Dotlink may not be able to talk through"),
                          path, bridge.partNumber, static_cast<unsigned>(bridge.version)));
  }
}

void SayProbe(const DoctorFacts& facts, CDoctorLines& report) {
  if (!facts.connected) {
    report.Problem(Tr("no display answered the connect probe"));
    for (const std::string& reason : facts.failure) report.ProblemOnce(reason);
    return;
  }
  report.Ok(Tr("a display answered the connect probe"));
  if (!facts.borrowed) return;
  report.Ok(Tr("the display was borrowed from BRLTTY for the probe"));
  if (facts.givenBack) {
    report.Ok(Tr(kGivenBackText));
  } else {
    report.Problem(Tr(kNotTakenBackText));
  }
}

}  // namespace

std::vector<std::string> DoctorReport(const DoctorFacts& facts) {
  CDoctorLines report;
  if (facts.bridges.empty()) report.Problem(DescribeProbe(ProbeReport()).front());
  for (const DoctorBridge& bridge : facts.bridges) {
    SayBridge(bridge, report);
    SayDriver(bridge, facts.brltty, report);
    SayAccess(bridge, report);
  }
  SayUdevRule(facts, report);
  SayBrltty(facts, report);
  SayRealtime(facts.realtime, report);
  SayTransport(facts, report);
  for (const DoctorBridge& bridge : facts.bridges) SayChip(bridge, report);
  SayProbe(facts, report);
  return report.Lines();
}

int RunDoctor(bool mayBorrow, bool verbose) {
  const DoctorFacts facts = GatherDoctorFacts(mayBorrow, verbose);
  for (const std::string& line : DoctorReport(facts)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return facts.connected ? kExitOk : kExitNoDisplay;
}

}  // namespace dotlink
