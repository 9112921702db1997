// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes the display's result replies into the values the worker reports.
#pragma once

#include <cstdint>

#include "link/protocol.h"

namespace dotlink {

// Decodes the reply of `length` bytes in `reply` to the result request of
// `pair`; `ack` is that pair's acknowledgement code (three bytes). Returns
// false, leaving `value` alone, when the reply is shorter than three bytes
// or its acknowledgement is not `ack`. Otherwise by pair:
//  - storage summary: 0 none, 1 memory card, 2 flash drive, 3 both; a reply
//    without its count byte, or an unknown count, gives 0 and false;
//  - listing and file content: the reply length, acknowledgement included;
//  - write status: 5 stored, 6 not stored.
// Any other pair is false. Never reads a byte beyond `length`.
bool DecodeResult(int pair, const std::uint8_t* reply, std::uint32_t length,
                  const std::uint8_t* ack, std::int32_t& value);

}  // namespace dotlink
