// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/probe_report.h"

#include <cstdio>

#include "base/translation.h"
#include "hiduart/bridge_ids.h"

namespace dotlink {

namespace {

// "10c4:ea80", or "10c4:ea80 or 1234:5678" with extra ids configured.
std::string IdText() {
  // Each id is joined on through the translated "%s or %s", so three ids read "a or b or c". With
  // no ids the text stays empty.
  std::string text;
  for (const BridgeId& id : SupportedBridgeIds()) {
    char one[16];
    std::snprintf(one, sizeof one, "%04x:%04x", id.vendorId, id.productId);
    // TRANSLATORS: two USB ids of bridges, "10c4:ea80 or 1234:5678".
    text = text.empty() ? std::string(one) : Format(Tr("%s or %s"), text.c_str(), one);
  }
  return text;
}

// One obstacle met by `count` bridges: the sentence for one bridge, or for
// several with their number.
std::string Bridges(std::uint32_t count, const char* one, const char* several) {
  // One bridge gets the sentence without a number. Any other count is formatted into the plural
  // sentence, which each caller has already chosen with TrN for that same count.
  return count == 1 ? std::string(one) : Format(several, static_cast<unsigned>(count));
}

// Bridges plugged in but taken from the system's HID driver by another
// program.
std::string ClaimedElsewhere(unsigned count) {
  // The ids are built once and used by either sentence.
  const std::string ids = IdText();
  // The plural sentence takes the count before the ids, matching the order of its %u and %s.
  return count == 1
             ? Format(Tr("A bridge (USB id %s) is plugged in, but another program has taken it "
                         "from the system's HID driver. That is usually BRLTTY, the braille driver "
                         "service; see Troubleshooting in Dotlink's README to keep it off this "
                         "device."),
                      ids.c_str())
             : Format(TrN("%u bridge (USB id %s) is plugged in, but another program has taken it "
                          "from the system's HID driver. That is usually BRLTTY, the braille "
                          "driver service; see Troubleshooting in Dotlink's README to keep it off "
                          "this device.",
                          "%u bridges (USB id %s) are plugged in, but another program has taken "
                          "it from the system's HID driver. That is usually BRLTTY, the braille "
                          "driver service; see Troubleshooting in Dotlink's README to keep it off "
                          "this device.",
                          count),
                      count, ids.c_str());
}

// Bridges left without a driver, which hidraw cannot reach.
std::string NoDriver(unsigned count) {
  // Unlike the sentences about a claimed bridge, these carry no USB ids.
  return Bridges(
      count,
      Tr("A bridge is plugged in, but no driver holds it: BRLTTY leaves a bridge so after trying "
         "it. Unplug the display and plug it in again, then connect again."),
      TrN("%u bridge is plugged in, but no driver holds it: BRLTTY leaves a bridge so after "
          "trying it. Unplug the display and plug it in again, then connect again.",
          "%u bridges are plugged in, but no driver holds them: BRLTTY leaves a bridge so after "
          "trying it. Unplug the display and plug it in again, then connect again.",
          count));
}

}  // namespace

std::vector<std::string> DescribeProbe(const ProbeReport& report) {
  std::vector<std::string> lines;
  // Each nonzero counter adds its own line in this fixed order, so an attempt that met several
  // obstacles reports all of them. The in-use text is only marked for translation where it is
  // defined and is translated here.
  if (report.inUse != 0) lines.push_back(Tr(kDisplayInUseText));
  if (report.claimedElsewhere != 0) lines.push_back(ClaimedElsewhere(report.claimedElsewhere));
  if (report.noDriver != 0) lines.push_back(NoDriver(report.noDriver));
  // Permission refusals are listed before bridges held open by another program and before other
  // open failures.
  if (report.accessDenied != 0) {
    // The count is narrowed to unsigned to match the %u that the plural sentences format.
    const unsigned count = report.accessDenied;
    lines.push_back(Bridges(
        count,
        Tr("A bridge was found, but this user may not open it (permission denied). Install "
           "Dotlink's udev rule 70-dotlink-bridge.rules (the dotlink package does), then unplug "
           "the display and plug it in again."),
        TrN("%u bridge was found, but this user may not open it (permission denied). Install "
            "Dotlink's udev rule 70-dotlink-bridge.rules (the dotlink package does), then unplug "
            "the display and plug it in again.",
            "%u bridges were found, but this user may not open it (permission denied). Install "
            "Dotlink's udev rule 70-dotlink-bridge.rules (the dotlink package does), then unplug "
            "the display and plug it in again.",
            count)));
  }
  if (report.busy != 0) {
    const unsigned count = report.busy;
    lines.push_back(Bridges(
        count,
        Tr("A bridge was found, but another program holds it open. Close that program (BRLTTY "
           "or another Dotlink), then connect again."),
        TrN("%u bridge was found, but another program holds it open. Close that program (BRLTTY "
            "or another Dotlink), then connect again.",
            "%u bridges were found, but another program holds it open. Close that program "
            "(BRLTTY or another Dotlink), then connect again.",
            count)));
  }
  if (report.openFailed != 0) {
    const unsigned count = report.openFailed;
    lines.push_back(Bridges(
        count,
        Tr("A bridge was found, but it could not be opened or set up. Unplug it, plug it in "
           "again and connect again."),
        TrN("%u bridge was found, but it could not be opened or set up. Unplug it, plug it in "
            "again and connect again.",
            "%u bridges were found, but it could not be opened or set up. Unplug it, plug it in "
            "again and connect again.",
            count)));
  }
  // This counts bridges that were opened and set up for the probe, so it is listed after every
  // obstacle that stopped an open.
  if (report.opened != 0) {
    const unsigned count = report.opened;
    lines.push_back(Bridges(
        count,
        Tr("A bridge was opened, but no display answered. Check that the display is switched on "
           "and its cable is in, then connect again."),
        TrN("%u bridge was opened, but no display answered. Check that the display is switched "
            "on and its cable is in, then connect again.",
            "%u bridges were opened, but no display answered. Check that the display is "
            "switched on and its cable is in, then connect again.",
            count)));
  }
  // This is reached only when every counter above is zero. With bridges at 0 the user is told no
  // bridge with the supported ids is plugged in. With, say, 2 bridges listed but none opened,
  // refused or held, the user is told only that no display answered.
  if (lines.empty()) {
    lines.push_back(report.bridges == 0
                        ? Format(Tr("No bridge found: no USB device with id %s is plugged in. "
                                    "Check the display's cable and that the display is "
                                    "switched on."),
                                 IdText().c_str())
                        : std::string(Tr("No display answered.")));
  }
  return lines;
}

// This always gives exactly one line, by priority: a claim by another program first, then a bridge
// without a driver, else whether any bridge is still listed.
std::vector<std::string> DescribeLoss(const ProbeReport& report) {
  if (report.claimedElsewhere != 0) return {ClaimedElsewhere(report.claimedElsewhere)};
  if (report.noDriver != 0) return {NoDriver(report.noDriver)};
  // For example, a fresh count of 0 bridges gives the unplugged text, and 1 bridge with neither
  // obstacle gives the lost-connection text; the chosen constant is translated here.
  return {Tr(report.bridges == 0 ? kDisplayUnpluggedText : kConnectionLostText)};
}

}  // namespace dotlink
