// SPDX-License-Identifier: GPL-3.0-or-later
// CEmulatedBridges: a HID backend with any number of emulated bridges, each
// with its own display, storages and faults. Tests, the demo and the
// benchmarks install it in place of hidapi.
//
//   dotlink::CVirtualClock clock;                 // or the real clock
//   dotlink::CScopedClock scopedClock(clock);
//   dotlink::sim::CEmulatedBridges bridges;
//   dotlink::sim::CEmulatedBridge& display = bridges.AddBridge();
//   display.UseMemoryStorage(dotlink::sim::StorageId::UDisk).AddFile("\\BOOKS\\A.TXT", "text");
//   display.RemoveStorage(dotlink::sim::StorageId::SdCard);
//   dotlink::sim::BridgeOptions broken;
//   broken.faults.silent = true;
//   bridges.AddBridge(broken);                     // a second bridge that never answers
//   dotlink::SetHidBackend(&bridges);
//   ... run the program's code ...
//   EXPECT_EQ(display.Counters().requests[CMD_READ_UDISK], 1);
//   dotlink::SetHidBackend(nullptr);
//
// Bridge n (from 0) has path "sim:n" and, unless its options name one, the
// serial "SIM" followed by n + 1 in four digits ("SIM0001" for the first).
// For the demo, UseHostFolder(root) keeps a bridge's storages in
// root/"U Disk" and root/"SD Card", and LeftOutHostPaths() says which host
// files the display cannot show.
//
// Plugging: Unplug(n) pulls bridge n out (a device opened from it fails
// from then on), PlugIn(n) puts it back with a fresh chip and the same
// files; UnpluggedWhile(n, file) leaves it to another process, which plugs
// the bridge out by making `file` and in by removing it.
//
// The backend and its bridges must outlive every device opened from them.
// References returned by AddBridge stay valid as more bridges are added.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hiduart/hid_device.h"
#include "hiduart/transport_choice.h"
#include "hiduart/usb_backend.h"
#include "hiduart/usb_interface.h"
#include "sim/emulated_bridge.h"

namespace dotlink::sim {

constexpr const char* kPathPrefix = "sim:";

class CEmulatedBridges final : public IHidBackend {
 public:
  // Reached through hidraw, or through the USB transport over the emulated
  // host controller when DOTLINK_TRANSPORT says "usb".
  CEmulatedBridges() : CEmulatedBridges(TransportFromEnvironment()) {}
  explicit CEmulatedBridges(ETransport transport)
      : m_bUsb(transport == ETransport::Usb), m_usbHost(*this), m_usbBackend(m_usbHost) {}

  CEmulatedBridge& AddBridge(const BridgeOptions& options = BridgeOptions());
  std::size_t Count() const;
  CEmulatedBridge& Bridge(std::size_t index);  // index < Count()

  // Pulls bridge `index` out, or plugs it in again; index < Count().
  void Unplug(std::size_t index);
  void PlugIn(std::size_t index);
  // From now on bridge `index` is unplugged exactly while the host file
  // `marker` exists, as every enumeration finds it.
  void UnpluggedWhile(std::size_t index, std::string marker);

  // Plugged-in bridges with these ids, in the order they were added; 0
  // matches any id.
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  std::unique_ptr<IHidDevice> Open(const std::string& path, HidOpenError* error) override;
  std::vector<UsbBridgeInfo> UnlistedBridges(std::uint16_t vendorId,
                                             std::uint16_t productId) override;
  // The host folder of a bridge that keeps its storages in one, else empty.
  std::string LockPath(const std::string& path) override;
  // Over the USB transport, as libusb does: `changed` at every Unplug and
  // PlugIn, on the caller's thread. Not with a marker: one is read only at
  // a look.
  bool WatchPlugs(std::function<void()> changed) override;

 private:
  // The bridges on the emulated USB bus.
  class CUsbHost final : public IUsbHost {
   public:
    explicit CUsbHost(CEmulatedBridges& bridges) : m_bridges(bridges) {}
    std::vector<UsbBridgeInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<IUsbInterface> Claim(const std::string& path, HidOpenError* error) override;
    std::string LockPath(const std::string& path) override {
      return m_bridges.BridgeLockPath(path);
    }

   private:
    CEmulatedBridges& m_bridges;
  };

  // Plugs each bridge with a marker in or out as its marker says.
  void FollowMarkers();
  void TellPlugged();
  // The plugged-in bridges with these ids (0: any) and their interfaces'
  // drivers, in the order they were added.
  std::vector<UsbBridgeInfo> PluggedIn(std::uint16_t vendorId, std::uint16_t productId);
  std::string BridgeLockPath(const std::string& path);

  const bool m_bUsb;
  CUsbHost m_usbHost;
  CUsbBackend m_usbBackend;

  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<CEmulatedBridge>> m_bridges;
  std::vector<std::string> m_markers;  // by bridge; empty: none
  std::mutex m_plugWatchMutex;         // held while `changed` runs
  std::function<void()> m_plugWatch;
};

}  // namespace dotlink::sim
