// SPDX-License-Identifier: GPL-3.0-or-later
// The system's desk facts read from small copies of sysfs and /proc: a
// bridge's nodes and driver found from either of its paths, the processes
// that hold a node, where udev finds the rule; and the real /proc, where
// this test's own open file must be found.
#include "cli/desk_facts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DeskFactsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dotlink-desk-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    for (const char* driver : {"usbhid", "usbfs"}) {
      fs::create_directories(m_root / "bus" / "drivers" / driver);
    }
    fs::create_directories(m_root / "devices");
    fs::create_directories(m_root / "hidraw");
    fs::create_directories(m_root / "proc");
    m_folders.usbDevices = (m_root / "devices").string();
    m_folders.hidrawClass = (m_root / "hidraw").string();
    m_folders.proc = (m_root / "proc").string();
    m_folders.udevRules = {(m_root / "etc").string(), (m_root / "lib").string()};
  }
  void TearDown() override { fs::remove_all(m_root); }

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }

  // A bridge as sysfs lays it out: the device with its bus and device
  // numbers, interface 0 bound to `driver`, and under usbhid the HID device
  // its hidraw node `hidraw` leads to.
  void AddBridge(const std::string& name, int devnum, const std::string& driver,
                 const std::string& hidraw) {
    const fs::path device = m_root / "devices" / name;
    Write(device / "idVendor", "10c4");
    Write(device / "idProduct", "ea80");
    Write(device / "busnum", "1");
    Write(device / "devnum", std::to_string(devnum));
    const fs::path interface = m_root / "devices" / (name + ":1.0");
    fs::create_directories(interface);
    fs::create_directory_symlink(m_root / "bus" / "drivers" / driver, interface / "driver");
    if (hidraw.empty()) return;
    const fs::path hid = interface / "0003:10C4:EA80.0001";
    fs::create_directories(hid);
    fs::create_directories(m_root / "hidraw" / hidraw);
    fs::create_directory_symlink(hid, m_root / "hidraw" / hidraw / "device");
  }

  // A process of the copy of /proc with one descriptor open on `target`.
  void AddProcess(const std::string& pid, const std::string& name, const std::string& target) {
    Write(m_root / "proc" / pid / "comm", name);
    fs::create_directories(m_root / "proc" / pid / "fd");
    fs::create_symlink(target, m_root / "proc" / pid / "fd" / "3");
  }

  fs::path m_root;
  dotlink::DeskFolders m_folders;
};

TEST_F(DeskFactsTest, FindsABridgesNodesAndDriverFromEitherPath) {
  AddBridge("1-2", 5, "usbhid", "hidraw3");
  AddBridge("1-3", 6, "usbfs", "");
  dotlink::CSystemDeskFacts desk(m_folders);
  struct Case {
    const char* path;
    bool known;
    const char* hidraw;
    const char* usbfs;
    const char* driver;  // null: not known
  };
  const Case cases[] = {
      {"usb:1-2", true, "/dev/hidraw3", "/dev/bus/usb/001/005", "usbhid"},
      {"/dev/hidraw3", true, "/dev/hidraw3", "/dev/bus/usb/001/005", "usbhid"},
      {"usb:1-3", true, "", "/dev/bus/usb/001/006", "usbfs"},
      // Unplugged meanwhile: a USB path still, with nothing left to read.
      {"usb:1-4", true, "", "", nullptr},
      {"sim:0", false, "", "", nullptr},
      {"usb:../1-2", false, "", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const dotlink::BridgeNodes nodes = desk.NodesOf(c.path);
    EXPECT_EQ(nodes.known, c.known);
    EXPECT_EQ(nodes.hidraw, c.hidraw);
    EXPECT_EQ(nodes.usbfs, c.usbfs);
    dotlink::HidDeviceInfo bridge;
    bridge.path = c.path;
    bridge.vendorId = 0x10c4;
    bridge.productId = 0xea80;
    std::string driver = "unchanged";
    EXPECT_EQ(desk.DriverOf(bridge, &driver), c.driver != nullptr);
    EXPECT_EQ(driver, c.driver != nullptr ? c.driver : "unchanged");
  }
}

TEST_F(DeskFactsTest, NamesTheProcessesThatHoldANode) {
  AddProcess("100", "brltty", "/dev/bus/usb/001/006");
  AddProcess("200", "bash", "/dev/null");
  AddProcess("300", "dotlink", "/dev/bus/usb/001/006");
  // Not processes.
  AddProcess("self", "self", "/dev/bus/usb/001/006");
  Write(m_root / "proc" / "uptime", "1.0 1.0");
  dotlink::CSystemDeskFacts desk(m_folders);
  bool everyoneSeen = false;
  std::vector<dotlink::NodeHolder> holders = desk.HoldersOf("/dev/bus/usb/001/006", &everyoneSeen);
  EXPECT_TRUE(everyoneSeen);
  std::sort(holders.begin(), holders.end(),
            [](const auto& a, const auto& b) { return a.pid < b.pid; });
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0].pid, 100);
  EXPECT_EQ(holders[0].name, "brltty");
  EXPECT_EQ(holders[1].pid, 300);
  EXPECT_EQ(holders[1].name, "dotlink");

  // A process whose descriptors this user may not look at. Root may search
  // any folder, so a file without search rights stands for its folder.
  Write(m_root / "proc" / "400" / "comm", "other");
  Write(m_root / "proc" / "400" / "fd", "");
  fs::permissions(m_root / "proc" / "400" / "fd", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(desk.HoldersOf("/dev/bus/usb/001/006", &everyoneSeen).size(), 2u);
  EXPECT_FALSE(everyoneSeen);
}

TEST(DeskFactsSystem, FindsThisProcessHoldingAFile) {
  char name[] = "/tmp/dotlink-held-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  dotlink::CSystemDeskFacts desk;
  bool everyoneSeen = false;
  const std::vector<dotlink::NodeHolder> holders = desk.HoldersOf(name, &everyoneSeen);
  std::ifstream comm("/proc/self/comm");
  std::string self;
  std::getline(comm, self);
  bool found = false;
  for (const dotlink::NodeHolder& holder : holders) {
    if (holder.pid == ::getpid()) found = holder.name == self;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(desk.AccessError(name), 0);
  ::close(fd);
  ::unlink(name);
  EXPECT_TRUE(desk.HoldersOf(name, &everyoneSeen).empty());
  EXPECT_EQ(desk.AccessError(name), ENOENT);
}

TEST_F(DeskFactsTest, FindsTheUdevRuleWhereUdevReadsRules) {
  dotlink::CSystemDeskFacts desk(m_folders);
  EXPECT_EQ(desk.InstalledUdevRule(), "");
  // Another rule of the same folder is not ours.
  Write(m_root / "lib" / "60-brltty-device.rules", "");
  EXPECT_EQ(desk.InstalledUdevRule(), "");
  Write(m_root / "lib" / dotlink::kUdevRuleName, "");
  EXPECT_EQ(desk.InstalledUdevRule(), (m_root / "lib" / dotlink::kUdevRuleName).string());
  // The user's own copy first.
  Write(m_root / "etc" / dotlink::kUdevRuleName, "");
  EXPECT_EQ(desk.InstalledUdevRule(), (m_root / "etc" / dotlink::kUdevRuleName).string());
}

}  // namespace
