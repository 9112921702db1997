// SPDX-License-Identifier: GPL-3.0-or-later
// What the emulated display has seen, for tests to assert on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/command_codes.h"

namespace dotlink::sim {

struct DisplayCounters {
  // Complete requests seen, per pair.
  std::array<int, kCommandPairs> requests{};
  // Bytes that reached the display with its line settings, and bytes that
  // came with other settings (which it cannot understand).
  std::uint64_t bytesReceived = 0;
  std::uint64_t bytesGarbled = 0;
  int pollsAnswered = 0;
  int pollsUnanswered = 0;
  // The last complete request: its code and everything after it.
  std::vector<std::uint8_t> lastRequest;
  // The same, kept per pair: what the display last heard for each request,
  // even once later polls and result requests have followed it.
  std::array<std::vector<std::uint8_t>, kCommandPairs> lastRequestOfPair;
  // Every directory listing asked for, in order, as the storage and the
  // path it carried: "U Disk\", "SD Card\BOOKS".
  std::vector<std::string> listings;
};

}  // namespace dotlink::sim
