// SPDX-License-Identifier: GPL-3.0-or-later
// One emulated bridge: the HID-to-UART chip, the line, and the braille
// display behind it with its storages and faults.
//
// Time is exact and driven by dotlink::Clock() alone; there is no
// background thread. Whenever anyone calls in, the bridge first plays the
// line forward to the clock's present: bytes reach the display at their
// completion times, the display answers at the moments the protocol says,
// and its reply bytes arrive back to back at the line rate. A read that
// finds nothing sleeps on the clock until the next report can be readable,
// so the same code runs in real and in virtual time.
//
// Thread-safe: the program's worker may use the device while a test reads
// counters. Storages handed out by UseMemoryStorage / UseFolderStorage are
// for filling before the program opens the bridge; afterwards read files
// back with ReadStoredFile.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "hiduart/hid_device.h"
#include "hiduart/usb_interface.h"
#include "link/command_codes.h"
#include "link/protocol.h"
#include "sim/bridge_faults.h"
#include "sim/chip_reports.h"
#include "sim/display_counters.h"
#include "sim/emulated_display.h"
#include "sim/folder_storage.h"
#include "sim/memory_storage.h"
#include "sim/rx_line.h"
#include "sim/tx_line.h"

namespace dotlink::sim {

// The line settings the display talks with: 230400 baud, 8 data bits, no
// parity, 1 stop bit, no flow control. Bytes sent any other way are noise
// to it.
constexpr UartSettings kDisplaySettings{kLineBaud, 0, 0, 3, 0};

// The folder names a host folder holds the two storages in.
constexpr const char* kUDiskFolder = "U Disk";
constexpr const char* kSdCardFolder = "SD Card";

struct BridgeOptions {
  std::uint16_t vendorId = 0x10c4;
  std::uint16_t productId = 0xea80;
  std::string serial;  // empty: "SIM0001" for the first bridge, and so on
  std::string manufacturer = "Dotlink";
  std::string product = "Emulated HID-to-UART bridge";
  // Ready polls the display leaves unanswered after each command.
  int busyPolls = 0;
  BridgeFaults faults;
};

class CEmulatedBridge {
 public:
  CEmulatedBridge(const BridgeOptions& options, HidDeviceInfo info);
  CEmulatedBridge(const CEmulatedBridge&) = delete;
  CEmulatedBridge& operator=(const CEmulatedBridge&) = delete;

  const HidDeviceInfo& Info() const { return m_info; }

  // Storages. Both start as empty in-memory storages.
  CMemoryStorage& UseMemoryStorage(StorageId id);
  CFolderStorage& UseFolderStorage(StorageId id, const std::filesystem::path& folder);
  // Both storages from one host folder: its sub-folders kUDiskFolder and
  // kSdCardFolder. A storage whose sub-folder is missing is not inserted.
  // The folder then stands for this display between Dotlink programs: two
  // programs simulating one folder lock each other out as two programs on
  // one real bridge do (see hiduart/bridge_lock.h).
  void UseHostFolder(const std::filesystem::path& root);
  // The file whose lock stands for this bridge; empty for a display kept in
  // memory, which no other program can reach.
  std::string LockPath() const;
  void RemoveStorage(StorageId id);
  // The host paths that folder storages leave out of listings.
  std::vector<std::string> LeftOutHostPaths() const;
  // A file as the display keeps it; `path` in the display's form
  // ("\BOOKS\A.TXT").
  bool ReadStoredFile(StorageId id, std::string_view path, std::vector<std::uint8_t>* content);

  void SetFaults(const BridgeFaults& faults);
  BridgeFaults Faults();
  // Holds the program up once it reaches the place `hold` names.
  void SetHoldUp(const HoldUp& hold);
  void SetBusyPolls(int polls);

  // Pulls the bridge out at once / puts it back in (a fresh chip; files
  // stay). A device opened before stays dead.
  void Unplug();
  void Replug();
  bool IsPluggedIn();
  bool IsOpen();
  bool IsClaimedElsewhere();

  DisplayCounters Counters();
  void ResetCounters();
  // Reports the system dropped on their way to the program because its
  // input queue was full (since plugged in).
  std::uint64_t DroppedReports();
  // Hold-ups of the program that have happened (see HoldUp).
  int HoldUpsDone();
  UartSettings Settings();
  bool IsUartEnabled();

  // For the backend: opens the one device of this bridge.
  std::unique_ptr<IHidDevice> Open(HidOpenError* error);
  // For the USB host: claims the bridge's interface through the emulated
  // host controller (its hidraw node is gone until it is released).
  std::unique_ptr<IUsbInterface> Claim(HidOpenError* error);
  // The driver its interface is bound to, as sysfs would say.
  std::string Driver();

 private:
  friend class CEmulatedDevice;
  friend class CEmulatedUsbInterface;

  // The device side; `handle` tells the device's opening apart from later
  // ones.
  int WriteReport(std::uint64_t handle, const std::uint8_t* data, std::size_t length);
  int ReadReport(std::uint64_t handle, std::uint8_t* data, std::size_t length, int timeoutMs);
  int SendFeatureReport(std::uint64_t handle, const std::uint8_t* data, std::size_t length);
  int GetFeatureReport(std::uint64_t handle, std::uint8_t* data, std::size_t length);
  void Close(std::uint64_t handle);
  // The emulated host controller: transfers queued on the interface's
  // endpoints, served one per 1 ms frame, kept until reaped.
  bool SubmitIn(std::uint64_t handle, std::uint32_t tag, std::uint8_t* buffer);
  bool SubmitOut(std::uint64_t handle, std::uint32_t tag, const std::uint8_t* data,
                 std::size_t length);
  void CancelOut(std::uint64_t handle);
  int Reap(std::uint64_t handle, UsbCompletion* out, std::size_t max, int timeoutMs);
  int Control(std::uint64_t handle, std::uint8_t requestType, std::uint8_t request,
              std::uint16_t value, std::uint8_t* data, std::uint16_t length);

  // Everything below runs with m_mutex held.
  bool IsAlive(std::uint64_t handle) const;
  // Plays the line forward to `now`.
  void Advance(TimeNs now);
  void Send(std::vector<ReplyPiece> reply, TimeNs decidedAt);
  // How long the program is held before writing a report of `count` bytes
  // (`bytes`), or after reading one; 0 for no hold-up. Counts the bytes of
  // the request and of its reply as they pass.
  TimeNs HoldBeforeWrite(const std::uint8_t* bytes, std::size_t count);
  TimeNs HoldAfterRead(std::size_t count);
  bool HoldUpMatches(bool inReply, std::uint64_t first, std::size_t count) const;
  // When the chip takes the oldest queued OUT transfer (kNever: none), and
  // taking it.
  // Kept until the chip's buffer, the queue or the UART changes: the byte
  // events between cannot move it.
  TimeNs NextOutTakenAt();
  void TakeOut(TimeNs at);
  TimeNs WorkOutNextOutTakenAt() const;
  // Unplugs when the fault's byte count has crossed the line by `t`.
  bool UnplugIfDue(TimeNs t);
  void UnplugNow();
  // Waits on the clock, up to `timeoutMs` (negative: for whatever is on its
  // way), until `take(now, &hold)` (called with m_mutex held) takes input and
  // returns its non-zero result; then holds the program `hold`. 0 when the
  // time ran out or nothing is coming, -1 when the device is gone.
  template <class Take>
  int WaitOnClock(std::uint64_t handle, int timeoutMs, Take take);
  // Forgets the claimed interface and its transfers.
  void ReleaseUsb();

  mutable std::mutex m_mutex;
  const HidDeviceInfo m_info;
  std::string m_lockPath;
  BridgeFaults m_faults;
  CEmulatedDisplay m_display;

  // The chip.
  bool m_bUartEnabled = false;
  UartSettings m_settings;
  CTxLine m_tx;
  CRxLine m_rx{kDisplaySettings.baudRate};

  // The request the program is writing (bytes since its last transmit
  // purge, and its code) and the bytes of the reply it has read since its
  // last receive purge: where a hold-up falls.
  std::uint64_t m_nRequestBytes = 0;
  std::array<std::uint8_t, kCodeLength> m_requestCode{};
  std::uint64_t m_nReplyBytes = 0;
  HoldUp m_holdUp;
  int m_nHoldUpsDone = 0;

  bool m_bUnplugged = false;
  std::uint64_t m_nTxCrossed = 0;  // host bytes that reached the display since plugged in
  std::uint64_t m_nLastHandle = 0;
  std::uint64_t m_nOpenHandle = 0;  // 0: not open

  // The interface claimed through the host controller (m_nOpenHandle is its
  // handle): IN transfers queued and not reaped, oldest first, and OUT
  // transfers queued, the chip taking at most one per frame.
  struct QueuedIn {
    std::uint32_t tag = 0;
    std::uint8_t* buffer = nullptr;
  };
  struct QueuedOut {
    std::uint32_t tag = 0;
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    TimeNs submittedAt = 0;
  };
  bool m_bUsbClaimed = false;
  std::deque<QueuedIn> m_usbIn;
  std::deque<QueuedOut> m_usbOut;
  std::vector<UsbCompletion> m_usbOutDone;
  TimeNs m_usbLastOutFrame = -1;  // the frame the chip last took a report in
  TimeNs m_usbOutTakenAt = -1;    // NextOutTakenAt's answer; -1: to be worked out
};

}  // namespace dotlink::sim
