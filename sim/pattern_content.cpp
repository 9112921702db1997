// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/pattern_content.h"

namespace dotlink::sim {

std::vector<std::uint8_t> PatternContent(std::size_t size) {
  std::vector<std::uint8_t> content(size);
  // The fixed nonzero seed gives the same bytes on every call. Xorshift never turns a nonzero
  // state into zero.
  std::uint32_t state = 0x2545F491u;
  for (std::size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Only the top byte of each state becomes content.
    content[i] = static_cast<std::uint8_t>(state >> 24);
  }
  return content;
}

}  // namespace dotlink::sim
