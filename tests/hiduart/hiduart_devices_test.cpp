// SPDX-License-Identifier: GPL-3.0-or-later
// Finding, naming, opening and closing bridges; null handles and pointers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "tests/hiduart/hiduart_fixture.h"

using fakehid::Bridge;
using fakehid::Other;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

using IdPair = std::pair<std::uint16_t, std::uint16_t>;

// Two bridges with the default id, A and B, alongside a keyboard, a mouse and a device whose id is
// supported only when DOTLINK_BRIDGE_IDS names it.
std::vector<fakehid::DeviceSpec> MixedDevices() {
  return {Bridge("/dev/hidraw0", "A"), Other("/dev/hidraw1", 0x046d, 0xc31c),   // keyboard
          Other("/dev/hidraw2", 0x046d, 0xc077),                                // mouse
          Bridge("/dev/hidraw3", "B"), Other("/dev/hidraw4", 0x1234, 0x5678)};  // other bridge
}

// Asks for the path with no id filter. A failed call yields "(none)", so the mismatch shows in the
// comparison.
std::string PathOf(std::uint32_t deviceNum) {
  char text[HID_UART_DEVICE_STRLEN] = {};
  if (HidUart_GetString(deviceNum, 0, 0, text, HID_UART_GET_PATH_STR) != HID_UART_SUCCESS) {
    return "(none)";
  }
  return text;
}

struct EnumerationCase {
  const char* name;
  const char* extraIds;  // DOTLINK_BRIDGE_IDS, or null for unset
  std::uint16_t vid;
  std::uint16_t pid;
  std::vector<std::string> expectedPaths;
  // The id pairs the library asked the backend to enumerate, in order.
  std::vector<IdPair> expectedQueries;
};

TEST_F(HidUartTest, EnumerationListsSupportedBridgesOnly) {
  // An entry that is not an id pair is skipped, and a repeated default is queried once. An
  // unsupported pair, such as the keyboard's, returns nothing without asking the backend, while a
  // vendor alone with product 0 still queries the full default pair.
  const EnumerationCase cases[] = {
      {"default id", nullptr, 0, 0, {"/dev/hidraw0", "/dev/hidraw3"}, {{0x10c4, 0xea80}}},
      {"extra id from the environment",
       "1234:5678,nonsense",
       0,
       0,
       {"/dev/hidraw0", "/dev/hidraw3", "/dev/hidraw4"},
       {{0x10c4, 0xea80}, {0x1234, 0x5678}}},
      {"default repeated in the environment",
       "10c4:ea80",
       0,
       0,
       {"/dev/hidraw0", "/dev/hidraw3"},
       {{0x10c4, 0xea80}}},
      {"pair restricts to the extra id",
       "1234:5678",
       0x1234,
       0x5678,
       {"/dev/hidraw4"},
       {{0x1234, 0x5678}}},
      {"pair of an unsupported extra", nullptr, 0x1234, 0x5678, {}, {}},
      {"pair of a keyboard", nullptr, 0x046d, 0xc31c, {}, {}},
      {"vendor alone", nullptr, 0x10c4, 0, {"/dev/hidraw0", "/dev/hidraw3"}, {{0x10c4, 0xea80}}},
  };
  for (const EnumerationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set or cleared on every case, so no case inherits the previous case's variable.
    if (c.extraIds != nullptr) {
      setenv(dotlink::kBridgeIdsVariable, c.extraIds, 1);
    } else {
      unsetenv(dotlink::kBridgeIdsVariable);
    }
    // Each case expects the logs to hold only its own queries, so each case starts on a newly
    // installed backend.
    Install(MixedDevices());
    // Starts at a value no case expects, so an unwritten count fails the test.
    std::uint32_t count = 99;
    ASSERT_EQ(HidUart_GetNumDevices(&count, c.vid, c.pid), HID_UART_SUCCESS);
    std::vector<std::string> paths;
    for (std::uint32_t n = 0; n < count; ++n) paths.push_back(PathOf(n));
    EXPECT_EQ(paths, c.expectedPaths);
    EXPECT_EQ(m_pBackend->Enumerations(), c.expectedQueries);
    EXPECT_THAT(m_pBackend->Opened(), IsEmpty()) << "counting opens nothing";
  }
}

TEST_F(HidUartTest, EnumerationDropsOtherDevicesABackendHandsBack) {
  // This backend returns all five devices for any query, so the library itself must drop those
  // whose id it did not ask for.
  Install(MixedDevices(), /*answersAnyId=*/true);
  std::uint32_t count = 0;
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(PathOf(0), "/dev/hidraw0");
  EXPECT_EQ(PathOf(1), "/dev/hidraw3");
  // Only two bridges were kept, so number 2 is out of range and nothing is opened.
  EXPECT_EQ(HidUart_Open(&m_hDevice, 2, 0, 0), HID_UART_DEVICE_NOT_FOUND);
  EXPECT_THAT(m_pBackend->Opened(), IsEmpty());
}

// The watch's look: the paths of the supported bridges attached now, with
// nothing opened and the device numbers of the last count left alone.
TEST_F(HidUartTest, DevicePathsLookWithoutRenumbering) {
  Install(MixedDevices());
  std::uint32_t count = 0;
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  // Swaps the attached devices without counting again.
  Install({Bridge("/dev/hidraw7", "C"), Bridge("/dev/hidraw3", "B")});
  // The stale entry must be replaced, not added to.
  std::vector<std::string> paths = {"stale"};
  ASSERT_EQ(HidUart_GetDevicePaths(&paths, 0, 0), HID_UART_SUCCESS);
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/hidraw7", "/dev/hidraw3"}));
  // Device numbers still follow the count made before the swap.
  EXPECT_EQ(PathOf(0), "/dev/hidraw0") << "the last count stands";
  EXPECT_THAT(m_pBackend->Opened(), IsEmpty());
  EXPECT_EQ(HidUart_GetDevicePaths(nullptr, 0, 0), HID_UART_INVALID_PARAMETER);
}

// An opened device names the bridge it was opened as.
TEST_F(HidUartTest, AnOpenedDeviceKeepsItsStrings) {
  OpenOneBridge();
  char text[HID_UART_DEVICE_STRLEN] = {};
  ASSERT_EQ(HidUart_GetOpenedString(m_hDevice, text, HID_UART_GET_PATH_STR), HID_UART_SUCCESS);
  EXPECT_STREQ(text, "/dev/hidraw0");
  ASSERT_EQ(HidUart_GetOpenedString(m_hDevice, text, HID_UART_GET_SERIAL_STR), HID_UART_SUCCESS);
  EXPECT_STREQ(text, "0001");
  EXPECT_EQ(HidUart_GetOpenedString(m_hDevice, text, 99), HID_UART_INVALID_PARAMETER);
  EXPECT_EQ(HidUart_GetOpenedString(nullptr, text, HID_UART_GET_PATH_STR), HID_UART_INVALID_HANDLE);
}

TEST_F(HidUartTest, NoBridgeIsSuccessWithZero) {
  Install({Other("/dev/hidraw0", 0x046d, 0xc31c)});
  std::uint32_t count = 7;
  EXPECT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  EXPECT_EQ(count, 0u);
}

TEST_F(HidUartTest, DeviceNumbersFollowTheLastEnumeration) {
  Install(MixedDevices());
  std::uint32_t count = 0;
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  ASSERT_EQ(count, 2u);
  // The backend changes, but device numbers keep naming the devices of the last count until
  // GetNumDevices runs again.
  Install({Bridge("/dev/hidraw7", "C")});  // one unplugged, another plugged in
  char text[HID_UART_DEVICE_STRLEN];
  ASSERT_EQ(HidUart_GetString(1, 0, 0, text, HID_UART_GET_SERIAL_STR), HID_UART_SUCCESS);
  EXPECT_STREQ(text, "B") << "the old list stands until the next count";
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  ASSERT_EQ(count, 1u);
  // After the recount, only number 0 exists.
  EXPECT_EQ(HidUart_GetString(1, 0, 0, text, HID_UART_GET_SERIAL_STR), HID_UART_DEVICE_NOT_FOUND);
  EXPECT_EQ(HidUart_Open(&m_hDevice, 1, 0, 0), HID_UART_DEVICE_NOT_FOUND);
  // A filter that the listed device does not pass finds nothing either.
  EXPECT_EQ(HidUart_GetString(0, 0x1234, 0x5678, text, HID_UART_GET_SERIAL_STR),
            HID_UART_DEVICE_NOT_FOUND);
  EXPECT_THAT(m_pBackend->Opened(), IsEmpty());
}

struct StringCase {
  std::uint32_t option;
  HID_UART_STATUS status;
  const char* text;
};

TEST_F(HidUartTest, GetStringAnswersEachOption) {
  Install({Bridge("/dev/hidraw5", "00086352")});
  std::uint32_t count = 0;
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  const StringCase cases[] = {
      {HID_UART_GET_VID_STR, HID_UART_SUCCESS, "10c4"},
      {HID_UART_GET_PID_STR, HID_UART_SUCCESS, "ea80"},
      {HID_UART_GET_PATH_STR, HID_UART_SUCCESS, "/dev/hidraw5"},
      {HID_UART_GET_SERIAL_STR, HID_UART_SUCCESS, "00086352"},
      {HID_UART_GET_MANUFACTURER_STR, HID_UART_SUCCESS, "Maker of /dev/hidraw5"},
      {HID_UART_GET_PRODUCT_STR, HID_UART_SUCCESS, "Product at /dev/hidraw5"},
      {0, HID_UART_INVALID_PARAMETER, ""},
      {7, HID_UART_INVALID_PARAMETER, ""},
  };
  for (const StringCase& c : cases) {
    char text[HID_UART_DEVICE_STRLEN];
    // Filled with x, so a call that writes no terminator is caught.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(HidUart_GetString(0, 0, 0, text, c.option), c.status) << "option " << c.option;
    EXPECT_STREQ(text, c.text) << "option " << c.option;
  }
}

TEST_F(HidUartTest, GetStringCutsLongTextsToTheBufferAtACharacterBoundary) {
  const std::string longAscii(300, 's');
  // 258 ASCII bytes then a two-byte character: 260 bytes, one too many for
  // the text part of the buffer; the character must go whole.
  const std::string endsInTwoBytes = std::string(258, 'a') + "\xC3\xA9";
  // One serial runs far past the buffer, and the other reaches the buffer's end in the middle of a
  // two-byte character.
  Install({Bridge("/dev/hidraw0", longAscii), Bridge("/dev/hidraw1", endsInTwoBytes)});
  std::uint32_t count = 0;
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  // One guard byte past the buffer the call may use.
  char text[HID_UART_DEVICE_STRLEN + 1];
  // Filled with #, so both the cut and the guard byte can be checked.
  std::memset(text, '#', sizeof text);
  ASSERT_EQ(HidUart_GetString(0, 0, 0, text, HID_UART_GET_SERIAL_STR), HID_UART_SUCCESS);
  // The 300 bytes are cut to HID_UART_DEVICE_STRLEN - 1 characters plus the terminator, and the
  // guard byte is left as it was.
  EXPECT_EQ(std::strlen(text), HID_UART_DEVICE_STRLEN - 1);
  EXPECT_EQ(text[HID_UART_DEVICE_STRLEN], '#');
  ASSERT_EQ(HidUart_GetString(1, 0, 0, text, HID_UART_GET_SERIAL_STR), HID_UART_SUCCESS);
  // The two-byte character would need bytes 259 and 260 when only 259 fit, so it is dropped whole
  // and the 258 a's remain.
  EXPECT_EQ(std::string(text), std::string(258, 'a'));
}

struct OpenErrorCase {
  dotlink::HidOpenError error;
  HID_UART_STATUS status;
};

TEST_F(HidUartTest, OpenFailuresMapToStatusesAndLeaveNoHandle) {
  const OpenErrorCase cases[] = {
      {dotlink::HidOpenError::NotFound, HID_UART_DEVICE_NOT_FOUND},
      {dotlink::HidOpenError::AccessDenied, HID_UART_DEVICE_ACCESS_ERROR},
      {dotlink::HidOpenError::Busy, HID_UART_DEVICE_BUSY},
      {dotlink::HidOpenError::Other, HID_UART_DEVICE_IO_FAILED},
  };
  for (const OpenErrorCase& c : cases) {
    fakehid::DeviceSpec bridge = Bridge("/dev/hidraw0");
    bridge.openError = c.error;
    Install({bridge});
    std::uint32_t count = 0;
    ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
    // A non-null value the test never dereferences, used to show that a failed Open writes nullptr
    // instead of leaving the handle unchanged.
    HidUartDevice* const stale = reinterpret_cast<HidUartDevice*>(&count);
    HID_UART_DEVICE device = stale;
    EXPECT_EQ(HidUart_Open(&device, 0, 0, 0), c.status) << static_cast<int>(c.error);
    EXPECT_EQ(device, nullptr);
  }
}

TEST_F(HidUartTest, OpenEnablesTheUartAndCloseClosesTheDevice) {
  Install({Bridge("/dev/hidraw0")});
  std::uint32_t count = 0;
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  HID_UART_DEVICE device = nullptr;
  ASSERT_EQ(HidUart_Open(&device, 0, 0, 0), HID_UART_SUCCESS);
  ASSERT_NE(device, nullptr);
  // Open sends exactly one feature report, 41 01, and nothing else.
  EXPECT_THAT(Device().features, ElementsAre(ElementsAre(0x41, 0x01)));
  bool opened = false;
  EXPECT_EQ(HidUart_IsOpened(device, &opened), HID_UART_SUCCESS);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(Device().closed);
  EXPECT_EQ(HidUart_Close(device), HID_UART_SUCCESS);
  EXPECT_TRUE(Device().closed);
}

TEST_F(HidUartTest, OpenFailsAndClosesWhenTheUartCannotBeEnabled) {
  fakehid::DeviceSpec bridge = Bridge("/dev/hidraw0");
  // Failing report 41 makes the enable step fail.
  bridge.state.failFeatures = {0x41};
  Install({bridge});
  std::uint32_t count = 0;
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  HID_UART_DEVICE device = nullptr;
  EXPECT_EQ(HidUart_Open(&device, 0, 0, 0), HID_UART_DEVICE_IO_FAILED);
  EXPECT_EQ(device, nullptr);
  // The device opened for the enable step must still be released.
  EXPECT_TRUE(Device().closed);
}

struct NullCase {
  const char* name;
  std::function<HID_UART_STATUS()> call;
  HID_UART_STATUS status;
};

TEST_F(HidUartTest, NullHandlesAndPointersAreRefusedWithoutTouchingTheDevice) {
  OpenOneBridge();
  // A valid handle, so each case tests just one bad argument.
  HID_UART_DEVICE const h = m_hDevice;
  std::uint8_t byte = 0x55;
  std::uint32_t n = 0;
  // Starts true, so the test sees IsOpened of a null handle set it to false.
  bool opened = true;
  char text[HID_UART_DEVICE_STRLEN];
  const NullCase cases[] = {
      {"GetNumDevices count", [&] { return HidUart_GetNumDevices(nullptr, 0, 0); },
       HID_UART_INVALID_PARAMETER},
      {"GetString text", [&] { return HidUart_GetString(0, 0, 0, nullptr, 4); },
       HID_UART_INVALID_PARAMETER},
      {"Open handle", [&] { return HidUart_Open(nullptr, 0, 0, 0); }, HID_UART_INVALID_PARAMETER},
      {"SetUartConfig", [&] { return HidUart_SetUartConfig(nullptr, 230400, 3, 0, 0, 0); },
       HID_UART_INVALID_HANDLE},
      {"SetTimeouts", [&] { return HidUart_SetTimeouts(nullptr, 1, 1); }, HID_UART_INVALID_HANDLE},
      {"Write handle", [&] { return HidUart_Write(nullptr, &byte, 1, &n); },
       HID_UART_INVALID_HANDLE},
      {"Write buffer", [&] { return HidUart_Write(h, nullptr, 1, &n); },
       HID_UART_INVALID_PARAMETER},
      {"Write count", [&] { return HidUart_Write(h, &byte, 1, nullptr); },
       HID_UART_INVALID_PARAMETER},
      {"Write nothing", [&] { return HidUart_Write(h, &byte, 0, &n); },
       HID_UART_INVALID_REQUEST_LENGTH},
      {"Read handle", [&] { return HidUart_Read(nullptr, &byte, 1, &n); }, HID_UART_INVALID_HANDLE},
      {"Read buffer", [&] { return HidUart_Read(h, nullptr, 1, &n); }, HID_UART_INVALID_PARAMETER},
      {"Read count", [&] { return HidUart_Read(h, &byte, 1, nullptr); },
       HID_UART_INVALID_PARAMETER},
      {"Read nothing", [&] { return HidUart_Read(h, &byte, 0, &n); },
       HID_UART_INVALID_REQUEST_LENGTH},
      {"FlushBuffers", [&] { return HidUart_FlushBuffers(nullptr, true, true); },
       HID_UART_INVALID_HANDLE},
      {"IsOpened handle", [&] { return HidUart_IsOpened(nullptr, &opened); },
       HID_UART_INVALID_HANDLE},
      {"IsOpened flag", [&] { return HidUart_IsOpened(h, nullptr); }, HID_UART_INVALID_PARAMETER},
      {"Close", [&] { return HidUart_Close(nullptr); }, HID_UART_INVALID_HANDLE},
  };
  for (const NullCase& c : cases) {
    // Reset to 77 for every case. A refused call may leave it or set it to 0, but must never
    // report bytes moved.
    n = 77;
    EXPECT_EQ(c.call(), c.status) << c.name;
    EXPECT_TRUE(n == 0 || n == 77) << c.name << " reported bytes";
  }
  EXPECT_FALSE(opened) << "IsOpened of a null handle says not open";
  // After all the refusals, a number from the last count still names a bridge.
  EXPECT_EQ(HidUart_GetString(0, 0, 0, text, 4), HID_UART_SUCCESS) << "the list is intact";
  // None of the refused calls reached the device: no write, read, feature report or close.
  EXPECT_THAT(Device().written, IsEmpty());
  EXPECT_THAT(Device().readTimeouts, IsEmpty());
  EXPECT_THAT(Device().features, IsEmpty());
  EXPECT_FALSE(Device().closed);
}

TEST_F(HidUartTest, CountingAndNamingFromSeveralThreadsIsSafe) {
  Install(MixedDevices());
  std::uint32_t count = 0;
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  // Each thread counts and names 200 times. The same five devices give the same two bridges on
  // every count, so number 1 must always be B even while the other thread rebuilds the list.
  const auto work = [] {
    for (int i = 0; i < 200; ++i) {
      std::uint32_t n = 0;
      char text[HID_UART_DEVICE_STRLEN];
      EXPECT_EQ(HidUart_GetNumDevices(&n, 0, 0), HID_UART_SUCCESS);
      EXPECT_EQ(n, 2u);
      EXPECT_EQ(HidUart_GetString(1, 0, 0, text, HID_UART_GET_SERIAL_STR), HID_UART_SUCCESS);
      EXPECT_STREQ(text, "B");
    }
  };
  std::thread other(work);
  work();
  other.join();
}

}  // namespace
