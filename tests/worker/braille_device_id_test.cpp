// SPDX-License-Identifier: GPL-3.0-or-later
// BRLTTY's device identifiers: what BRLTTY 6.5 writes for an open USB
// device and what it accepts on its command line, read the way it reads
// them, and whether the device BRLTTY holds is the bridge.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "worker/braille_server.h"

namespace {

using dotlink::BrailleDeviceIsBridge;
using dotlink::BrailleDeviceUsbId;
using dotlink::ParseBrailleDeviceIdentifier;

constexpr std::uint16_t kBridgeVendor = 0x10C4;
constexpr std::uint16_t kBridgeProduct = 0xEA80;

TEST(BrailleDeviceIdentifier, ReadsUsbIdentifiersAsBrlttyDoes) {
  struct Case {
    const char* identifier;
    std::uint16_t vendor;
    std::uint16_t product;
    const char* serial;
  };
  const Case cases[] = {
      // What BRLTTY writes for an open device (usbMakeChannelIdentifier).
      {"usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80+serialNumber=0001A2B3", 0x10C4, 0xEA80,
       "0001A2B3"},
      {"usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80", 0x10C4, 0xEA80, ""},
      {"usb:vendorIdentifier=0X0403+productIdentifier=0XFE72+serialNumber=FTVM3Y8I", 0x0403, 0xFE72,
       "FTVM3Y8I"},
      // The numbers as strtoul with base 0 reads them.
      {"usb:vendorIdentifier=0x10c4+productIdentifier=0xea80", 0x10C4, 0xEA80, ""},
      {"usb:vendorIdentifier=4292+productIdentifier=60032", 0x10C4, 0xEA80, ""},
      {"usb:vendorIdentifier=010304+productIdentifier=0165200", 0x10C4, 0xEA80, ""},
      {"usb:vendorIdentifier=1+productIdentifier=65535", 1, 0xFFFF, ""},
      // Qualifier and names in any case, names abbreviated, in any order.
      {"USB:VENDORIDENTIFIER=0X10C4+PRODUCTIDENTIFIER=0XEA80", 0x10C4, 0xEA80, ""},
      {"Usb:s=ABC+v=0x10c4+p=0xea80", 0x10C4, 0xEA80, "ABC"},
      {"usb:productId=0xea80+serial=X1+vendor=0x10c4", 0x10C4, 0xEA80, "X1"},
      // A first parameter without a name is the serial number.
      {"usb:ABC123", 0, 0, "ABC123"},
      {"usb:ABC123+vendorIdentifier=0x10c4", 0x10C4, 0, "ABC123"},
      // Only the qualifier: any USB device.
      {"usb:", 0, 0, ""},
      {"usb:vendorIdentifier=+productIdentifier=", 0, 0, ""},
      // The value runs to the next '+'; a serial number is taken as it is.
      {"usb:serialNumber=a=b", 0, 0, "a=b"},
      {"usb:serialNumber=abc", 0, 0, "abc"},
      {"usb:vendorIdentifier=+4292", 0, 0, ""},
      // Passed over, as BRLTTY does: unknown names, parameters without a
      // value, empty parameters, the flag for generic devices.
      {"usb:vendorIdentifier=0x10c4+colour=blue+productIdentifier=0xea80", 0x10C4, 0xEA80, ""},
      {"usb:vendorIdentifier=0x10c4+junk++genericDevices=no", 0x10C4, 0, ""},
      // Of a name given twice the last counts.
      {"usb:serialNumber=OLD+serialNumber=NEW", 0, 0, "NEW"},
      {"usb:vendorIdentifier=0x0403+vendorIdentifier=0x10c4", 0x10C4, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    BrailleDeviceUsbId id;
    id.serial = "left over";
    ASSERT_TRUE(ParseBrailleDeviceIdentifier(c.identifier, &id));
    EXPECT_EQ(id.vendorId, c.vendor);
    EXPECT_EQ(id.productId, c.product);
    EXPECT_EQ(id.serial, c.serial);
  }
}

TEST(BrailleDeviceIdentifier, RefusesOtherKindsAndNumbersBrlttyWouldRefuse) {
  const char* const cases[] = {
      // Other kinds of device, as BRLTTY writes or takes them.
      "serial:/dev/ttyUSB0",
      "serial:name=/dev/pts/3",
      "/dev/ttyUSB0",
      "ttyS0",
      "bluetooth:address=00:11:22:33:44:55",
      "hid:vendor=10c4+product=ea80",
      "null:",
      // Not the qualifier "usb": BRLTTY 6.5 takes it whole only.
      "",
      ":vendorIdentifier=0x10c4",
      "u:vendorIdentifier=0x10c4",
      "us:vendorIdentifier=0x10c4",
      "usbx:vendorIdentifier=0x10c4",
      "usb",
      "/dev/usb:1",
      // Numbers BRLTTY's strtoul would not take whole, or out of 1-65535.
      "usb:vendorIdentifier=0",
      "usb:vendorIdentifier=0x0",
      "usb:vendorIdentifier=65536",
      "usb:vendorIdentifier=0x10000",
      "usb:productIdentifier=0X1G",
      "usb:productIdentifier=0x",
      "usb:productIdentifier=12a",
      "usb:productIdentifier=09",
      "usb:productIdentifier=-1",
      "usb:productIdentifier=99999999999999999999",
      // Spaces and signs, which BRLTTY never writes.
      "usb:vendorIdentifier= 4292",
      "usb:vendorIdentifier=-4292",
      // The last value counts, also when it is the wrong one.
      "usb:vendorIdentifier=0x10c4+vendorIdentifier=zz",
  };
  for (const char* identifier : cases) {
    SCOPED_TRACE(identifier);
    BrailleDeviceUsbId id;
    id.vendorId = 7;
    EXPECT_FALSE(ParseBrailleDeviceIdentifier(identifier, &id));
    EXPECT_EQ(id.vendorId, 7) << "a refused identifier changed the result";
  }
}

TEST(BrailleDeviceIsBridge, NeedsTheBridgesVendorAndProductAndAnySerialItNames) {
  const std::string bridgeSerial = "0001A2B3";
  struct Case {
    const char* identifier;
    bool isBridge;
  };
  const Case cases[] = {
      {"usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80+serialNumber=0001A2B3", true},
      {"usb:vendorIdentifier=4292+productIdentifier=60032+serialNumber=0001A2B3", true},
      // A bridge without a serial number: BRLTTY writes none.
      {"usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80", true},
      // Another bridge of the same kind.
      {"usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80+serialNumber=0001A2B4", false},
      {"usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80+serialNumber=0001a2b3", false},
      // Another chip of the vendor, another vendor's chip.
      {"usb:vendorIdentifier=0X10C4+productIdentifier=0XEA60+serialNumber=0001A2B3", false},
      {"usb:vendorIdentifier=0X0403+productIdentifier=0XEA80+serialNumber=0001A2B3", false},
      // An identifier that does not name both cannot be told to be it.
      {"usb:vendorIdentifier=0X10C4+serialNumber=0001A2B3", false},
      {"usb:productIdentifier=0XEA80", false},
      {"usb:0001A2B3", false},
      {"usb:", false},
      // A serial device (a display on a USB serial adapter is not the bridge).
      {"serial:/dev/ttyUSB0", false},
      {"serial:name=/dev/ttyUSB0", false},
      // Nothing BRLTTY could read.
      {"usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80G", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(BrailleDeviceIsBridge(c.identifier, kBridgeVendor, kBridgeProduct, bridgeSerial),
              c.isBridge);
  }
  // A bridge that has no serial number is not the one an identifier with a
  // serial number names.
  EXPECT_FALSE(BrailleDeviceIsBridge(
      "usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80+serialNumber=0001A2B3", kBridgeVendor,
      kBridgeProduct, ""));
}

}  // namespace
