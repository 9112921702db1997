// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/bridge_ids.h"

#include <algorithm>
#include <cstdlib>

namespace dotlink {

namespace {

// Strips only spaces and tabs at both ends. " 10c4:ea80\t" parses, but a space inside a field
// still fails ParseHex16.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Returns -1 for any character that is not a hex digit; ParseHex16 then rejects the whole field.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One to four hex digits, nothing else.
bool ParseHex16(std::string_view text, std::uint16_t* value) {
  // Four digits at most keeps result within 16 bits, so the cast below never truncates. For
  // example, "ffff" gives 65535.
  if (text.empty() || text.size() > 4) return false;
  unsigned result = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    result = result * 16 + static_cast<unsigned>(digit);
  }
  *value = static_cast<std::uint16_t>(result);
  return true;
}

bool ParseEntry(std::string_view entry, BridgeId* id) {
  entry = Trim(entry);
  // The first colon splits vendor from product. A second colon lands in the product half and fails
  // there as a non-hex digit.
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos) return false;
  BridgeId parsed;
  if (!ParseHex16(entry.substr(0, colon), &parsed.vendorId) ||
      !ParseHex16(entry.substr(colon + 1), &parsed.productId)) {
    return false;
  }
  // A zero half would read as "any" further down; an extra id is always
  // one exact device kind.
  if (parsed.vendorId == 0 || parsed.productId == 0) return false;
  *id = parsed;
  return true;
}

// Keeps the first occurrence in its place and drops later duplicates.
void AddOnce(std::vector<BridgeId>* ids, const BridgeId& id) {
  if (std::find(ids->begin(), ids->end(), id) == ids->end()) ids->push_back(id);
}

}  // namespace

// Empty entries, as in ",," or after a trailing comma, fail ParseEntry and are skipped without
// stopping the loop. For example, "1234:5678, bad,1234:5678" gives one id.
std::vector<BridgeId> ParseBridgeIds(std::string_view text) {
  std::vector<BridgeId> ids;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    BridgeId id;
    if (ParseEntry(entry, &id)) AddOnce(&ids, id);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return ids;
}

std::vector<BridgeId> SupportedBridgeIds() {
  // The default id always comes first, so repeating it in the environment adds nothing.
  std::vector<BridgeId> ids{kDefaultBridgeId};
  if (const char* extra = std::getenv(kBridgeIdsVariable)) {
    for (const BridgeId& id : ParseBridgeIds(extra)) AddOnce(&ids, id);
  }
  return ids;
}

bool MatchesFilter(const BridgeId& id, std::uint16_t vendorId, std::uint16_t productId) {
  // For example, the filter (0x10c4, 0) selects the default id and every other supported id with
  // vendor 0x10c4.
  return (vendorId == 0 || id.vendorId == vendorId) &&
         (productId == 0 || id.productId == productId);
}

std::vector<BridgeId> SupportedBridgeIdsMatching(std::uint16_t vendorId, std::uint16_t productId) {
  std::vector<BridgeId> ids = SupportedBridgeIds();
  // Keeps the order of the supported list. A filter naming an unsupported id leaves the list
  // empty.
  std::erase_if(ids, [&](const BridgeId& id) { return !MatchesFilter(id, vendorId, productId); });
  return ids;
}

}  // namespace dotlink
