// SPDX-License-Identifier: GPL-3.0-or-later
// Turns a reply into what the display actually sends, with the reply faults
// of its bridge applied: wrong acknowledgement, garbage, cut, and a pause in
// the middle.
#pragma once

#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "sim/bridge_faults.h"

namespace dotlink::sim {

// Bytes the display sends back to back, `pauseBefore` after the previous
// piece ended (the first piece: after the display decided to answer).
struct ReplyPiece {
  TimeNs pauseBefore = 0;
  std::vector<std::uint8_t> bytes;
};

// The pieces of the reply to `pair`; none when nothing is left to send.
std::vector<ReplyPiece> ShapeReply(int pair, std::vector<std::uint8_t> reply,
                                   const BridgeFaults& faults);

// The garbage pattern's byte at `index`.
std::uint8_t GarbageByte(std::size_t index);

}  // namespace dotlink::sim
