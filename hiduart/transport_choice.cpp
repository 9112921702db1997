// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/transport_choice.h"

#include <cstdlib>

namespace dotlink {

// Only the exact lowercase words match, so "Usb" or "usb " with a trailing space falls back to
// Default.
ETransport ParseTransport(std::string_view text) {
  if (text == "hidraw") return ETransport::Hidraw;
  if (text == "usb") return ETransport::Usb;
  return ETransport::Default;
}

// An unset variable and an unknown value both give Default.
ETransport TransportFromEnvironment() {
  const char* value = std::getenv(kTransportVariable);
  return value == nullptr ? ETransport::Default : ParseTransport(value);
}

}  // namespace dotlink
