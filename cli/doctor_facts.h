// SPDX-License-Identifier: GPL-3.0-or-later
// What `dotlink-cli doctor` finds on this desk, gathered in one pass before
// anything is said: the bridges the HID backend sees and what the desk
// (cli/desk_facts.h) tells of each, the udev rule, what BRLTTY holds,
// RealtimeKit's answer, each bridge's chip, and the connect probe.
//
// Everything but the probe only reads: BRLTTY is asked what it holds, never
// to lend it, and a bridge is opened for its chip's version only before the
// probe, and closed again. The probe connects as `ls` does, borrowing the
// display BRLTTY holds when it may, and gives it back before the gathering
// ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/desk_facts.h"
#include "hiduart/hid_device.h"
#include "worker/braille_server.h"
#include "worker/realtime_scheduling.h"

namespace dotlink {

// One bridge plugged in, and what is known of it.
struct DoctorBridge {
  HidDeviceInfo info;
  // The HID backend lists it, so Dotlink can try to open it; an unlisted
  // one is held by another program or, over hidraw, by no driver.
  bool listed = false;
  std::uint32_t number = 0;  // listed: its device number in the bridge operations' count
  bool driverKnown = false;
  std::string driver;  // "usbhid", "usbfs", "" for none (with driverKnown)
  BridgeNodes nodes;
  int hidrawAccess = 0;  // with a hidraw node: 0, or why it may not be opened (errno)
  int usbfsAccess = 0;   // the same for the usbfs node
  // With driver "usbfs": who has the usbfs node open.
  std::vector<NodeHolder> holders;
  bool everyoneSeen = true;
  // A listed bridge opened for its chip's version: the bridge operations'
  // status, the transport it was reached through, and the report.
  int openStatus = -1;  // HID_UART_*; -1: not tried (unlisted)
  std::string transport;
  bool versionRead = false;
  std::uint8_t partNumber = 0;
  std::uint8_t version = 0;
};

// What BRLTTY said through BrlAPI.
struct BrlttyFacts {
  BrailleServerError error;  // why it could not be asked (kind None: it answered)
  BrailleServerDevice device;
  std::string heldBridge;  // the path of the bridge its device is, or ""
};

struct DoctorFacts {
  std::vector<DoctorBridge> bridges;  // listed first, in the backend's order
  std::string udevRule;               // where it is installed, or ""
  BrlttyFacts brltty;
  bool mayBorrow = true;
  RealtimeScheduling realtime;
  // The connect probe.
  bool connected = false;
  std::string transport;             // the connection's, when connected
  bool borrowed = false;             // from BRLTTY, for the probe
  bool givenBack = false;            // BRLTTY has its device open again after the probe
  std::vector<std::string> failure;  // why no display answered (ConnectFailure)
};

// Gathers the facts as described above. With `verbose`, says on standard
// error what `--verbose` says of every connect.
DoctorFacts GatherDoctorFacts(bool mayBorrow, bool verbose);

}  // namespace dotlink
