// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/line_timing.h"

namespace dotlink::sim {

namespace {

// Bits per byte times nanoseconds per second.
constexpr unsigned __int128 kBitNsPerByte = 10ULL * 1'000'000'000ULL;

}  // namespace

TimeNs ByteDoneOffset(std::uint64_t index, std::uint32_t baud) {
  const unsigned __int128 bits = (static_cast<unsigned __int128>(index) + 1) * kBitNsPerByte;
  return static_cast<TimeNs>(bits / baud);
}

std::uint64_t BytesDoneAfter(TimeNs elapsed, std::uint64_t count, std::uint32_t baud) {
  if (elapsed < 0 || count == 0) return 0;
  if (elapsed >= ByteDoneOffset(count - 1, baud)) return count;
  // Byte i is done when floor((i + 1) * K / baud) <= elapsed, that is when
  // (i + 1) * K < (elapsed + 1) * baud.
  const unsigned __int128 limit = (static_cast<unsigned __int128>(elapsed) + 1) * baud - 1;
  return static_cast<std::uint64_t>(limit / kBitNsPerByte);
}

TimeNs FrameAtOrAfter(TimeNs t) {
  const TimeNs rest = t % kUsbFrame;
  if (rest == 0) return t;
  // Division truncates towards zero, so a negative time already rounds up.
  return t > 0 ? t - rest + kUsbFrame : t - rest;
}

}  // namespace dotlink::sim
