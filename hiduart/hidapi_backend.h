// The HID backend over the system's hidapi (hidraw): the only code that
// touches real hardware.
#pragma once

#include "hiduart/hid_device.h"

namespace dotlink {

// The one hidapi backend, created on first use.
IHidBackend& HidapiBackend();

}  // namespace dotlink
