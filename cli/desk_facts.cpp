// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/desk_facts.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "hiduart/usb_sysfs.h"

namespace dotlink {

namespace {

constexpr std::string_view kHidrawPrefix = "/dev/hidraw";

// A folder of /proc that is a process: digits only, and few enough to be a
// process id.
bool IsProcessId(const std::string& name) {
  if (name.empty() || name.size() > 9) return false;
  for (const char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Where a link points; "" when it is no link or cannot be read.
std::string LinkTarget(const std::string& link) {
  char target[4096];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n <= 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

// The first line of a small text file (a process's comm); "" when unreadable.
std::string FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::atomic<IDeskFacts*> g_installedDesk{nullptr};

}  // namespace

BridgeNodes CSystemDeskFacts::NodesOf(const std::string& path) {
  BridgeNodes nodes;
  if (path.compare(0, kHidrawPrefix.size(), kHidrawPrefix) == 0) {
    nodes.known = true;
    nodes.hidraw = path;
    nodes.usbfs = UsbDeviceNodeOfHidraw(m_folders.hidrawClass, m_folders.usbDevices, path);
    return nodes;
  }
  int bus = 0;
  std::vector<int> ports;
  if (!ParseUsbPath(path, &bus, &ports)) return nodes;
  nodes.known = true;
  nodes.usbfs = UsbDeviceNodePath(m_folders.usbDevices, path);
  if (nodes.usbfs.empty()) return nodes;
  // The bridge has one HID interface, so at most one hidraw node leads to it.
  for (const std::string& name : SysfsFolderNames(m_folders.hidrawClass)) {
    const std::string node = "/dev/" + name;
    if (UsbDeviceNodeOfHidraw(m_folders.hidrawClass, m_folders.usbDevices, node) == nodes.usbfs) {
      nodes.hidraw = node;
      break;
    }
  }
  return nodes;
}

bool CSystemDeskFacts::DriverOf(const HidDeviceInfo& bridge, std::string* driver) {
  const BridgeNodes nodes = NodesOf(bridge.path);
  if (!nodes.known) return false;
  // The bus's own listing knows the driver; a hidraw path is matched to it
  // by the USB device node both lead to.
  for (const UsbBridgeInfo& listed :
       ListUsbBridges(m_folders.usbDevices, bridge.vendorId, bridge.productId)) {
    if (listed.hid.path == bridge.path ||
        (!nodes.usbfs.empty() &&
         UsbDeviceNodePath(m_folders.usbDevices, listed.hid.path) == nodes.usbfs)) {
      *driver = listed.driver;
      return true;
    }
  }
  return false;
}

int CSystemDeskFacts::AccessError(const std::string& node) {
  // As the open would be checked: with the effective ids.
  return ::faccessat(AT_FDCWD, node.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::vector<NodeHolder> CSystemDeskFacts::HoldersOf(const std::string& node, bool* everyoneSeen) {
  std::vector<NodeHolder> holders;
  *everyoneSeen = true;
  for (const std::string& pid : SysfsFolderNames(m_folders.proc)) {
    if (!IsProcessId(pid)) continue;
    const std::string process = m_folders.proc + "/" + pid;
    const std::string fdFolder = process + "/fd";
    const std::vector<std::string> fds = SysfsFolderNames(fdFolder);
    // Another user's descriptors are closed to this one; a process that
    // ended meanwhile is no holder.
    if (fds.empty() && ::access(fdFolder.c_str(), R_OK | X_OK) != 0 && errno != ENOENT) {
      *everyoneSeen = false;
      continue;
    }
    for (const std::string& fd : fds) {
      if (LinkTarget(fdFolder + "/" + fd) == node) {
        holders.push_back({static_cast<int>(std::strtol(pid.c_str(), nullptr, 10)),
                           FirstLine(process + "/comm")});
        break;
      }
    }
  }
  return holders;
}

std::string CSystemDeskFacts::InstalledUdevRule() {
  for (const std::string& folder : m_folders.udevRules) {
    const std::string rule = folder + "/" + kUdevRuleName;
    if (::access(rule.c_str(), F_OK) == 0) return rule;
  }
  return std::string();
}

IDeskFacts& DeskFacts() {
  static CSystemDeskFacts system;
  IDeskFacts* installed = g_installedDesk.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : system;
}

void SetDeskFacts(IDeskFacts* desk) { g_installedDesk.store(desk, std::memory_order_release); }

}  // namespace dotlink
