// SPDX-License-Identifier: GPL-3.0-or-later
// CAutoTransportBackend: each bridge over the USB transport where its
// interface can be claimed, else over hidraw, as the user's system allows.
//
// The USB transport lists a bridge whatever driver holds it; a bridge it
// cannot claim (its usbfs node is not the user's to open, or libusb has no
// USB devices at all, as in a sandbox) is opened through its hidraw node
// instead, and the device says why in its transport name
// ("hidraw (the USB device node could not be opened: access denied)"). An
// interface another program has claimed is not taken through hidraw
// either: usbhid no longer holds it, so there is no node to open.
//
// The two listings name one bridge by different paths ("usb:1-1.2" and
// "/dev/hidraw3"); both backends give it the same lock file, its usbfs node,
// and that is how a bridge is known on both sides.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hiduart/hid_device.h"
#include "hiduart/usb_backend.h"

namespace dotlink {

class CAutoTransportBackend final : public IHidBackend {
 public:
  CAutoTransportBackend(CUsbBackend& usb, IHidBackend& hidraw) : m_usb(usb), m_hidraw(hidraw) {}

  // The bridges the USB transport lists, then those only hidraw lists.
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  std::unique_ptr<IHidDevice> Open(const std::string& path, HidOpenError* error) override;
  std::vector<UsbBridgeInfo> UnlistedBridges(std::uint16_t vendorId,
                                             std::uint16_t productId) override;
  std::string LockPath(const std::string& path) override;
  bool WatchPlugs(std::function<void()> changed) override;

 private:
  CUsbBackend& m_usb;
  IHidBackend& m_hidraw;
  // From the last look: the paths the USB transport listed, and the hidraw
  // path of each that hidraw lists too.
  std::mutex m_mutex;
  std::set<std::string> m_usbPaths;
  std::map<std::string, std::string> m_usbToHidraw;
};

// Another backend's bridges, each device under the transport name given:
// hidraw chosen by the user says so.
class CNamedTransportBackend final : public IHidBackend {
 public:
  CNamedTransportBackend(IHidBackend& inner, std::string name)
      : m_inner(inner), m_name(std::move(name)) {}

  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    return m_inner.Enumerate(vendorId, productId);
  }
  std::unique_ptr<IHidDevice> Open(const std::string& path, HidOpenError* error) override;
  std::vector<UsbBridgeInfo> UnlistedBridges(std::uint16_t vendorId,
                                             std::uint16_t productId) override {
    return m_inner.UnlistedBridges(vendorId, productId);
  }
  std::string LockPath(const std::string& path) override { return m_inner.LockPath(path); }
  bool WatchPlugs(std::function<void()> changed) override {
    return m_inner.WatchPlugs(std::move(changed));
  }

 private:
  IHidBackend& m_inner;
  const std::string m_name;
};

// A device whose transport name says why it runs over hidraw.
std::unique_ptr<IHidDevice> NameTransport(std::unique_ptr<IHidDevice> device, std::string name);

// The transport name of a bridge opened through hidraw because its
// interface could not be claimed for this reason.
std::string HidrawBecause(HidOpenError claimError);

}  // namespace dotlink
