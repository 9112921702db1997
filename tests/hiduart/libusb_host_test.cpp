// SPDX-License-Identifier: GPL-3.0-or-later
// The libusb host, as far as it can be tried without a bridge attached: what
// libusb's failures and transfer endings mean to the USB transport.
#include "hiduart/libusb_host.h"

#include <gtest/gtest.h>
#include <libusb-1.0/libusb.h>

namespace {

using dotlink::HidOpenError;
using dotlink::UsbTransferStatus;

TEST(LibusbHost, OpenFailuresAreToldApart) {
  const struct {
    int error;
    HidOpenError expected;
  } cases[] = {{LIBUSB_ERROR_ACCESS, HidOpenError::AccessDenied},
               {LIBUSB_ERROR_BUSY, HidOpenError::Busy},
               {LIBUSB_ERROR_NO_DEVICE, HidOpenError::NotFound},
               {LIBUSB_ERROR_NOT_FOUND, HidOpenError::NotFound},
               {LIBUSB_ERROR_IO, HidOpenError::Other},
               {LIBUSB_ERROR_NO_MEM, HidOpenError::Other},
               {LIBUSB_ERROR_NOT_SUPPORTED, HidOpenError::Other},
               {LIBUSB_ERROR_OTHER, HidOpenError::Other}};
  for (const auto& c : cases) {
    SCOPED_TRACE(libusb_error_name(c.error));
    EXPECT_EQ(dotlink::OpenErrorFromLibusb(c.error), c.expected);
  }
}

TEST(LibusbHost, TransferEndingsAreToldApart) {
  // Only a device that went away is Gone: the transport then stops at once
  // instead of reading a failure as a line to try again.
  const struct {
    int status;
    UsbTransferStatus expected;
  } cases[] = {{LIBUSB_TRANSFER_COMPLETED, UsbTransferStatus::Completed},
               {LIBUSB_TRANSFER_CANCELLED, UsbTransferStatus::Cancelled},
               {LIBUSB_TRANSFER_NO_DEVICE, UsbTransferStatus::Gone},
               {LIBUSB_TRANSFER_ERROR, UsbTransferStatus::Failed},
               {LIBUSB_TRANSFER_TIMED_OUT, UsbTransferStatus::Failed},
               {LIBUSB_TRANSFER_STALL, UsbTransferStatus::Failed},
               {LIBUSB_TRANSFER_OVERFLOW, UsbTransferStatus::Failed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(dotlink::TransferStatusFromLibusb(c.status), c.expected);
  }
}

TEST(LibusbHost, APathThatNamesNoUsbDeviceIsNotFound) {
  // A hidraw path handed to the wrong backend must not read as a device that
  // refused us.
  for (const char* path : {"/dev/hidraw0", "usb:", "usb:1-0"}) {
    SCOPED_TRACE(path);
    HidOpenError error = HidOpenError::None;
    EXPECT_EQ(dotlink::LibusbHost().Claim(path, &error), nullptr);
    EXPECT_EQ(error, HidOpenError::NotFound);
  }
}

}  // namespace

namespace {

// The plug watch's thread can be started, started again and stopped, and
// stopping it waits for the thread: a window closing must not leave it
// calling into what is gone. Where libusb tells no plug events it says so.
TEST(LibusbHost, ThePlugWatchStartsAgainAndStops) {
  dotlink::IUsbHost& host = dotlink::LibusbHost();
  const bool told = host.WatchPlugs([] {});
  EXPECT_EQ(told, libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0);
  EXPECT_EQ(host.WatchPlugs([] {}), told);
  EXPECT_TRUE(host.WatchPlugs(nullptr));
  EXPECT_TRUE(host.WatchPlugs(nullptr));
}

}  // namespace
