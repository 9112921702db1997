// SPDX-License-Identifier: GPL-3.0-or-later
// The USB ids of the bridges Dotlink talks to. Only devices with one of
// these ids are ever enumerated or opened, so nothing is ever written into a
// keyboard, a mouse or any other HID device.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace dotlink {

struct BridgeId {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  bool operator==(const BridgeId&) const = default;
};

// The bridge every display ships with.
constexpr BridgeId kDefaultBridgeId{0x10c4, 0xea80};

// Extra ids, "vvvv:pppp,vvvv:pppp" in hex, for bridges that carry another id.
constexpr const char* kBridgeIdsVariable = "DOTLINK_BRIDGE_IDS";

// Parses a list in the form of kBridgeIdsVariable. Malformed entries and ids
// with a zero half are skipped.
std::vector<BridgeId> ParseBridgeIds(std::string_view text);

// The default id, then the extra ids from the environment, each once.
std::vector<BridgeId> SupportedBridgeIds();

// The supported ids that a vendor/product filter selects; 0 in either half
// matches any supported value there. A filter never adds an id that is not
// supported.
std::vector<BridgeId> SupportedBridgeIdsMatching(std::uint16_t vendorId, std::uint16_t productId);

// True when `id` passes the vendor/product filter (0 = any).
bool MatchesFilter(const BridgeId& id, std::uint16_t vendorId, std::uint16_t productId);

}  // namespace dotlink
