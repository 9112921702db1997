// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide choice of HID backend: hidapi unless someone installed
// another.
#include <atomic>

#include "hiduart/hid_device.h"
#include "hiduart/hidapi_backend.h"

namespace dotlink {

namespace {

std::atomic<IHidBackend*> g_installed{nullptr};

}  // namespace

IHidBackend& HidBackend() {
  if (IHidBackend* installed = g_installed.load(std::memory_order_acquire)) return *installed;
  return HidapiBackend();
}

void SetHidBackend(IHidBackend* backend) { g_installed.store(backend, std::memory_order_release); }

}  // namespace dotlink
