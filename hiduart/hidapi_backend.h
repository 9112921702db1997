// SPDX-License-Identifier: GPL-3.0-or-later
// The HID backend over the system's hidapi (hidraw): the only code that
// touches real hardware.
#pragma once

#include "hiduart/hid_device.h"

namespace dotlink {

// The one hidapi backend, created on first use.
IHidBackend& HidapiBackend();

// Why opening a hidraw node failed, from the errno hidapi left: a node the
// user may not open, one another program holds exclusively, one that went
// away.
HidOpenError OpenErrorFromErrno(int error);

}  // namespace dotlink
