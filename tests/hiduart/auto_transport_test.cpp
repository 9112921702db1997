// SPDX-License-Identifier: GPL-3.0-or-later
// Which door each bridge is opened through when the user forced none: its
// interface claimed over USB where that works, its hidraw node where it
// does not, and never hidraw behind another program's claim.
#include "hiduart/auto_transport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hiduart/usb_backend.h"
#include "tests/hiduart/fake_hid.h"

namespace {

using dotlink::HidOpenError;

// An interface that takes every transfer and never finishes one.
class CIdleInterface final : public dotlink::IUsbInterface {
 public:
  // Both submits accept every transfer, and Reap reports no completions, so an opened device never
  // receives data. That is enough for Open to succeed and report its transport name.
  bool SubmitIn(std::uint32_t, std::uint8_t*) override { return true; }
  bool SubmitOut(std::uint32_t, const std::uint8_t*, std::size_t) override { return true; }
  void CancelOut() override {}
  int Reap(dotlink::UsbCompletion*, std::size_t, int) override { return 0; }
  int Control(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, std::uint8_t*,
              std::uint16_t length) override {
    // Reports each control transfer as having moved its full length.
    return length;
  }
};

// One device as the fake libusb host lists it. claimError is what Claim reports for it, and None
// lets the claim succeed.
struct UsbBridge {
  std::string path;    // "usb:1-2"
  std::string node;    // its usbfs node, the lock file
  std::string driver;  // "usbhid", "usbfs", ""
  HidOpenError claimError = HidOpenError::None;
};

// A libusb host scripted from a fixed list of bridges. Enumerate ignores the ids asked for and
// lists every bridge with its driver name.
class CFakeUsbHost final : public dotlink::IUsbHost {
 public:
  explicit CFakeUsbHost(std::vector<UsbBridge> bridges) : m_bridges(std::move(bridges)) {}
  std::vector<dotlink::UsbBridgeInfo> Enumerate(std::uint16_t, std::uint16_t) override {
    std::vector<dotlink::UsbBridgeInfo> found;
    for (const UsbBridge& bridge : m_bridges) {
      // The device info comes from fakehid::Bridge for the same path, paired with the bridge's
      // driver.
      found.push_back({fakehid::Bridge(bridge.path).info, bridge.driver});
    }
    return found;
  }
  // The error is written on every path before returning. A scripted failure returns null with that
  // error, and a path not in the list gives NotFound.
  std::unique_ptr<dotlink::IUsbInterface> Claim(const std::string& path,
                                                HidOpenError* error) override {
    for (const UsbBridge& bridge : m_bridges) {
      if (bridge.path != path) continue;
      *error = bridge.claimError;
      if (bridge.claimError != HidOpenError::None) return nullptr;
      return std::make_unique<CIdleInterface>();
    }
    *error = HidOpenError::NotFound;
    return nullptr;
  }
  // An unknown path gives an empty lock path.
  std::string LockPath(const std::string& path) override {
    for (const UsbBridge& bridge : m_bridges) {
      if (bridge.path == path) return bridge.node;
    }
    return std::string();
  }

 private:
  std::vector<UsbBridge> m_bridges;
};

// hidraw's side: the scripted devices, each with its USB device's node, and
// sysfs's count of interfaces claimed through usbfs (ours included).
class CHidrawSide final : public dotlink::IHidBackend {
 public:
  // Each map key becomes one scripted hidraw device. usbfsClaimed is how many interfaces
  // UnlistedBridges reports as claimed through usbfs.
  CHidrawSide(std::map<std::string, std::string> nodes, std::uint32_t usbfsClaimed = 0)
      : m_nodes(std::move(nodes)), m_nUsbfsClaimed(usbfsClaimed) {
    std::vector<fakehid::DeviceSpec> specs;
    // Only the path is used here. The node stays in m_nodes for LockPath.
    for (const auto& [path, node] : m_nodes) specs.push_back(fakehid::Bridge(path));
    m_fake = std::make_unique<fakehid::CFakeBackend>(std::move(specs));
  }
  std::vector<dotlink::HidDeviceInfo> Enumerate(std::uint16_t vendorId,
                                                std::uint16_t productId) override {
    return m_fake->Enumerate(vendorId, productId);
  }
  std::unique_ptr<dotlink::IHidDevice> Open(const std::string& path, HidOpenError* error) override {
    return m_fake->Open(path, error);
  }
  // Returns m_nUsbfsClaimed copies of one "usb:9-9" entry with driver "usbfs", whatever ids are
  // asked for, so only the count matters to callers.
  std::vector<dotlink::UsbBridgeInfo> UnlistedBridges(std::uint16_t, std::uint16_t) override {
    return std::vector<dotlink::UsbBridgeInfo>(m_nUsbfsClaimed,
                                               {fakehid::Bridge("usb:9-9").info, "usbfs"});
  }
  // operator[] inserts an empty entry for an unknown path and returns empty text.
  std::string LockPath(const std::string& path) override { return m_nodes[path]; }
  // The hidraw paths the fake backend has opened, compared against each case's hidrawOpened.
  std::vector<std::string> Opened() { return m_fake->Opened(); }

 private:
  std::map<std::string, std::string> m_nodes;
  std::uint32_t m_nUsbfsClaimed;
  std::unique_ptr<fakehid::CFakeBackend> m_fake;
};

std::vector<std::string> Paths(const std::vector<dotlink::HidDeviceInfo>& list) {
  std::vector<std::string> paths;
  for (const dotlink::HidDeviceInfo& info : list) paths.push_back(info.path);
  return paths;
}

// A bridge's USB entry and its hidraw node name the same lock node, and that shared node ties the
// two sides to one device.
constexpr const char* kNode = "/dev/bus/usb/001/004";

// One scenario per row. Its name becomes the test's name through the lambda given to
// INSTANTIATE_TEST_SUITE_P.
struct DoorCase {
  const char* name;
  std::vector<UsbBridge> usb;                 // what libusb lists
  std::map<std::string, std::string> hidraw;  // hidraw node -> its usbfs node
  std::vector<std::string> listed;            // what the look lists
  std::string transport;                      // of the first listed, opened ("": fails)
  HidOpenError error;                         // why it failed
  std::vector<std::string> hidrawOpened;      // hidraw nodes opened meanwhile
};

class AutoTransportDoor : public testing::TestWithParam<DoorCase> {};

// The fake host goes under the real CUsbBackend, and CAutoTransportBackend picks between that and
// the hidraw side. The test lists the bridges, then opens the first one listed.
TEST_P(AutoTransportDoor, OpensTheBridgeThroughTheDoorItsSystemAllows) {
  const DoorCase& c = GetParam();
  CFakeUsbHost host(c.usb);
  dotlink::CUsbBackend usb(host);
  CHidrawSide hidraw(c.hidraw);
  dotlink::CAutoTransportBackend either(usb, hidraw);

  const std::vector<std::string> listed = Paths(either.Enumerate(0x10C4, 0xEA80));
  EXPECT_EQ(listed, c.listed);
  // front() on an empty list would be undefined, so an empty listing stops the test here.
  ASSERT_FALSE(listed.empty());
  // The error starts as Other, so a successful Open must overwrite it with None.
  HidOpenError error = HidOpenError::Other;
  const std::unique_ptr<dotlink::IHidDevice> device = either.Open(listed.front(), &error);
  if (c.transport.empty()) {
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(error, c.error);
  } else {
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(error, HidOpenError::None);
    // On the hidraw side the transport name carries the reason USB was not used.
    EXPECT_EQ(device->TransportName(), c.transport);
  }
  // An empty list here shows hidraw was not tried at all, either because the USB claim worked or
  // because another program's claim (Busy) ruled hidraw out.
  EXPECT_EQ(hidraw.Opened(), c.hidrawOpened);
}

// In the last row, usb:1-2 and /dev/hidraw3 share kNode and are listed once, as the USB entry.
// /dev/hidraw4 has its own node and follows the USB entries. With driver "" and an empty hidraw
// map, AccessDenied has nothing to fall back on.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoTransportDoor,
    testing::Values(DoorCase{"ClaimedOverUsbWhereItCanBe",
                             {{"usb:1-2", kNode, "usbhid"}},
                             {{"/dev/hidraw3", kNode}},
                             {"usb:1-2"},
                             "usb",
                             HidOpenError::None,
                             {}},
                    DoorCase{"ItsHidrawNodeWhenTheUsbNodeIsNotTheUsers",
                             {{"usb:1-2", kNode, "usbhid", HidOpenError::AccessDenied}},
                             {{"/dev/hidraw3", kNode}},
                             {"usb:1-2"},
                             "hidraw (the USB device node could not be opened: access denied)",
                             HidOpenError::None,
                             {"/dev/hidraw3"}},
                    DoorCase{"ItsHidrawNodeWhenLibusbCannotReachTheDevice",
                             {{"usb:1-2", kNode, "usbhid", HidOpenError::NotFound}},
                             {{"/dev/hidraw3", kNode}},
                             {"usb:1-2"},
                             "hidraw (libusb did not find the USB device)",
                             HidOpenError::None,
                             {"/dev/hidraw3"}},
                    DoorCase{"HidrawAloneWhenLibusbListsNothing",
                             {},
                             {{"/dev/hidraw3", kNode}},
                             {"/dev/hidraw3"},
                             "hidraw (libusb does not list the bridge)",
                             HidOpenError::None,
                             {"/dev/hidraw3"}},
                    DoorCase{"NeverHidrawBehindAnotherProgramsClaim",
                             {{"usb:1-2", kNode, "usbhid", HidOpenError::Busy}},
                             {{"/dev/hidraw3", kNode}},
                             {"usb:1-2"},
                             "",
                             HidOpenError::Busy,
                             {}},
                    DoorCase{"AnInterfaceWithoutDriverHasNoHidrawToFallBackOn",
                             {{"usb:1-2", kNode, "", HidOpenError::AccessDenied}},
                             {},
                             {"usb:1-2"},
                             "",
                             HidOpenError::AccessDenied,
                             {}},
                    DoorCase{
                        "EachBridgeListedOnceWhateverDoorListsIt",
                        {{"usb:1-2", kNode, "usbhid"}, {"usb:1-3", "/dev/bus/usb/001/005", ""}},
                        {{"/dev/hidraw3", kNode}, {"/dev/hidraw4", "/dev/bus/usb/002/002"}},
                        {"usb:1-2", "usb:1-3", "/dev/hidraw4"},
                        "usb",
                        HidOpenError::None,
                        {}}),
    [](const testing::TestParamInfo<DoorCase>& info) { return std::string(info.param.name); });

TEST(AutoTransport, CountsOnlyOtherProgramsClaimsWhicheverSideSeesThem) {
  // Without libusb only sysfs's count tells of another program's claim.
  {
    // libusb lists nothing here, so sysfs's count of one usbfs claim is the only sign of the
    // bridge, and it is reported.
    CFakeUsbHost host({});
    dotlink::CUsbBackend usb(host);
    CHidrawSide hidraw({{"/dev/hidraw3", kNode}}, 1);
    dotlink::CAutoTransportBackend either(usb, hidraw);
    EXPECT_EQ(either.UnlistedBridges(0x10C4, 0xEA80).size(), 1u);
  }
  // sysfs counts the interface this program holds through usbfs as well.
  {
    // Here the open must come before UnlistedBridges. Once this program holds usb:1-2 through
    // usbfs, sysfs's count of 1 is its own claim, and the other programs' count drops to 0.
    CFakeUsbHost host({{"usb:1-2", kNode, "usbhid"}});
    dotlink::CUsbBackend usb(host);
    CHidrawSide hidraw({}, 1);
    dotlink::CAutoTransportBackend either(usb, hidraw);
    ASSERT_EQ(Paths(either.Enumerate(0x10C4, 0xEA80)), std::vector<std::string>{"usb:1-2"});
    HidOpenError error = HidOpenError::Other;
    const auto device = either.Open("usb:1-2", &error);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(either.UnlistedBridges(0x10C4, 0xEA80).size(), 0u);
  }
}

}  // namespace
