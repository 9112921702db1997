// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide choice of HID backend: the system's unless someone
// installed another. The system's is hidraw (hidapi), or the bridge's
// interface claimed through usbfs when DOTLINK_TRANSPORT says "usb".
#include <atomic>

#include "hiduart/hid_device.h"
#include "hiduart/hidapi_backend.h"
#include "hiduart/libusb_host.h"
#include "hiduart/transport_choice.h"
#include "hiduart/usb_backend.h"

namespace dotlink {

namespace {

std::atomic<IHidBackend*> g_installed{nullptr};

IHidBackend& ChooseSystemBackend() {
  if (TransportFromEnvironment() == ETransport::Usb) {
    static CUsbBackend usb(LibusbHost());
    return usb;
  }
  return HidapiBackend();
}

// Chosen once: the window looks for bridges every second.
IHidBackend& SystemBackend() {
  static IHidBackend& backend = ChooseSystemBackend();
  return backend;
}

}  // namespace

IHidBackend& HidBackend() {
  if (IHidBackend* installed = g_installed.load(std::memory_order_acquire)) return *installed;
  return SystemBackend();
}

void SetHidBackend(IHidBackend* backend) { g_installed.store(backend, std::memory_order_release); }

}  // namespace dotlink
