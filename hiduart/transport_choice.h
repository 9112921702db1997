// SPDX-License-Identifier: GPL-3.0-or-later
// Which door a bridge is reached through: the kernel's hidraw node (usbhid
// holds the interface) or the interface claimed through usbfs (the USB
// transport). DOTLINK_TRANSPORT=hidraw|usb forces one, so a user whose
// display misbehaves over one can try the other.
#pragma once

#include <string_view>

namespace dotlink {

enum class ETransport { Default, Hidraw, Usb };

constexpr const char* kTransportVariable = "DOTLINK_TRANSPORT";

// "hidraw" and "usb" name a transport; anything else (unset included) is
// the default.
ETransport ParseTransport(std::string_view text);
ETransport TransportFromEnvironment();

}  // namespace dotlink
