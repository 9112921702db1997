// SPDX-License-Identifier: GPL-3.0-or-later
// The USB seam over libusb-1.0 (usbfs): the only code of the USB transport
// that touches real hardware.
//
// Claiming the bridge's interface through usbfs does two things hidraw cannot:
// BRLTTY, which takes USB devices through usbfs too, gives up on an interface
// usbfs already holds instead of detaching our driver; and the host controller
// keeps as many interrupt transfers queued as the transport asks for, so input
// survives the program being held up.
//
// Everything of one claimed interface, its completions' callbacks included,
// runs on the thread that uses it: callbacks run only inside libusb calls made
// from Reap, Control and the destructor.
#pragma once

#include "hiduart/hid_device.h"
#include "hiduart/usb_interface.h"

namespace dotlink {

// The one libusb host, its context made on first use. Without a context (no
// usbfs on this system) it lists no bridge and claims none (Other).
IUsbHost& LibusbHost();

// Why opening or claiming failed, from a libusb error code: a device node the
// user may not open, an interface another program claimed, a device that went
// away.
HidOpenError OpenErrorFromLibusb(int libusbError);

// How a transfer ended, from its libusb_transfer_status.
UsbTransferStatus TransferStatusFromLibusb(int transferStatus);

}  // namespace dotlink
