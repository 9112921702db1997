// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/device_list.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "hiduart/bridge_ids.h"

namespace dotlink {

namespace {

// Guards g_bridges only. Enumeration runs outside the lock, so a slow backend does not block
// ListedBridge.
std::mutex g_listMutex;
std::vector<HidDeviceInfo> g_bridges;

bool IsListed(const std::vector<HidDeviceInfo>& list, const std::string& path) {
  return std::any_of(list.begin(), list.end(),
                     [&](const HidDeviceInfo& info) { return info.path == path; });
}

// Asks the backend once per supported id that passes the filter, and merges the results in id
// order.
std::vector<HidDeviceInfo> FindBridges(std::uint16_t vendorId, std::uint16_t productId) {
  std::vector<HidDeviceInfo> found;
  for (const BridgeId& id : SupportedBridgeIdsMatching(vendorId, productId)) {
    for (HidDeviceInfo& info : HidBackend().Enumerate(id.vendorId, id.productId)) {
      // Whatever the backend hands back, only the id asked for is kept: a
      // device of another kind must never get a device number.
      if (info.vendorId != id.vendorId || info.productId != id.productId) continue;
      // Entries without a path are dropped, as are repeats of a path already found; the first one
      // seen keeps its place.
      if (info.path.empty() || IsListed(found, info.path)) continue;
      found.push_back(std::move(info));
    }
  }
  return found;
}

}  // namespace

std::vector<std::string> AttachedBridgePaths(std::uint16_t vendorId, std::uint16_t productId) {
  std::vector<std::string> paths;
  for (HidDeviceInfo& info : FindBridges(vendorId, productId))
    paths.push_back(std::move(info.path));
  return paths;
}

std::uint32_t RefreshBridgeList(std::uint16_t vendorId, std::uint16_t productId) {
  std::vector<HidDeviceInfo> found = FindBridges(vendorId, productId);
  // The count is taken before the vector moves into g_bridges, so it matches the list just stored.
  const auto count = static_cast<std::uint32_t>(found.size());
  const std::lock_guard<std::mutex> lock(g_listMutex);
  g_bridges = std::move(found);
  return count;
}

std::vector<UsbBridgeInfo> UnlistedSupportedBridges(std::uint16_t vendorId,
                                                    std::uint16_t productId) {
  std::vector<UsbBridgeInfo> unlisted;
  // Appends each backend answer as it comes, with one UnlistedBridges query per supported id.
  for (const BridgeId& id : SupportedBridgeIdsMatching(vendorId, productId)) {
    for (UsbBridgeInfo& bridge : HidBackend().UnlistedBridges(id.vendorId, id.productId))
      unlisted.push_back(std::move(bridge));
  }
  return unlisted;
}

bool ListedBridge(std::uint32_t index, std::uint16_t vendorId, std::uint16_t productId,
                  HidDeviceInfo* info) {
  const std::lock_guard<std::mutex> lock(g_listMutex);
  // An index refers to the list from the last refresh. An index past its end, or any index before
  // the first refresh, gives false.
  if (index >= g_bridges.size()) return false;
  const HidDeviceInfo& listed = g_bridges[index];
  // The filter is checked again, so a caller passing a narrower filter cannot reach an entry
  // listed under a wider one.
  if (!MatchesFilter(BridgeId{listed.vendorId, listed.productId}, vendorId, productId)) {
    return false;
  }
  *info = listed;
  return true;
}

}  // namespace dotlink
