// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulated_bridges.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace dotlink::sim {

// Runs under m_mutex, so the current size is the new bridge's number. The path is kPathPrefix plus
// that index ("sim:0" for the first), and the default serial uses index + 1, so index 2 gives
// "SIM0003". Bridges are held by unique_ptr, so the returned reference survives later push_backs.
CEmulatedBridge& CEmulatedBridges::AddBridge(const BridgeOptions& options) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::size_t index = m_bridges.size();
  HidDeviceInfo info;
  info.path = kPathPrefix + std::to_string(index);
  info.vendorId = options.vendorId;
  info.productId = options.productId;
  if (options.serial.empty()) {
    char serial[16];
    // %04zu pads to at least four digits, and the 16-byte buffer leaves room beyond that.
    std::snprintf(serial, sizeof serial, "SIM%04zu", index + 1);
    info.serial = serial;
  } else {
    info.serial = options.serial;
  }
  info.manufacturer = options.manufacturer;
  info.product = options.product;
  m_bridges.push_back(std::make_unique<CEmulatedBridge>(options, std::move(info)));
  return *m_bridges.back();
}

std::size_t CEmulatedBridges::Count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bridges.size();
}

CEmulatedBridge& CEmulatedBridges::Bridge(std::size_t index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The reference outlives the lock, and operator[] checks nothing, so index must be below
  // Count().
  return *m_bridges[index];  // index < Count()
}

void CEmulatedBridges::Unplug(std::size_t index) {
  Bridge(index).Unplug();
  // The watcher is told only after the bridge has changed, under m_plugWatchMutex alone.
  TellPlugged();
}

void CEmulatedBridges::PlugIn(std::size_t index) {
  CEmulatedBridge& bridge = Bridge(index);
  // Replug gives a fresh chip, so a bridge already in is left as it is; the watcher is told either
  // way.
  if (!bridge.IsPluggedIn()) bridge.Replug();
  TellPlugged();
}

bool CEmulatedBridges::WatchPlugs(std::function<void()> changed) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Watching is refused outside the USB transport, for an empty callback, or once any bridge has
    // a non-empty marker, because a marker is read only when FollowMarkers runs. m_plugWatch is
    // then cleared and false returned.
    if (!m_bUsb || !changed) {
      changed = nullptr;
    } else {
      for (const std::string& marker : m_markers) {
        if (!marker.empty()) changed = nullptr;
      }
    }
  }
  const bool watched = static_cast<bool>(changed);
  // m_mutex is released before m_plugWatchMutex is taken, so the two are never held together here.
  std::lock_guard<std::mutex> lock(m_plugWatchMutex);
  m_plugWatch = std::move(changed);
  return watched;
}

void CEmulatedBridges::TellPlugged() {
  std::lock_guard<std::mutex> lock(m_plugWatchMutex);
  if (m_plugWatch) m_plugWatch();
}

void CEmulatedBridges::UnpluggedWhile(std::size_t index, std::string marker) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Fills the gap with empty strings, which stand for no marker.
    if (m_markers.size() <= index) m_markers.resize(index + 1);
    m_markers[index] = std::move(marker);
  }
  // Applies the new marker at once rather than at the next enumeration.
  FollowMarkers();
}

void CEmulatedBridges::FollowMarkers() {
  std::vector<std::pair<CEmulatedBridge*, bool>> wanted;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bounded by both vectors, since a marker may be set for an index with no bridge yet.
    for (std::size_t i = 0; i < m_markers.size() && i < m_bridges.size(); ++i) {
      if (m_markers[i].empty()) continue;
      std::error_code error;
      // A failed exists check sets error and returns false, which counts as plugged in.
      wanted.emplace_back(m_bridges[i].get(), !std::filesystem::exists(m_markers[i], error));
    }
  }
  // Plugging happens after m_mutex is released, through raw pointers into bridges that m_bridges
  // still owns.
  for (const auto& [bridge, pluggedIn] : wanted) {
    // Only a change of state calls Replug or Unplug, so a bridge already in keeps its chip.
    if (bridge->IsPluggedIn() == pluggedIn) continue;
    if (pluggedIn) {
      bridge->Replug();
    } else {
      bridge->Unplug();
    }
  }
}

std::vector<UsbBridgeInfo> CEmulatedBridges::PluggedIn(std::uint16_t vendorId,
                                                       std::uint16_t productId) {
  // Markers are followed first and outside m_mutex, since FollowMarkers takes that lock itself.
  FollowMarkers();
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<UsbBridgeInfo> found;
  for (const auto& bridge : m_bridges) {
    const HidDeviceInfo& info = bridge->Info();
    if ((vendorId == 0 || info.vendorId == vendorId) &&
        (productId == 0 || info.productId == productId) && bridge->IsPluggedIn()) {
      found.push_back(UsbBridgeInfo{info, bridge->Driver()});
    }
  }
  return found;
}

std::vector<HidDeviceInfo> CEmulatedBridges::Enumerate(std::uint16_t vendorId,
                                                       std::uint16_t productId) {
  // Over the USB transport, enumeration goes through CUsbBackend, which reaches these bridges via
  // m_usbHost.
  if (m_bUsb) return m_usbBackend.Enumerate(vendorId, productId);
  // hidraw shows the bridges usbhid holds.
  std::vector<HidDeviceInfo> found;
  for (UsbBridgeInfo& bridge : PluggedIn(vendorId, productId)) {
    // Only bridges whose interface is bound to usbhid show up here; the rest come back from
    // UnlistedBridges.
    if (bridge.driver == kUsbhidDriver) found.push_back(std::move(bridge.hid));
  }
  return found;
}

std::unique_ptr<IHidDevice> CEmulatedBridges::Open(const std::string& path, HidOpenError* error) {
  if (m_bUsb) return m_usbBackend.Open(path, error);
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& bridge : m_bridges) {
    if (bridge->Info().path == path) return bridge->Open(error);
  }
  if (error != nullptr) *error = HidOpenError::NotFound;
  return nullptr;
}

std::string CEmulatedBridges::LockPath(const std::string& path) { return BridgeLockPath(path); }

std::string CEmulatedBridges::BridgeLockPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& bridge : m_bridges) {
    if (bridge->Info().path == path) return bridge->LockPath();
  }
  return std::string();
}

std::vector<UsbBridgeInfo> CEmulatedBridges::UnlistedBridges(std::uint16_t vendorId,
                                                             std::uint16_t productId) {
  if (m_bUsb) return m_usbBackend.UnlistedBridges(vendorId, productId);
  std::vector<UsbBridgeInfo> unlisted;
  for (UsbBridgeInfo& bridge : PluggedIn(vendorId, productId)) {
    if (bridge.driver != kUsbhidDriver) unlisted.push_back(std::move(bridge));
  }
  return unlisted;
}

std::vector<UsbBridgeInfo> CEmulatedBridges::CUsbHost::Enumerate(std::uint16_t vendorId,
                                                                 std::uint16_t productId) {
  // PluggedIn follows the markers too, so USB enumeration also sees marker changes.
  return m_bridges.PluggedIn(vendorId, productId);
}

std::unique_ptr<IUsbInterface> CEmulatedBridges::CUsbHost::Claim(const std::string& path,
                                                                 HidOpenError* error) {
  // Holds the backend's m_mutex while the matching bridge claims its interface, as Open does for
  // hidraw.
  std::lock_guard<std::mutex> lock(m_bridges.m_mutex);
  for (const auto& bridge : m_bridges.m_bridges) {
    if (bridge->Info().path == path) return bridge->Claim(error);
  }
  if (error != nullptr) *error = HidOpenError::NotFound;
  return nullptr;
}

}  // namespace dotlink::sim
