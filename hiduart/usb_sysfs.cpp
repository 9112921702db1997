// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/usb_sysfs.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>

namespace dotlink {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

constexpr std::string_view kUsbPathPrefix = "usb:";
// Bus and port numbers are one byte in the kernel's and libusb's records.
constexpr int kUsbNumberMax = 255;
// The deepest chain of ports libusb reports (hubs are at most that deep).
constexpr std::size_t kUsbPortsMax = 7;

// A string descriptor as the kernel keeps it: UTF-8 and a newline; "" when the
// device has none (the file is then missing).
std::string ReadSysfsText(const std::string& path) {
  const FileHandle file(std::fopen(path.c_str(), "re"));
  if (!file) return std::string();
  char text[256];  // a descriptor holds at most 126 characters
  const std::size_t n = std::fread(text, 1, sizeof text, file.get());
  std::string value(text, n);
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// One bus or port number at `*pos`: digits only, without a leading zero, so
// that each device has exactly one path.
bool ParseUsbNumber(const std::string& path, std::size_t* pos, int* value) {
  std::size_t at = *pos;
  int number = 0;
  while (at < path.size() && path[at] >= '0' && path[at] <= '9' && at - *pos < 3) {
    number = number * 10 + (path[at] - '0');
    ++at;
  }
  if (at == *pos || path[*pos] == '0' || number > kUsbNumberMax) return false;
  if (at < path.size() && path[at] >= '0' && path[at] <= '9') return false;  // a fourth digit
  *pos = at;
  *value = number;
  return true;
}

}  // namespace

std::vector<std::string> SysfsFolderNames(const std::string& dir) {
  std::vector<std::string> names;
  const DirHandle handle(opendir(dir.c_str()));
  if (!handle) return names;
  while (const dirent* entry = readdir(handle.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

long ReadSysfsNumber(const std::string& path, int base) {
  const FileHandle file(std::fopen(path.c_str(), "re"));
  if (!file) return -1;
  char text[16] = {};
  if (std::fgets(text, sizeof text, file.get()) == nullptr) return -1;
  char* end = nullptr;
  const long value = std::strtol(text, &end, base);
  return end == text ? -1 : value;
}

std::string SysfsDriverOf(const std::string& dir) {
  char target[4096];
  const ssize_t n = readlink((dir + "/driver").c_str(), target, sizeof target - 1);
  if (n <= 0) return std::string();
  const std::string link(target, static_cast<std::size_t>(n));
  const std::size_t slash = link.rfind('/');
  return slash == std::string::npos ? link : link.substr(slash + 1);
}

bool ParseUsbPath(const std::string& path, int* bus, std::vector<int>* ports) {
  if (path.compare(0, kUsbPathPrefix.size(), kUsbPathPrefix) != 0) return false;
  std::size_t pos = kUsbPathPrefix.size();
  int busNumber = 0;
  if (!ParseUsbNumber(path, &pos, &busNumber) || pos == path.size() || path[pos] != '-') {
    return false;
  }
  std::vector<int> portNumbers;
  do {
    ++pos;  // past the '-' or '.'
    int port = 0;
    if (portNumbers.size() == kUsbPortsMax || !ParseUsbNumber(path, &pos, &port)) return false;
    portNumbers.push_back(port);
  } while (pos < path.size() && path[pos] == '.');
  if (pos != path.size()) return false;
  *bus = busNumber;
  *ports = std::move(portNumbers);
  return true;
}

std::string UsbDeviceNodePath(const std::string& usbDevicesDir, const std::string& path) {
  int bus = 0;
  std::vector<int> ports;
  // Parsed first, so a path never names a folder outside the device list.
  if (!ParseUsbPath(path, &bus, &ports)) return std::string();
  const std::string dir = usbDevicesDir + "/" + path.substr(kUsbPathPrefix.size());
  const long busNumber = ReadSysfsNumber(dir + "/busnum", 10);
  const long deviceNumber = ReadSysfsNumber(dir + "/devnum", 10);
  if (busNumber < 1 || busNumber > 999 || deviceNumber < 1 || deviceNumber > 999) {
    return std::string();
  }
  char node[32];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03ld/%03ld", busNumber, deviceNumber);
  return node;
}

std::string UsbDeviceNodeOfHidraw(const std::string& hidrawDir, const std::string& usbDevicesDir,
                                  const std::string& hidrawNode) {
  const std::size_t slash = hidrawNode.rfind('/');
  const std::string name = slash == std::string::npos ? hidrawNode : hidrawNode.substr(slash + 1);
  if (name.rfind("hidraw", 0) != 0 || name.find("..") != std::string::npos) return std::string();
  std::error_code error;
  const std::filesystem::path hid =
      std::filesystem::canonical(std::filesystem::path(hidrawDir) / name / "device", error);
  if (error) return std::string();
  // The HID device's parent is the interface, named after its USB device
  // ("1-1.2:1.0" of "1-1.2").
  const std::string interface = hid.parent_path().filename().string();
  const std::size_t colon = interface.find(':');
  if (colon == std::string::npos) return std::string();
  return UsbDeviceNodePath(usbDevicesDir, std::string(kUsbPathPrefix) + interface.substr(0, colon));
}

std::vector<UsbBridgeInfo> ListUsbBridges(const std::string& usbDevicesDir, std::uint16_t vendorId,
                                          std::uint16_t productId) {
  struct Found {
    int bus = 0;
    std::vector<int> ports;
    UsbBridgeInfo info;
  };
  std::vector<Found> found;
  for (const std::string& name : SysfsFolderNames(usbDevicesDir)) {
    // Root hubs ("usb1") and interfaces ("1-2:1.0") are not bridges; a device
    // whose folder name is no path could never be claimed by it.
    Found device;
    device.info.hid.path = std::string(kUsbPathPrefix) + name;
    if (!ParseUsbPath(device.info.hid.path, &device.bus, &device.ports)) continue;
    const std::string dir = usbDevicesDir + "/" + name;
    if (ReadSysfsNumber(dir + "/idVendor", 16) != vendorId ||
        ReadSysfsNumber(dir + "/idProduct", 16) != productId) {
      continue;
    }
    device.info.hid.vendorId = vendorId;
    device.info.hid.productId = productId;
    device.info.hid.serial = ReadSysfsText(dir + "/serial");
    device.info.hid.manufacturer = ReadSysfsText(dir + "/manufacturer");
    device.info.hid.product = ReadSysfsText(dir + "/product");
    // The bridge has one configuration, and the UART is its interface 0.
    device.info.driver = SysfsDriverOf(dir + ":1." + std::to_string(kBridgeInterface));
    found.push_back(std::move(device));
  }
  // readdir's order changes between boots; the device numbers the bridge
  // operations hand out should not.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.bus, a.ports) < std::tie(b.bus, b.ports);
  });
  std::vector<UsbBridgeInfo> bridges;
  bridges.reserve(found.size());
  for (Found& device : found) bridges.push_back(std::move(device.info));
  return bridges;
}

}  // namespace dotlink
