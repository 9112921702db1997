// SPDX-License-Identifier: GPL-3.0-or-later
// Listing bridges on a small copy of the system's USB device list, and the
// paths the USB transport names them by.
#include "hiduart/usb_sysfs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FakeUsbDevice {
  std::string name;  // folder name, "1-1.2"
  const char* vendor = "10c4";
  const char* product = "ea80";
  std::string driver;  // bound to interface 0; "" for no link
  // String descriptors as sysfs holds them; null leaves the file out.
  const char* manufacturer = nullptr;
  const char* productName = nullptr;
  const char* serial = nullptr;
};

class UsbSysfsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dotlink-sysfs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    for (const char* driver : {"usbhid", "usbfs", "usb"}) {
      fs::create_directories(m_root / "bus" / "drivers" / driver);
    }
    fs::create_directories(Devices());
  }
  void TearDown() override { fs::remove_all(m_root); }

  fs::path Devices() const { return m_root / "devices"; }

  // The device folder and its interface 0 beside it, as sysfs lays them out;
  // sysfs ends each attribute with a newline.
  void Add(const FakeUsbDevice& device) {
    const fs::path dir = Devices() / device.name;
    fs::create_directories(dir);
    Write(dir / "idVendor", device.vendor);
    Write(dir / "idProduct", device.product);
    if (device.manufacturer != nullptr) Write(dir / "manufacturer", device.manufacturer);
    if (device.productName != nullptr) Write(dir / "product", device.productName);
    if (device.serial != nullptr) Write(dir / "serial", device.serial);
    AddInterface(device.name + ":1.0", device.driver);
  }
  void AddInterface(const std::string& name, const std::string& driver) {
    const fs::path dir = Devices() / name;
    fs::create_directories(dir);
    Write(dir / "bInterfaceNumber", "00");
    if (!driver.empty()) {
      fs::create_directory_symlink(m_root / "bus" / "drivers" / driver, dir / "driver");
    }
  }
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text << "\n";
  }
  std::vector<dotlink::UsbBridgeInfo> List() const {
    return dotlink::ListUsbBridges(Devices().string(), 0x10c4, 0xea80);
  }

  fs::path m_root;
};

TEST_F(UsbSysfsTest, ListsTheBridgesWhateverDriverHoldsThem) {
  Add({"1-1", "10c4", "ea80", "usbhid", "Silicon Labs", "CP2110 HID USB-to-UART Bridge", "0001"});
  Add({"1-2", "10c4", "ea80", "", "Silicon Labs", "CP2110 HID USB-to-UART Bridge", "0002"});
  Add({"1-3", "10c4", "ea80", "usbfs", "Silicon Labs", "CP2110 HID USB-to-UART Bridge", "0003"});
  const std::vector<dotlink::UsbBridgeInfo> bridges = List();
  ASSERT_EQ(bridges.size(), 3u);
  const struct {
    const char* path;
    const char* driver;
    const char* serial;
  } expected[] = {
      {"usb:1-1", "usbhid", "0001"}, {"usb:1-2", "", "0002"}, {"usb:1-3", "usbfs", "0003"}};
  for (std::size_t i = 0; i < bridges.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(bridges[i].hid.path, expected[i].path);
    EXPECT_EQ(bridges[i].driver, expected[i].driver);
    EXPECT_EQ(bridges[i].hid.serial, expected[i].serial);
    EXPECT_EQ(bridges[i].hid.vendorId, 0x10c4);
    EXPECT_EQ(bridges[i].hid.productId, 0xea80);
    EXPECT_EQ(bridges[i].hid.manufacturer, "Silicon Labs");
    EXPECT_EQ(bridges[i].hid.product, "CP2110 HID USB-to-UART Bridge");
  }
}

TEST_F(UsbSysfsTest, LeavesOutOtherDevicesRootHubsAndInterfaces) {
  Add({"1-4", "046d", "ea80", "usbfs"});      // another vendor's product ea80
  Add({"1-5", "10c4", "ea60", "usbfs"});      // another Silicon Labs chip
  Add({"1-6", "zz", "ea80", ""});             // an id that does not read
  fs::create_directories(Devices() / "1-7");  // no id files at all
  // A root hub and an interface that carry the bridge's ids all the same:
  // neither is a device to claim.
  Add({"usb1", "10c4", "ea80", ""});
  Add({"2-1:1.0", "10c4", "ea80", "usbhid"});
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(dotlink::ListUsbBridges((m_root / "missing").string(), 0x10c4, 0xea80).empty());
}

TEST_F(UsbSysfsTest, ReadsStringsAsTheDeviceGaveThem) {
  // A device without string descriptors has no files; a descriptor keeps its
  // spaces and non-ASCII characters, and only sysfs's newline goes.
  Add({"3-1", "10c4", "ea80", "usbhid"});
  Add({"3-2", "10c4", "ea80", "usbhid", "  Bräille AG ", "Dot Link 40", ""});
  const std::vector<dotlink::UsbBridgeInfo> bridges = List();
  ASSERT_EQ(bridges.size(), 2u);
  EXPECT_EQ(bridges[0].hid.manufacturer, "");
  EXPECT_EQ(bridges[0].hid.product, "");
  EXPECT_EQ(bridges[0].hid.serial, "");
  EXPECT_EQ(bridges[1].hid.manufacturer, "  Bräille AG ");
  EXPECT_EQ(bridges[1].hid.product, "Dot Link 40");
  EXPECT_EQ(bridges[1].hid.serial, "");
}

TEST_F(UsbSysfsTest, TheDriverIsThatOfInterfaceZero) {
  // Another interface's driver says nothing about who holds the UART.
  Add({"4-1", "10c4", "ea80", ""});
  AddInterface("4-1:1.1", "usbhid");
  const std::vector<dotlink::UsbBridgeInfo> bridges = List();
  ASSERT_EQ(bridges.size(), 1u);
  EXPECT_EQ(bridges[0].driver, "");
}

TEST_F(UsbSysfsTest, OrdersByBusAndPortNumbers) {
  // As numbers: port 10 comes after port 2, bus 2 after every port of bus 1.
  for (const char* name : {"2-1", "1-10", "1-2.1", "1-2", "10-1", "1-9.3"}) {
    Add({name, "10c4", "ea80", "usbhid"});
  }
  std::vector<std::string> paths;
  for (const dotlink::UsbBridgeInfo& bridge : List()) paths.push_back(bridge.hid.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"usb:1-2", "usb:1-2.1", "usb:1-9.3", "usb:1-10",
                                             "usb:2-1", "usb:10-1"}));
}

TEST_F(UsbSysfsTest, TheDeviceNodeComesFromTheBusAndDeviceNumbers) {
  Add({"1-1.2", "10c4", "ea80", ""});
  Write(Devices() / "1-1.2" / "busnum", "1");
  Write(Devices() / "1-1.2" / "devnum", "7");
  Add({"12-3", "10c4", "ea80", ""});
  Write(Devices() / "12-3" / "busnum", "12");
  Write(Devices() / "12-3" / "devnum", "123");
  Add({"2-1", "10c4", "ea80", ""});  // no numbers: not a device sysfs lists
  const struct {
    const char* path;
    const char* node;
  } cases[] = {{"usb:1-1.2", "/dev/bus/usb/001/007"},
               {"usb:12-3", "/dev/bus/usb/012/123"},
               {"usb:2-1", ""},
               {"usb:9-9", ""},
               {"usb:../1-1.2", ""},
               {"1-1.2", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dotlink::UsbDeviceNodePath(Devices().string(), c.path), c.node);
  }
}

// The hidraw node's "device" link leads to the HID device under the USB
// interface under the USB device, whose numbers name the usbfs node both
// transports lock.
TEST_F(UsbSysfsTest, AHidrawNodeLeadsToItsUsbDevicesNode) {
  Add({"1-1.2", "10c4", "ea80", "usbhid"});
  Write(Devices() / "1-1.2" / "busnum", "1");
  Write(Devices() / "1-1.2" / "devnum", "7");
  const fs::path hid = Devices() / "1-1.2:1.0" / "0003:10C4:EA80.0001";
  fs::create_directories(hid);
  fs::create_directories(m_root / "hidraw" / "hidraw3");
  fs::create_directory_symlink(hid, m_root / "hidraw" / "hidraw3" / "device");
  fs::create_directories(m_root / "hidraw" / "hidraw4");  // no device link
  const std::string hidraw = (m_root / "hidraw").string();
  const struct {
    const char* node;
    const char* usb;
  } cases[] = {{"/dev/hidraw3", "/dev/bus/usb/001/007"},
               {"hidraw3", "/dev/bus/usb/001/007"},
               {"/dev/hidraw4", ""},
               {"/dev/hidraw9", ""},
               {"/dev/hidraw..", ""},
               {"/dev/sda", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(dotlink::UsbDeviceNodeOfHidraw(hidraw, Devices().string(), c.node), c.usb);
  }
}

TEST(UsbPath, ReadsBusAndPorts) {
  const struct {
    const char* path;
    int bus;
    std::vector<int> ports;
  } cases[] = {{"usb:1-1", 1, {1}},
               {"usb:1-1.2", 1, {1, 2}},
               {"usb:3-10.4", 3, {10, 4}},
               {"usb:255-255.1.2.3.4.5.6", 255, {255, 1, 2, 3, 4, 5, 6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int bus = 0;
    std::vector<int> ports;
    ASSERT_TRUE(dotlink::ParseUsbPath(c.path, &bus, &ports));
    EXPECT_EQ(bus, c.bus);
    EXPECT_EQ(ports, c.ports);
  }
}

TEST(UsbPath, RefusesWhatNoDeviceIsNamed) {
  for (const char* path : {"",
                           "usb:",
                           "usb:1",
                           "usb:1-",
                           "usb:x-1",
                           "usb:1-x",
                           "usb:-1",
                           "usb:1-1..2",
                           "usb:1-1.",
                           "usb:1-.1",
                           "usb:0-1",
                           "usb:1-0",
                           "usb:256-1",
                           "usb:1-256",
                           "usb:1-1000",
                           "usb:01-1",
                           "usb:1-1.02",
                           "usb:1-1.2.3.4.5.6.7.8",
                           "usb:1-1:1.0",
                           "usb:1-1 ",
                           "usb:1-+1",
                           "USB:1-1",
                           "1-1",
                           "/dev/hidraw0",
                           "usb:usb1"}) {
    SCOPED_TRACE(path);
    int bus = -1;
    std::vector<int> ports = {-1};
    EXPECT_FALSE(dotlink::ParseUsbPath(path, &bus, &ports));
    EXPECT_EQ(bus, -1);
    EXPECT_EQ(ports, std::vector<int>{-1});
  }
}

}  // namespace
