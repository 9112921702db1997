// SPDX-License-Identifier: GPL-3.0-or-later
// Exact integer timing of bytes on a UART line and of USB frames.
//
// A byte on the line is ten bits (start, eight data, stop). Byte i of a
// back-to-back burst that starts at t0 is complete at
// t0 + floor((i + 1) * 10 * 1e9 / baud) ns; computing every byte from the
// burst's start keeps the rounding from adding up over long bursts.
#pragma once

#include <cstdint>
#include <limits>

#include "base/clock.h"

namespace dotlink::sim {

constexpr TimeNs kNever = std::numeric_limits<TimeNs>::max();
constexpr TimeNs kUsbFrame = Ms(1);

// Nanoseconds from the start of a burst until its byte `index` (0-based) is
// complete.
TimeNs ByteDoneOffset(std::uint64_t index, std::uint32_t baud);

// How many of the first `count` bytes of a burst are complete `elapsed` ns
// after it started.
std::uint64_t BytesDoneAfter(TimeNs elapsed, std::uint64_t count, std::uint32_t baud);

// The first USB frame boundary (a whole millisecond of the clock) at or
// after `t`.
TimeNs FrameAtOrAfter(TimeNs t);

}  // namespace dotlink::sim
