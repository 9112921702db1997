// SPDX-License-Identifier: GPL-3.0-or-later
// What can go wrong with one emulated bridge and its display: a plain
// struct of options, all off by default.
#pragma once

#include <cstdint>

#include "base/clock.h"
#include "hiduart/hid_device.h"

namespace dotlink::sim {

// Every pair's bit set.
constexpr std::uint32_t kAllPairs = 0xFFFF;

// The program is held up (its thread descheduled on a busy machine, stopped
// by Ctrl+Z, waiting for a page swapped out) for `length` at one place of a
// request: just before it hands the bridge the report that carries byte
// `atByte` of a request of `pair` (the code's first byte is byte 0), or,
// `inReply`, just after it took the report that carries byte `atByte` of the
// reply to such a request. The line and the display go on meanwhile.
struct HoldUp {
  int pair = -1;  // -1: no hold-up
  bool inReply = false;
  std::uint64_t atByte = 0;
  TimeNs length = 0;
  // How many requests of that pair are held, the first ones from now on.
  int times = 1;
};

struct BridgeFaults {
  // Open fails with this reason (None: opens).
  HidOpenError openError = HidOpenError::None;
  // Another program has claimed the bridge away from the HID driver: it is
  // plugged in but never listed among the HID devices.
  bool claimedElsewhere = false;
  // No driver holds the bridge's interface (as BRLTTY leaves it after a
  // failed probe): no hidraw node, but its interface can be claimed.
  bool noDriver = false;
  // Every data report write fails (the chip takes no bytes).
  bool takesNoBytes = false;
  // The display hears requests but never answers or acts on them.
  bool silent = false;
  // The display answers with the acknowledgement of the next pair.
  bool wrongAcknowledgement = false;
  // Ready polls are never answered.
  bool neverReady = false;
  // Replies end after this many bytes (negative: whole replies).
  std::int64_t cutReplyAfter = -1;
  // Replies are replaced by a fixed pattern of the same length that holds
  // no FF byte, so it never looks like a command code.
  bool garbage = false;
  // The bridge is unplugged once this many bytes have crossed the line in
  // either direction (negative: never). From then on every call on its
  // device fails and it can no longer be found or opened.
  std::int64_t unplugAfterBytes = -1;
  // Replies longer than pauseAfterBytes stop for pauseLength after that many
  // bytes (negative: no pause).
  std::int64_t pauseAfterBytes = -1;
  TimeNs pauseLength = 0;
  // The display refuses every file write (write status 0, nothing stored).
  bool refusesWrites = false;
  // The pairs (bit k for pair k) whose replies the reply faults above touch:
  // wrong acknowledgement, cut, garbage and pause.
  std::uint32_t replyFaultPairs = kAllPairs;
};

}  // namespace dotlink::sim
