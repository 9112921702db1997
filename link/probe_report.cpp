// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/probe_report.h"

#include <cstdio>

#include "hiduart/bridge_ids.h"

namespace dotlink {

namespace {

// "10c4:ea80", or "10c4:ea80 or 1234:5678" with extra ids configured.
std::string IdText() {
  std::string text;
  for (const BridgeId& id : SupportedBridgeIds()) {
    char one[16];
    std::snprintf(one, sizeof one, "%04x:%04x", id.vendorId, id.productId);
    if (!text.empty()) text += " or ";
    text += one;
  }
  return text;
}

// "A bridge was" or "2 bridges were".
std::string Bridges(std::uint32_t count) {
  return count == 1 ? "A bridge was" : std::to_string(count) + " bridges were";
}

}  // namespace

std::vector<std::string> DescribeProbe(const ProbeReport& report) {
  std::vector<std::string> lines;
  if (report.inUse != 0) lines.push_back(kDisplayInUseText);
  if (report.claimedElsewhere != 0) {
    lines.push_back(
        (report.claimedElsewhere == 1
             ? std::string("A bridge (USB id ") + IdText() + ") is"
             : std::to_string(report.claimedElsewhere) + " bridges (USB id " + IdText() + ") are") +
        " plugged in, but another program has taken it from the system's HID driver. That is "
        "usually BRLTTY, the braille driver service; see Troubleshooting in Dotlink's README to "
        "keep "
        "it off this device.");
  }
  if (report.accessDenied != 0) {
    lines.push_back(Bridges(report.accessDenied) +
                    " found, but this user may not open it (permission denied). Install Dotlink's "
                    "udev rule 70-dotlink-bridge.rules (the dotlink package does), then unplug the "
                    "display and plug it in again.");
  }
  if (report.busy != 0) {
    lines.push_back(Bridges(report.busy) +
                    " found, but another program holds it open. Close that program (BRLTTY or "
                    "another Dotlink), then connect again.");
  }
  if (report.openFailed != 0) {
    lines.push_back(Bridges(report.openFailed) +
                    " found, but it could not be opened or set up. Unplug it, plug it in again and "
                    "connect again.");
  }
  if (report.opened != 0) {
    lines.push_back(Bridges(report.opened) +
                    " opened, but no display answered. Check that the display is switched on and "
                    "its cable is in, then connect again.");
  }
  if (lines.empty()) {
    lines.push_back(report.bridges == 0
                        ? "No bridge found: no USB device with id " + IdText() +
                              " is plugged in. Check the display's cable and that the display is "
                              "switched on."
                        : std::string("No display answered."));
  }
  return lines;
}

}  // namespace dotlink
