// SPDX-License-Identifier: GPL-3.0-or-later
// BRLTTY's device identifiers, read as BRLTTY 6.5 reads them itself: the
// qualifier before the first ':' whole and in any case ("usb", not "u");
// then parameters separated by '+', each "name=value", a name in any case
// and abbreviated to any prefix (the first of BRLTTY's names it begins
// wins); a first parameter without '=' is the serial number; a later one
// without '=', or with a name BRLTTY does not know, is passed over, and of a
// name given twice the last counts. For an open USB device BRLTTY writes
// "usb:vendorIdentifier=0X10C4+productIdentifier=0XEA80+serialNumber=...",
// leaving out what the device does not have (and a serial number with a '+'
// in it).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "worker/braille_server.h"

namespace dotlink {

namespace {

constexpr std::string_view kUsbQualifier = "usb";

// BRLTTY's USB parameters, in its order.
enum EUsbParameter { kSerialNumber, kVendorIdentifier, kProductIdentifier, kGenericDevices };
constexpr std::array<std::string_view, 4> kUsbParameterNames = {
    "serialNumber", "vendorIdentifier", "productIdentifier", "genericDevices"};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// The parameter `name` abbreviates; -1 for none.
int UsbParameterNamed(std::string_view name) {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < kUsbParameterNames.size(); ++i) {
    const std::string_view full = kUsbParameterNames[i];
    if (name.size() <= full.size() && EqualIgnoringCase(name, full.substr(0, name.size())))
      return static_cast<int>(i);
  }
  return -1;
}

// A vendor or product identifier as BRLTTY reads it (strtoul's base 0):
// hexadecimal after "0x" or "0X", octal after "0", decimal otherwise, from 1
// to 65535. An empty value names none (0). No sign or spaces: BRLTTY never
// writes them.
bool ReadUsbIdNumber(std::string_view text, std::uint16_t* value) {
  if (text.empty()) {
    *value = 0;
    return true;
  }
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  std::uint32_t number = 0;
  for (const char c : text) {
    const char lower = AsciiLower(c);
    unsigned digit = base;
    if (lower >= '0' && lower <= '9')
      digit = static_cast<unsigned>(lower - '0');
    else if (lower >= 'a' && lower <= 'f')
      digit = static_cast<unsigned>(lower - 'a' + 10);
    if (digit >= base) return false;
    number = number * base + digit;
    if (number > 0xFFFF) return false;
  }
  if (number == 0) return false;
  *value = static_cast<std::uint16_t>(number);
  return true;
}

}  // namespace

bool ParseBrailleDeviceIdentifier(const std::string& identifier, BrailleDeviceUsbId* id) {
  const std::size_t colon = identifier.find(':');
  if (colon == std::string::npos) return false;
  const std::string_view whole(identifier);
  if (!EqualIgnoringCase(whole.substr(0, colon), kUsbQualifier)) return false;
  std::string_view rest = whole.substr(colon + 1);

  std::array<std::string_view, kUsbParameterNames.size()> values{};
  const std::size_t firstMark = rest.find_first_of("+=");
  bool unnamedFirst = firstMark == std::string_view::npos || rest[firstMark] == '+';
  while (true) {
    const std::size_t end = rest.find('+');
    const std::string_view parameter = rest.substr(0, end);
    const std::size_t equals = parameter.find('=');
    if (unnamedFirst) {
      values[kSerialNumber] = parameter;
      unnamedFirst = false;
    } else if (equals != std::string_view::npos) {
      const int named = UsbParameterNamed(parameter.substr(0, equals));
      if (named >= 0) values[named] = parameter.substr(equals + 1);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }

  BrailleDeviceUsbId parsed;
  if (!ReadUsbIdNumber(values[kVendorIdentifier], &parsed.vendorId) ||
      !ReadUsbIdNumber(values[kProductIdentifier], &parsed.productId)) {
    return false;
  }
  parsed.serial = values[kSerialNumber];
  *id = parsed;
  return true;
}

bool BrailleDeviceIsBridge(const std::string& identifier, std::uint16_t vendorId,
                           std::uint16_t productId, const std::string& serial) {
  BrailleDeviceUsbId id;
  if (!ParseBrailleDeviceIdentifier(identifier, &id)) return false;
  // BRLTTY compares serial numbers exactly, case and all.
  return id.vendorId != 0 && id.vendorId == vendorId && id.productId != 0 &&
         id.productId == productId && (id.serial.empty() || id.serial == serial);
}

}  // namespace dotlink
