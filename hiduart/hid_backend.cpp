// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide choice of HID backend: the system's unless someone
// installed another. The system's claims each bridge's interface through
// usbfs where it can and falls back on hidraw (hidapi) where it cannot;
// DOTLINK_TRANSPORT=usb|hidraw forces one.
#include <atomic>

#include "hiduart/auto_transport.h"
#include "hiduart/hid_device.h"
#include "hiduart/hid_trace.h"
#include "hiduart/hidapi_backend.h"
#include "hiduart/libusb_host.h"
#include "hiduart/transport_choice.h"
#include "hiduart/usb_backend.h"

namespace dotlink {

namespace {

std::atomic<IHidBackend*> g_installed{nullptr};

IHidBackend& ChooseSystemBackend() {
  const ETransport forced = TransportFromEnvironment();
  if (forced == ETransport::Hidraw) {
    // libusb is not even started: the user may be ruling it out.
    static CNamedTransportBackend hidraw(HidapiBackend(),
                                         std::string("hidraw (") + kTransportVariable + "=hidraw)");
    return hidraw;
  }
  static CUsbBackend usb(LibusbHost());
  if (forced == ETransport::Usb) return usb;
  static CAutoTransportBackend either(usb, HidapiBackend());
  return either;
}

// Chosen once: the window looks for bridges every second.
IHidBackend& SystemBackend() {
  static IHidBackend& backend = ChooseSystemBackend();
  return backend;
}

}  // namespace

IHidBackend& HidBackend() {
  IHidBackend* installed = g_installed.load(std::memory_order_acquire);
  return TracedHidBackend(installed != nullptr ? *installed : SystemBackend());
}

void SetHidBackend(IHidBackend* backend) { g_installed.store(backend, std::memory_order_release); }

}  // namespace dotlink
