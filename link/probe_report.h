// SPDX-License-Identifier: GPL-3.0-or-later
// What the last connect attempt met on its way to a display, and the plain
// words that tell the user which obstacle held: a display another Dotlink
// program is using, no bridge, a bridge another program has claimed, a
// bridge this user may not open, a bridge held by another program, or a
// bridge whose display did not answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/translation.h"

namespace dotlink {

// Said when a display is in use by another Dotlink program (that program
// holds its bridge's lock).
constexpr const char* kDisplayInUseText = N_("The display is in use by another Dotlink program.");
// Said when a connection ended because its bridge is no longer plugged in.
constexpr const char* kDisplayUnpluggedText = N_("The display was unplugged.");
// Said when a connection ended while its bridge is still plugged in.
constexpr const char* kConnectionLostText =
    N_("The connection to the display was lost. Press Connect to connect again.");

// A bridge as the USB bus lists it.
struct BridgeIdentity {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string serial;
};

struct ProbeReport {
  std::uint32_t bridges = 0;           // supported bridges listed as HID devices
  std::uint32_t inUse = 0;             // another Dotlink program holds them
  std::uint32_t claimedElsewhere = 0;  // attached, but another program claimed their interface
  std::vector<BridgeIdentity> claimedBridges;  // which
  std::uint32_t noDriver = 0;      // attached, no driver holds them, and this transport needs one
  std::uint32_t accessDenied = 0;  // the system refused to open them (permissions)
  std::uint32_t busy = 0;          // another program holds them open
  std::uint32_t openFailed = 0;    // could not be opened or set up for another reason
  std::uint32_t opened = 0;        // opened and set up for the probe
};

// After a failed connect attempt: one line per obstacle met, most telling
// first. Never empty when no bridge answered.
std::vector<std::string> DescribeProbe(const ProbeReport& report);

// After a connection was lost: why, from a fresh count of the bridges
// (Enumerate, nothing opened): another program took the bridge, the display
// was unplugged, or the connection broke with the bridge still there. One
// line.
std::vector<std::string> DescribeLoss(const ProbeReport& report);

}  // namespace dotlink
