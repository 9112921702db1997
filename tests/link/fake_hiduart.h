// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted stand-in for the bridge operations, linked into the port's tests
// in place of the real ones. Each device follows a small script; every call
// is logged with the virtual time it was made at.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/clock.h"
#include "hiduart/hiduart.h"

namespace fake {

struct Device {
  bool stringFails = false;
  bool openFails = false;
  HID_UART_STATUS openStatus = HID_UART_DEVICE_NOT_FOUND;  // what a failing open returns
  bool configFails = false;
  bool timeoutsFails = false;
  // Write calls from this one on (0-based) fail; the failing call reports
  // `failingWriteTakes` bytes as written.
  int failWritesFrom = -1;
  std::uint32_t failingWriteTakes = 0;
  // Write call `gapAtWrite` (0-based) reports the line may have fallen
  // silent (HID_UART_WRITE_GAP), taking `gapTakes` bytes.
  int gapAtWrite = -1;
  std::uint32_t gapTakes = 0;
  // The status read reports an overrun: bytes may have been lost.
  bool overrun = false;
  std::deque<std::uint8_t> incoming;  // bytes a read hands out, one per call
};

struct Call {
  std::string name;
  std::uint32_t device = 0;  // device number (open-time) or handle's number
  std::uint32_t count = 0;   // bytes asked for, option, or flags
  dotlink::TimeNs at = 0;
};

void Reset(std::vector<Device> devices);
Device& DeviceAt(std::uint32_t n);
const std::vector<Call>& Calls();
std::vector<Call> CallsNamed(const std::string& name);
// Bytes written so far to device n, in order.
const std::vector<std::uint8_t>& Written(std::uint32_t n);
int OpenHandles();
// Bridges plugged in but taken from the HID driver (until the next Reset).
void SetClaimedElsewhere(std::uint32_t count);

}  // namespace fake
