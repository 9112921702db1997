// SPDX-License-Identifier: GPL-3.0-or-later
// Content for the files that tests and benchmarks move through the emulated
// display: bytes from a generator with no short period (xorshift32), so a
// report lost, doubled or shifted on the way shows when the file comes
// back, as it would not in a constant fill. The first 2 KiB hold every byte
// value; the first FF FF pair (the start of every command code) comes only
// at offset 81,452.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dotlink::sim {

// The same `size` bytes on every call.
std::vector<std::uint8_t> PatternContent(std::size_t size);

}  // namespace dotlink::sim
