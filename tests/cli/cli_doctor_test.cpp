// SPDX-License-Identifier: GPL-3.0-or-later
// `dotlink-cli doctor` in process on a table of desks: an emulated bridge
// over either transport with its faults, a desk that tells its device
// nodes, permissions and the processes holding them, a fake BRLTTY, and the
// tests' system bus, where no RealtimeKit answers. Each desk's report must
// say its facts in order, one per line, each with its first word, and the
// exit status must say whether a display answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "cli/desk_facts.h"
#include "cli/exit_status.h"
#include "cli/program.h"
#include "hiduart/usb_interface.h"
#include "sim/emulated_bridges.h"
#include "tests/cli/cli_fixture.h"
#include "tests/worker/fake_brltty.h"
#include "worker/braille_server.h"

namespace {

using cli_test::CliTest;
using dotlink::sim::BridgeFaults;

// The desk of the emulated bridges: bridge "sim:N" has the hidraw node
// /dev/hidrawN while usbhid holds it, and the USB device node
// /dev/bus/usb/001/00(N+2); its driver is the emulated bridge's own.
class CFakeDesk final : public dotlink::IDeskFacts {
 public:
  // Keeps only a reference to the bridges, so the desk must not outlive them; in Doctor it is
  // declared after them and so goes first.
  explicit CFakeDesk(dotlink::sim::CEmulatedBridges& bridges) : m_bridges(bridges) {}

  // AccessError answers EACCES for any node named here and 0 for any other; the NoPermission case
  // closes both the hidraw and the usbfs node of bridge sim:0.
  std::set<std::string> closed;              // nodes this user may not open
  // HoldersOf returns this same list whatever node it is asked about, so one entry such as {4242,
  // "brltty"} is reported for the bridge's USB node.
  std::vector<dotlink::NodeHolder> holders;  // of every claimed bridge's USB node
  // Copied into HoldersOf's out-flag; false models a user who cannot see every holder, as in the
  // ClaimedNotRoot case.
  bool everyoneSeen = true;
  // Doctor clears this for a case whose udevRule is false, and the NoBridge case then expects the
  // not-installed problem line.
  std::string udevRule = "/usr/lib/udev/rules.d/70-dotlink-bridge.rules";

  // A path that is not an emulated bridge's, or is past the last one, gets default nodes with
  // known left false. For sim:0 held by usbhid this gives /dev/hidraw0 and /dev/bus/usb/001/002,
  // the nodes the DisplayAnswers case expects.
  dotlink::BridgeNodes NodesOf(const std::string& path) override {
    dotlink::BridgeNodes nodes;
    const std::optional<std::size_t> index = Index(path);
    if (!index) return nodes;
    nodes.known = true;
    // The hidraw node exists only while usbhid holds the interface, so the noDriver faults give no
    // hidraw node and the report says so.
    if (m_bridges.Bridge(*index).Driver() == dotlink::kUsbhidDriver)
      nodes.hidraw = "/dev/hidraw" + std::to_string(*index);
    nodes.usbfs = "/dev/bus/usb/001/00" + std::to_string(*index + 2);
    return nodes;
  }
  // For an unknown path this returns false and leaves *driver as the caller set it.
  bool DriverOf(const dotlink::HidDeviceInfo& bridge, std::string* driver) override {
    const std::optional<std::size_t> index = Index(bridge.path);
    if (index) *driver = m_bridges.Bridge(*index).Driver();
    return index.has_value();
  }
  int AccessError(const std::string& node) override { return closed.count(node) ? EACCES : 0; }
  std::vector<dotlink::NodeHolder> HoldersOf(const std::string&, bool* seen) override {
    *seen = everyoneSeen;
    return holders;
  }
  std::string InstalledUdevRule() override { return udevRule; }

 private:
  // rfind at position 0 is a prefix test; for "sim:0" the digits after the prefix give 0, and an
  // index at or past Count() is treated as unknown.
  std::optional<std::size_t> Index(const std::string& path) const {
    const std::string prefix = dotlink::sim::kPathPrefix;
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    const std::size_t index = std::stoul(path.substr(prefix.size()));
    if (index >= m_bridges.Count()) return std::nullopt;
    return index;
  }

  dotlink::sim::CEmulatedBridges& m_bridges;
};

// The defaults describe a healthy desk: hidraw transport, one bridge, no faults, nodes open, every
// holder visible, the udev rule installed, no BRLTTY and exit status kExitOk. Each instantiated
// case sets only the fields where it differs.
struct DoctorCase {
  const char* name;
  dotlink::ETransport transport = dotlink::ETransport::Hidraw;
  bool bridge = true;  // one emulated bridge plugged in, or none
  BridgeFaults faults{};
  // The desk.
  std::set<std::string> closed{};
  std::vector<dotlink::NodeHolder> holders{};
  bool everyoneSeen = true;
  bool udevRule = true;
  // When true, Doctor attaches the fake BRLTTY to bridge 0, so such a case also needs bridge true.
  bool brltty = false;  // BRLTTY shows braille on the bridge
  bool noBorrow = false;
  // Found in this order, each search starting where the previous text was found; absent texts must
  // appear nowhere on standard output.
  std::vector<const char*> lines{};   // on standard output, in this order
  std::vector<const char*> absent{};  // nowhere on standard output
  int status = kExitOk;
};

// The three BRLTTY fields keep these defaults when the case runs without a fake BRLTTY.
struct DoctorRun {
  int status = -1;
  std::string out;
  std::string err;
  int brlttySuspends = 0;
  bool brlttyOnline = false;
  bool brlttySuspended = false;
};

// Runs the whole program on virtual time with this case's bridges, fake BRLTTY and desk installed
// as the program's globals, and captures both output streams around the one call.
DoctorRun Doctor(const DoctorCase& c) {
  dotlink::CVirtualClock clock;
  dotlink::CScopedClock scopedClock(clock);
  dotlink::sim::CEmulatedBridges bridges(c.transport);
  if (c.bridge) {
    dotlink::sim::BridgeOptions options;
    options.faults = c.faults;
    bridges.AddBridge(options).UseMemoryStorage(dotlink::sim::StorageId::UDisk);
  }
  std::unique_ptr<fake_brltty::CFakeBrltty> brltty;
  if (c.brltty) {
    // The fake BRLTTY is registered as the braille server before the program runs, so the doctor
    // finds it holding bridge 0.
    brltty = std::make_unique<fake_brltty::CFakeBrltty>(&bridges.Bridge(0), fake_brltty::Options());
    dotlink::SetBrailleServer(brltty.get());
  }
  CFakeDesk desk(bridges);
  desk.closed = c.closed;
  desk.holders = c.holders;
  desk.everyoneSeen = c.everyoneSeen;
  if (!c.udevRule) desk.udevRule.clear();
  dotlink::SetHidBackend(&bridges);
  dotlink::SetDeskFacts(&desk);
  std::vector<const char*> argv = {"dotlink-cli"};
  if (c.noBorrow) argv.push_back("--no-borrow");
  argv.push_back("doctor");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  DoctorRun run;
  // argv is built as a vector so --no-borrow can come before the command, as the program's usage
  // puts options first.
  run.status = dotlink::RunDotlinkCli(static_cast<int>(argv.size()), argv.data());
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  // The globals point at this function's locals, which die at return, so each is reset to null
  // before anything else can use them; the server is reset only when one was set.
  dotlink::SetDeskFacts(nullptr);
  dotlink::SetHidBackend(nullptr);
  if (brltty) {
    dotlink::SetBrailleServer(nullptr);
    // Read after the run, so these show what the whole doctor did to BRLTTY: how often it was
    // asked to lend, and whether it ended online and not suspended.
    run.brlttySuspends = brltty->Suspends();
    run.brlttyOnline = brltty->Online();
    run.brlttySuspended = brltty->Suspended();
  }
  return run;
}

// Starts from default faults and lets a captureless lambda set the few that a case needs; such
// lambdas convert to this plain function pointer.
BridgeFaults WithFaults(void (*set)(BridgeFaults&)) {
  BridgeFaults faults;
  set(faults);
  return faults;
}

// googletest prints a parameter with this function, so a failing case is named by its name, not
// dumped as bytes.
void PrintTo(const DoctorCase& c, std::ostream* out) { *out << c.name; }

class CliDoctor : public testing::TestWithParam<DoctorCase> {};

// Checks the exit status, the expected lines in order, the absent texts, the shape of every line,
// that the last line matches the status, and the RealtimeKit note.
TEST_P(CliDoctor, SaysEachFactInOrder) {
  const DoctorCase& c = GetParam();
  const DoctorRun run = Doctor(c);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  std::size_t from = 0;
  for (const char* line : c.lines) {
    const std::size_t at = run.out.find(line, from);
    EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << run.out;
    // A missing text leaves the position unchanged, so the texts after it are still searched from
    // the last match.
    if (at != std::string::npos) from = at;
  }
  for (const char* text : c.absent) {
    EXPECT_EQ(run.out.find(text), std::string::npos) << text << "\n" << run.out;
  }
  // One fact per line, each led by its word, and no fact twice, of a
  // bridge or of all.
  std::istringstream lines(run.out);
  // Every fact seen so far, each compared with the next one to catch a fact said twice.
  std::vector<std::string> facts;
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(line.starts_with("ok: ") || line.starts_with("problem: ") ||
                line.starts_with("note: "))
        << line;
    // find returns the first ": ", the one after the leading word, so "ok: bridge sim:0: X" yields
    // "bridge sim:0: X".
    const std::string fact = line.substr(line.find(": ") + 2);
    for (const std::string& before : facts) {
      // Comparing endings both ways catches a fact said once for a bridge and once for all, such
      // as "bridge sim:0: X" and "X".
      EXPECT_FALSE(before.ends_with(fact) || fact.ends_with(before)) << "said twice: " << fact;
    }
    facts.push_back(fact);
    // Only the final line is kept: the status check below reads it as the probe's result.
    last = line;
  }
  // The probe's result comes last.
  EXPECT_EQ(last.starts_with("ok: "), c.status == kExitOk) << run.out;
  // RealtimeKit is asked on the tests' system bus, where nothing answers.
  EXPECT_NE(run.out.find("\nnote: RealtimeKit is not available (no system bus"), std::string::npos)
      << run.out;
}

// Uses the USB transport and a fake BRLTTY holding bridge 0; the doctor may borrow the display
// only for its connect probe, so exactly one suspend is expected, with BRLTTY given the display
// back and online at the end.
TEST(CliDoctorBrltty, ReadsWhatBrlttyHoldsAndOnlyTheProbeBorrowsIt) {
  DoctorCase c;
  c.name = "Brltty";
  c.transport = dotlink::ETransport::Usb;
  c.brltty = true;
  const DoctorRun run = Doctor(c);
  EXPECT_EQ(run.status, kExitOk) << run.out << run.err;
  // Asked to lend once, by the probe, and given back at its end.
  EXPECT_EQ(run.brlttySuspends, 1);
  EXPECT_FALSE(run.brlttySuspended);
  EXPECT_TRUE(run.brlttyOnline);
  EXPECT_NE(run.err.find("dotlink-cli: The display is given back to BRLTTY.\n"), std::string::npos)
      << run.err;
}

// Shared by several cases; each expected text is matched as a substring, so a text without its
// trailing newline also matches a longer line.
constexpr const char* kBridgeLine =
    "ok: bridge sim:0 (USB id 10c4:ea80): Dotlink Emulated HID-to-UART bridge, serial SIM0001\n";
constexpr const char* kChipLine =
    "ok: bridge sim:0: its chip is a CP2110 (part number 0x0A), version 1\n";
// The probe's result: kAnswered goes with kExitOk and kNoAnswer with kExitNoDisplay, as the
// last-line check requires.
constexpr const char* kAnswered = "ok: a display answered the connect probe\n";
constexpr const char* kNoAnswer = "problem: no display answered the connect probe\n";
constexpr const char* kBrlttyNotRunning = "ok: BRLTTY is not running (BrlAPI does not answer)\n";

// The name generator turns each case's name into its test name, so the names must be unique and
// usable in test names.
INSTANTIATE_TEST_SUITE_P(
    Desks, CliDoctor,
    testing::Values(
        DoctorCase{.name = "DisplayAnswers",
                   .lines = {kBridgeLine,
                             "ok: bridge sim:0: the system's HID driver (usbhid) holds its "
                             "interface, so hidraw can reach it\n",
                             "ok: bridge sim:0: this user may open /dev/hidraw0\n",
                             "ok: bridge sim:0: this user may open /dev/bus/usb/001/002\n",
                             "ok: the udev rule is installed: "
                             "/usr/lib/udev/rules.d/70-dotlink-bridge.rules\n",
                             kBrlttyNotRunning, "note: RealtimeKit is not available",
                             "ok: Dotlink reaches the display through the transport hidraw\n",
                             kChipLine, kAnswered},
                   .absent = {"problem:"}},
        DoctorCase{.name = "NoBridge",
                   .bridge = false,
                   .udevRule = false,
                   .lines = {"problem: No bridge found: no USB device with id 10c4:ea80 is "
                             "plugged in.",
                             "problem: the udev rule 70-dotlink-bridge.rules is not installed: "
                             "install the dotlink package, or copy "
                             "packaging/70-dotlink-bridge.rules to /etc/udev/rules.d/",
                             kBrlttyNotRunning, "note: RealtimeKit is not available",
                             "note: which transport Dotlink would use cannot be told: no bridge "
                             "could be opened\n",
                             kNoAnswer},
                   .status = kExitNoDisplay},
        DoctorCase{.name = "NoPermission",
                   .faults = WithFaults([](BridgeFaults& f) {
                     // The bridge refuses to open with AccessDenied while both its nodes are
                     // closed, so the report blames permissions on each node and on the bridge.
                     f.openError = dotlink::HidOpenError::AccessDenied;
                   }),
                   .closed = {"/dev/hidraw0", "/dev/bus/usb/001/002"},
                   .lines = {kBridgeLine,
                             "problem: bridge sim:0: this user may not open /dev/hidraw0 "
                             "(Permission denied). Install Dotlink's udev rule "
                             "70-dotlink-bridge.rules (the dotlink package does), then unplug "
                             "the display and plug it in again.\n",
                             "problem: bridge sim:0: this user may not open /dev/bus/usb/001/002 "
                             "(Permission denied).",
                             "note: which transport Dotlink would use cannot be told",
                             "problem: bridge sim:0: A bridge was found, but this user may not "
                             "open it (permission denied).",
                             kNoAnswer},
                   .status = kExitNoDisplay},
        // BRLTTY left the bridge without a driver: hidraw cannot reach it,
        // the USB transport claims it.
        DoctorCase{.name = "NoDriverOverHidraw",
                   .faults = WithFaults([](BridgeFaults& f) { f.noDriver = true; }),
                   .lines = {kBridgeLine,
                             "problem: bridge sim:0: A bridge is plugged in, but no driver holds "
                             "it: BRLTTY leaves a bridge so after trying it. Unplug the display "
                             "and plug it in again, then connect again.\n",
                             "note: bridge sim:0: it has no hidraw node while the system's HID "
                             "driver does not hold it\n",
                             "ok: bridge sim:0: this user may open /dev/bus/usb/001/002\n",
                             "note: bridge sim:0: its chip cannot be read while Dotlink cannot "
                             "open it\n",
                             kNoAnswer},
                   .status = kExitNoDisplay},
        DoctorCase{.name = "NoDriverOverUsb",
                   .transport = dotlink::ETransport::Usb,
                   .faults = WithFaults([](BridgeFaults& f) { f.noDriver = true; }),
                   .lines = {kBridgeLine,
                             "ok: bridge sim:0: no driver holds its interface (BRLTTY leaves a "
                             "bridge so after trying it); the USB transport opens it all the "
                             "same\n",
                             "note: bridge sim:0: it has no hidraw node",
                             "ok: Dotlink reaches the display through the transport usb\n",
                             kChipLine, kAnswered},
                   .absent = {"problem:"}},
        // Another program claimed the bridge, and this user may not see
        // which.
        DoctorCase{.name = "ClaimedNotRoot",
                   .faults = WithFaults([](BridgeFaults& f) { f.claimedElsewhere = true; }),
                   .everyoneSeen = false,
                   .lines = {kBridgeLine,
                             "problem: bridge sim:0: another program has claimed its interface "
                             "through usbfs; only root may see which (sudo dotlink-cli doctor)\n",
                             "problem: A bridge (USB id 10c4:ea80) is plugged in, but another "
                             "program has taken it from the system's HID driver.",
                             kBrlttyNotRunning, kNoAnswer},
                   .status = kExitNoDisplay},
        DoctorCase{.name = "BrlttyHolds",
                   .transport = dotlink::ETransport::Usb,
                   .holders = {{4242, "brltty"}},
                   .brltty = true,
                   .lines = {kBridgeLine,
                             "note: bridge sim:0: brltty (process 4242) has claimed its "
                             "interface through usbfs\n",
                             "note: BRLTTY is running with the driver HandyTech on the device "
                             "usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80+serialNumber="
                             "SIM0001, which it has open\n",
                             "ok: BRLTTY holds bridge sim:0 and would lend it: Dotlink borrows it "
                             "while connected and gives it back\n",
                             "ok: Dotlink reaches the display through the transport usb\n",
                             "note: bridge sim:0: its chip cannot be read while Dotlink cannot "
                             "open it\n",
                             kAnswered, "ok: the display was borrowed from BRLTTY for the probe\n",
                             "ok: The display is given back to BRLTTY.\n"},
                   .absent = {"problem:"}},
        DoctorCase{.name = "BrlttyHoldsNoBorrow",
                   .transport = dotlink::ETransport::Usb,
                   .holders = {{4242, "brltty"}},
                   .brltty = true,
                   .noBorrow = true,
                   .lines = {"problem: BRLTTY holds bridge sim:0, and with --no-borrow Dotlink "
                             "leaves it to BRLTTY",
                             kNoAnswer},
                   .status = kExitNoDisplay},
        // The chip answers, the display behind it does not.
        DoctorCase{.name = "SilentDisplay",
                   .faults = WithFaults([](BridgeFaults& f) { f.silent = true; }),
                   .lines = {kBridgeLine, kChipLine, kNoAnswer,
                             "problem: A bridge was opened, but no display answered."},
                   .status = kExitNoDisplay}),
    [](const auto& info) { return std::string(info.param.name); });

// The command takes no operand.
TEST(CliDoctorUsage, TakesNoOperand) {
  // An operand after doctor is a usage error: nothing on standard output, exit status kExitUsage
  // and the command's usage line on standard error.
  const char* argv[] = {"dotlink-cli", "doctor", "/U Disk"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = dotlink::RunDotlinkCli(3, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, kExitUsage);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("dotlink-cli [OPTIONS] doctor\n"), std::string::npos) << err;
}

// The program itself on a simulated display, with the system's own desk,
// which can tell nothing of an emulated bridge's nodes: in the
// pseudo-language every line comes whole from the catalogue, and in German
// it reads so.
TEST_F(CliTest, DoctorSpeaksTheUsersLanguage) {
  // This runs the program as CliTest does, through Cli, with the pseudo-language picked by
  // LANGUAGE.
  m_language = {{"LANGUAGE", "en@pseudo"}};
  const cli_test::CliRun pseudo = Cli({"doctor"});
  EXPECT_EQ(pseudo.status, kExitOk) << pseudo.out << pseudo.err;
  // At least eight lines are expected, so the check below looks at a full report rather than an
  // empty one.
  EXPECT_GE(std::count(pseudo.out.begin(), pseudo.out.end(), '\n'), 8) << pseudo.out;
  // Outside the brackets only newlines may be left, as this test expects for the pseudo-language
  // when every line comes whole from the catalogue.
  EXPECT_EQ(cli_test::OutsideBrackets(pseudo.out).find_first_not_of('\n'), std::string::npos)
      << pseudo.out;

  m_language = {{"LANGUAGE", "de"}};
  const cli_test::CliRun german = Cli({"doctor"});
  EXPECT_EQ(german.status, kExitOk) << german.out << german.err;
  EXPECT_TRUE(
      german.out.starts_with("ok: Brücke sim:0 (USB-ID 10c4:ea80): Dotlink Emulated "
                             "HID-to-UART bridge, Seriennummer SIM0001\n"))
      << german.out;
  // Each text starts with a newline, so it must begin a line of its own and cannot match the
  // report's first line, which the check above covers.
  for (const char* line :
       {"\nHinweis: Brücke sim:0: eine simulierte Braillezeile: Sie hat keine Geräteknoten zum "
        "Prüfen\n",
        "\nok: Brücke sim:0: Ihr Chip ist ein CP2110 (Teilenummer 0x0A), Version 1\n",
        "\nok: Eine Braillezeile hat auf den Verbindungstest geantwortet\n"}) {
    EXPECT_NE(german.out.find(line), std::string::npos) << line << german.out;
  }
}

}  // namespace
