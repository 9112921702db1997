// SPDX-License-Identifier: GPL-3.0-or-later
// The list of attached bridges taken by the last HidUart_GetNumDevices: the
// device numbers of the other calls index it. Shared by every thread that
// calls the bridge operations, so it lives behind a mutex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hiduart/hid_device.h"

namespace dotlink {

// Enumerates every supported bridge id that passes the vendor/product
// filter (0 = any), replaces the list with the devices found and returns
// their number.
std::uint32_t RefreshBridgeList(std::uint16_t vendorId, std::uint16_t productId);

// The paths of the supported bridges that pass the filter (0 = any)
// attached now, without replacing the list: a look that opens nothing and
// changes no device number.
std::vector<std::string> AttachedBridgePaths(std::uint16_t vendorId, std::uint16_t productId);

// The supported bridges that pass the filter and are plugged in but not
// listed (see IHidBackend::UnlistedBridges).
std::vector<UsbBridgeInfo> UnlistedSupportedBridges(std::uint16_t vendorId,
                                                    std::uint16_t productId);

// Copies entry `index` of the list into *info. False when there is no such
// entry or it does not pass the vendor/product filter (0 = any).
bool ListedBridge(std::uint32_t index, std::uint16_t vendorId, std::uint16_t productId,
                  HidDeviceInfo* info);

}  // namespace dotlink
