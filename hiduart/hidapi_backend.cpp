// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/hidapi_backend.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <cerrno>

#include "hiduart/usb_claims.h"
#include "hiduart/usb_sysfs.h"
#include "hiduart/wide_to_utf8.h"

namespace dotlink {

namespace {

class CHidapiDevice final : public IHidDevice {
 public:
  explicit CHidapiDevice(hid_device* device) : m_pDevice(device) {}
  ~CHidapiDevice() override { hid_close(m_pDevice); }
  CHidapiDevice(const CHidapiDevice&) = delete;
  CHidapiDevice& operator=(const CHidapiDevice&) = delete;

  int WriteReport(const std::uint8_t* data, std::size_t length) override {
    return hid_write(m_pDevice, data, length);
  }
  int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) override {
    // hidapi blocks for ever on a negative time-out; a read here always ends.
    return hid_read_timeout(m_pDevice, data, length, timeoutMs < 0 ? 0 : timeoutMs);
  }
  int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
    return hid_send_feature_report(m_pDevice, data, length);
  }
  int GetFeatureReport(std::uint8_t* data, std::size_t length) override {
    return hid_get_feature_report(m_pDevice, data, length);
  }

 private:
  hid_device* m_pDevice;
};

}  // namespace

HidOpenError OpenErrorFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return HidOpenError::AccessDenied;
    case EBUSY:
      return HidOpenError::Busy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return HidOpenError::NotFound;
    default:
      return HidOpenError::Other;
  }
}

namespace {

class CHidapiBackend final : public IHidBackend {
 public:
  CHidapiBackend() : m_bInitialised(hid_init() == 0) {}
  ~CHidapiBackend() override {
    if (m_bInitialised) hid_exit();
  }
  CHidapiBackend(const CHidapiBackend&) = delete;
  CHidapiBackend& operator=(const CHidapiBackend&) = delete;

  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    std::vector<HidDeviceInfo> devices;
    // hidapi reads a zero as "every HID device": never ask for that.
    if (!m_bInitialised || vendorId == 0 || productId == 0) return devices;
    hid_device_info* const first = hid_enumerate(vendorId, productId);
    for (const hid_device_info* entry = first; entry != nullptr; entry = entry->next) {
      if (entry->path == nullptr) continue;
      HidDeviceInfo info;
      info.path = entry->path;
      info.vendorId = entry->vendor_id;
      info.productId = entry->product_id;
      info.serial = WideToUtf8(entry->serial_number);
      info.manufacturer = WideToUtf8(entry->manufacturer_string);
      info.product = WideToUtf8(entry->product_string);
      devices.push_back(std::move(info));
    }
    hid_free_enumeration(first);
    return devices;
  }

  std::unique_ptr<IHidDevice> Open(const std::string& path, HidOpenError* error) override {
    HidOpenError unused = HidOpenError::None;
    if (error == nullptr) error = &unused;
    if (!m_bInitialised) {
      *error = HidOpenError::Other;
      return nullptr;
    }
    errno = 0;
    hid_device* const device = hid_open_path(path.c_str());
    // Taken at once: any later library or system call may overwrite it.
    const int openErrno = errno;
    if (device == nullptr) {
      *error = OpenErrorFromErrno(openErrno);
      return nullptr;
    }
    *error = HidOpenError::None;
    return std::make_unique<CHidapiDevice>(device);
  }

  std::vector<UsbBridgeInfo> UnlistedBridges(std::uint16_t vendorId,
                                             std::uint16_t productId) override {
    return UsbBridgesHiddenFromHidraw(kSysUsbDevices, vendorId, productId);
  }

  // The USB device's usbfs node, which a program on the USB transport locks
  // too, so one Dotlink program holds a display over either transport; the
  // hidraw node itself (hidapi's path is the node's) where that cannot be
  // read. Whoever may use the bridge can open either, and each is the same
  // file for every user.
  std::string LockPath(const std::string& path) override {
    const std::string usbNode = UsbDeviceNodeOfHidraw(kSysClassHidraw, kSysUsbDevices, path);
    if (!usbNode.empty() && ::access(usbNode.c_str(), R_OK) == 0) return usbNode;
    return path;
  }

 private:
  const bool m_bInitialised;
};

}  // namespace

IHidBackend& HidapiBackend() {
  static CHidapiBackend backend;
  return backend;
}

}  // namespace dotlink
