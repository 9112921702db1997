// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/auto_transport.h"

#include <algorithm>
#include <new>
#include <utility>

namespace dotlink {

namespace {

// A device as it is, under another transport name.
class CNamedTransportDevice final : public IHidDevice {
 public:
  // Takes ownership of the wrapped device, which is destroyed with this wrapper. Every call but
  // TransportName forwards to it unchanged, so only the name a caller sees differs.
  CNamedTransportDevice(std::unique_ptr<IHidDevice> device, std::string name)
      : m_device(std::move(device)), m_name(std::move(name)) {}

  int WriteReport(const std::uint8_t* data, std::size_t length) override {
    return m_device->WriteReport(data, length);
  }
  int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) override {
    return m_device->ReadReport(data, length, timeoutMs);
  }
  int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
    return m_device->SendFeatureReport(data, length);
  }
  int GetFeatureReport(std::uint8_t* data, std::size_t length) override {
    return m_device->GetFeatureReport(data, length);
  }
  std::size_t InputQueueReports() const override { return m_device->InputQueueReports(); }
  void DropQueuedOutput() override { m_device->DropQueuedOutput(); }
  // The pointer stays valid for this object's life, because m_name is never changed after
  // construction.
  const char* TransportName() const override { return m_name.c_str(); }

 private:
  std::unique_ptr<IHidDevice> m_device;
  std::string m_name;
};

// Gives the reason shown in parentheses after "hidraw". None and Other both fall through to the
// generic text, as does any value the switch does not name.
const char* ClaimErrorText(HidOpenError error) {
  switch (error) {
    case HidOpenError::AccessDenied:
      return "the USB device node could not be opened: access denied";
    case HidOpenError::NotFound:
      return "libusb did not find the USB device";
    case HidOpenError::Busy:
      return "another program has claimed the interface";
    case HidOpenError::None:
    case HidOpenError::Other:
      break;
  }
  return "the interface could not be claimed";
}

}  // namespace

// A null device, from a failed open, passes through as null, and the caller's error stays as the
// inner open set it. With nothrow new, an allocation failure also gives null; the inner device is
// then released when this function returns.
std::unique_ptr<IHidDevice> NameTransport(std::unique_ptr<IHidDevice> device, std::string name) {
  if (device == nullptr) return nullptr;
  std::unique_ptr<IHidDevice> named(new (std::nothrow)
                                        CNamedTransportDevice(std::move(device), std::move(name)));
  return named;
}

std::unique_ptr<IHidDevice> CNamedTransportBackend::Open(const std::string& path,
                                                         HidOpenError* error) {
  // Renames whatever the inner backend opened. On failure, both the null result and *error come
  // straight from the inner open.
  return NameTransport(m_inner.Open(path, error), m_name);
}

// For example, NotFound gives "hidraw (libusb did not find the USB device)".
std::string HidrawBecause(HidOpenError claimError) {
  return std::string("hidraw (") + ClaimErrorText(claimError) + ")";
}

std::vector<HidDeviceInfo> CAutoTransportBackend::Enumerate(std::uint16_t vendorId,
                                                            std::uint16_t productId) {
  // USB entries come first and keep their order, so usbKeys[i] belongs to found[i] for each USB
  // entry. Bridges that only hidraw lists are appended after them.
  std::vector<HidDeviceInfo> found = m_usb.Enumerate(vendorId, productId);
  std::vector<HidDeviceInfo> hidraw = m_hidraw.Enumerate(vendorId, productId);
  std::map<std::string, std::string> usbToHidraw;
  std::vector<std::string> usbKeys;
  for (const HidDeviceInfo& bridge : found) usbKeys.push_back(m_usb.LockPath(bridge.path));
  for (HidDeviceInfo& bridge : hidraw) {
    const std::string key = m_hidraw.LockPath(bridge.path);
    // An empty key matches nothing. A hidraw entry without a lock path is therefore listed on its
    // own and never paired with a USB entry whose key is also empty.
    const auto same = key.empty() ? usbKeys.end() : std::find(usbKeys.begin(), usbKeys.end(), key);
    if (same != usbKeys.end()) {
      // Paired: the hidraw path becomes the fallback for that USB path, and the duplicate is not
      // listed. With usbKeys {A, B}, a hidraw key B maps found[1].path to this hidraw path. A
      // later match on B replaces it.
      usbToHidraw[found[static_cast<std::size_t>(same - usbKeys.begin())].path] = bridge.path;
    } else {
      found.push_back(std::move(bridge));
    }
  }
  std::set<std::string> usbPaths;
  // Only the first usbKeys.size() entries came from USB. Open uses this set to tell them apart
  // from the appended hidraw-only entries.
  for (std::size_t i = 0; i < usbKeys.size(); ++i) usbPaths.insert(found[i].path);
  // Both tables are replaced under one lock, and Open reads both under the same lock, so it sees
  // either the old look or the new one, never a mix.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_usbToHidraw = std::move(usbToHidraw);
  m_usbPaths = std::move(usbPaths);
  return found;
}

std::unique_ptr<IHidDevice> CAutoTransportBackend::Open(const std::string& path,
                                                        HidOpenError* error) {
  // Callers may pass null. The local lets the fallback below still read why the USB open failed.
  HidOpenError ignored = HidOpenError::None;
  if (error == nullptr) error = &ignored;
  std::string hidrawPath;
  bool overUsb = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The choice rests on the last Enumerate. A path that was never listed, or was listed only by
    // hidraw, goes straight to hidraw.
    overUsb = m_usbPaths.count(path) != 0;
    const auto twin = m_usbToHidraw.find(path);
    if (twin != m_usbToHidraw.end()) hidrawPath = twin->second;
  }
  if (!overUsb) {
    return NameTransport(m_hidraw.Open(path, error), "hidraw (libusb does not list the bridge)");
  }
  std::unique_ptr<IHidDevice> device = m_usb.Open(path, error);
  // Another program's claim leaves no hidraw node to fall back on.
  if (device != nullptr || *error == HidOpenError::Busy || hidrawPath.empty()) return device;
  // The claim error is copied before the hidraw open overwrites *error. That way the transport
  // name still says why USB failed, even when hidraw succeeds.
  const HidOpenError claimError = *error;
  return NameTransport(m_hidraw.Open(hidrawPath, error), HidrawBecause(claimError));
}

std::vector<UsbBridgeInfo> CAutoTransportBackend::UnlistedBridges(std::uint16_t vendorId,
                                                                  std::uint16_t productId) {
  // The USB transport lists every bridge but those other programs claimed,
  // and leaves out the ones this program holds; without libusb it sees
  // nothing, and hidraw's look (which holds nothing of this program's then)
  // tells.
  std::vector<UsbBridgeInfo> usb = m_usb.UnlistedBridges(vendorId, productId);
  // Hidraw's answer is used only when USB reports nothing unlisted, lists no bridge of this id and
  // holds none.
  if (!usb.empty() || !m_usb.Enumerate(vendorId, productId).empty() || m_usb.Held() != 0)
    return usb;
  return m_hidraw.UnlistedBridges(vendorId, productId);
}

std::string CAutoTransportBackend::LockPath(const std::string& path) {
  std::string lock = m_usb.LockPath(path);
  // An empty USB lock path counts as "unknown to USB", so hidraw's lock path is returned instead.
  return lock.empty() ? m_hidraw.LockPath(path) : lock;
}

bool CAutoTransportBackend::WatchPlugs(std::function<void()> changed) {
  // The || short-circuits, so hidraw is asked to watch only when the USB transport declines. The
  // first call gets a copy of changed; only the second call receives the moved original.
  return m_usb.WatchPlugs(changed) || m_hidraw.WatchPlugs(std::move(changed));
}

}  // namespace dotlink
