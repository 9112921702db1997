// SPDX-License-Identifier: GPL-3.0-or-later
// Finding bridges another program has taken from the HID driver, on a small
// copy of the system's USB device list.
#include "hiduart/usb_claims.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class UsbClaimsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dotlink-usb-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    fs::create_directories(m_root / "bus" / "drivers" / "usbhid");
    fs::create_directories(m_root / "bus" / "drivers" / "usbfs");
    fs::create_directories(m_root / "devices");
  }
  void TearDown() override { fs::remove_all(m_root); }

  // A device folder with its ids, and one interface bound to `driver` (""
  // for none), laid out as sysfs does: both side by side in the list.
  void AddDevice(const std::string& name, const char* vendor, const char* product,
                 const std::string& driver) {
    const fs::path device = Devices() / name;
    fs::create_directories(device);
    std::ofstream(device / "idVendor") << vendor << "\n";
    std::ofstream(device / "idProduct") << product << "\n";
    const fs::path interface = Devices() / (name + ":1.0");
    fs::create_directories(interface);
    if (!driver.empty())
      fs::create_directory_symlink(m_root / "bus" / "drivers" / driver, interface / "driver");
  }
  fs::path Devices() const { return m_root / "devices"; }
  // The hidden bridges as "path driver".
  std::vector<std::string> Hidden(const fs::path& dir) const {
    std::vector<std::string> hidden;
    for (const dotlink::UsbBridgeInfo& bridge :
         dotlink::UsbBridgesHiddenFromHidraw(dir.string(), 0x10c4, 0xea80))
      hidden.push_back(bridge.hid.path + " " + bridge.driver);
    return hidden;
  }
  std::vector<std::string> Hidden() const { return Hidden(Devices()); }

  fs::path m_root;
};

TEST_F(UsbClaimsTest, FindsOnlyTheBridgesWhoseHidInterfaceIsTakenAway) {
  AddDevice("1-1", "10c4", "ea80", "usbhid");  // a bridge hidraw can see
  AddDevice("1-2", "10c4", "ea80", "usbfs");   // claimed through usbfs (BRLTTY)
  AddDevice("1-3", "10c4", "ea80", "");        // driver detached, none bound
  AddDevice("1-4", "10c4", "ea60", "usbfs");   // another Silicon Labs chip
  AddDevice("1-5", "046d", "ea80", "usbfs");   // another vendor's product ea80
  EXPECT_EQ(Hidden(), (std::vector<std::string>{"usb:1-2 usbfs", "usb:1-3 "}));
}

TEST_F(UsbClaimsTest, NothingToCountIsZero) {
  EXPECT_TRUE(Hidden().empty());
  AddDevice("2-1", "10c4", "ea80", "usbhid");
  EXPECT_TRUE(Hidden().empty());
  EXPECT_TRUE(Hidden(m_root / "missing").empty());
}

TEST_F(UsbClaimsTest, AnUnreadableIdNeverMatches) {
  fs::create_directories(Devices() / "3-1");
  std::ofstream(Devices() / "3-1" / "idVendor") << "zz\n";
  std::ofstream(Devices() / "3-1" / "idProduct") << "ea80\n";
  fs::create_directories(Devices() / "3-2");  // no id files at all
  EXPECT_TRUE(Hidden().empty());
}

}  // namespace
