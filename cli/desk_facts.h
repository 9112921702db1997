// SPDX-License-Identifier: GPL-3.0-or-later
// The facts about a bridge that only the computer it is plugged into can
// tell, for `dotlink-cli doctor`: its device nodes, the driver bound to its
// interface, whether this user may open a node, which processes hold one
// open, and whether the package's udev rule is installed. The system's
// answers come from sysfs, /proc and access(); the tests install a desk of
// their own, since an emulated bridge has no node anywhere.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hiduart/hid_device.h"

namespace dotlink {

// The rule the package installs (packaging/70-dotlink-bridge.rules).
constexpr const char* kUdevRuleName = "70-dotlink-bridge.rules";

// A bridge's device nodes.
struct BridgeNodes {
  // False for a path that names no device on this computer's USB bus (a
  // simulated display): nothing below can be known of it.
  bool known = false;
  std::string hidraw;  // "/dev/hidraw3"; "" while usbhid does not hold it
  std::string usbfs;   // "/dev/bus/usb/001/007"; "" when it cannot be read
};

// A process that has a node open.
struct NodeHolder {
  int pid = 0;
  std::string name;  // its command name ("brltty")
};

class IDeskFacts {
 public:
  virtual ~IDeskFacts() = default;
  // The nodes of the bridge the HID backend lists or leaves unlisted at
  // `path` ("usb:1-2", "/dev/hidraw3").
  virtual BridgeNodes NodesOf(const std::string& path) = 0;
  // The driver bound to the bridge's interface ("usbhid", "usbfs", "" for
  // none); false when it cannot be known.
  virtual bool DriverOf(const HidDeviceInfo& bridge, std::string* driver) = 0;
  // 0 when this user may open `node` for reading and writing, otherwise
  // why not (an errno value).
  virtual int AccessError(const std::string& node) = 0;
  // The processes that have `node` open, as far as this user may look;
  // *everyoneSeen is false when some process could not be looked at (only
  // root sees every process's files).
  virtual std::vector<NodeHolder> HoldersOf(const std::string& node, bool* everyoneSeen) = 0;
  // Where udev finds kUdevRuleName; "" when in none of its folders.
  virtual std::string InstalledUdevRule() = 0;
};

// The system's answers, read under these folders (the tests point them at
// small copies).
struct DeskFolders {
  std::string usbDevices = "/sys/bus/usb/devices";
  std::string hidrawClass = "/sys/class/hidraw";
  std::string proc = "/proc";
  // Where udev reads rules, the user's own first.
  std::vector<std::string> udevRules = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                        "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
};

class CSystemDeskFacts final : public IDeskFacts {
 public:
  explicit CSystemDeskFacts(DeskFolders folders = DeskFolders()) : m_folders(std::move(folders)) {}

  BridgeNodes NodesOf(const std::string& path) override;
  bool DriverOf(const HidDeviceInfo& bridge, std::string* driver) override;
  int AccessError(const std::string& node) override;
  std::vector<NodeHolder> HoldersOf(const std::string& node, bool* everyoneSeen) override;
  std::string InstalledUdevRule() override;

 private:
  const DeskFolders m_folders;
};

// The desk `doctor` asks: the system's unless a test installed another.
IDeskFacts& DeskFacts();
void SetDeskFacts(IDeskFacts* desk);  // nullptr restores the system's

}  // namespace dotlink
