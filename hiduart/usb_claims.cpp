// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/usb_claims.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace dotlink {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  const DirHandle handle(opendir(dir.c_str()));
  if (!handle) return names;
  while (const dirent* entry = readdir(handle.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

// A sysfs id file holds four hex digits and a newline; -1 when unreadable.
long ReadHexId(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), &std::fclose);
  if (!file) return -1;
  char text[16] = {};
  if (std::fgets(text, sizeof text, file.get()) == nullptr) return -1;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 16);
  return end == text ? -1 : value;
}

// The name of the driver an interface is bound to ("" when none).
std::string DriverOf(const std::string& interfaceDir) {
  char target[4096];
  const ssize_t n = readlink((interfaceDir + "/driver").c_str(), target, sizeof target - 1);
  if (n <= 0) return "";
  const std::string link(target, static_cast<std::size_t>(n));
  const std::size_t slash = link.rfind('/');
  return slash == std::string::npos ? link : link.substr(slash + 1);
}

}  // namespace

std::uint32_t CountUsbDevicesClaimedElsewhere(const std::string& usbDevicesDir,
                                              std::uint16_t vendorId, std::uint16_t productId) {
  const std::vector<std::string> entries = Entries(usbDevicesDir);
  std::uint32_t count = 0;
  for (const std::string& device : entries) {
    // Interfaces ("1-2:1.0") and root hubs' ids are not devices to look at.
    if (device.find(':') != std::string::npos) continue;
    const std::string dir = usbDevicesDir + "/" + device;
    if (ReadHexId(dir + "/idVendor") != vendorId || ReadHexId(dir + "/idProduct") != productId)
      continue;
    bool hidBound = false;
    for (const std::string& entry : entries) {
      if (entry.rfind(device + ":", 0) == 0 && DriverOf(usbDevicesDir + "/" + entry) == "usbhid")
        hidBound = true;
    }
    if (!hidBound) ++count;
  }
  return count;
}

}  // namespace dotlink
