// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/libusb_host.h"

#include <libusb.h>
#include <pthread.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "hiduart/usb_claims.h"
#include "hiduart/usb_sysfs.h"

namespace dotlink {

namespace {

// The waits below are real time, not dotlink::Clock(): the host controller
// and the chip run on it, whatever clock the rest of the program is given.
using SteadyTime = std::chrono::steady_clock::time_point;

// A feature report comes back within a few frames; a second without one is
// a chip that no longer answers, and the worker must not hang on it.
constexpr unsigned kLibusbControlTimeoutMs = 1000;
// Closing waits this long for cancelled transfers to call back; libusb_close
// drops whatever is still out after that, so the wait is only politeness.
constexpr std::chrono::milliseconds kLibusbCancelWait{1000};
// Port numbers libusb reports at most, with room to tell a deeper chain.
constexpr int kLibusbPortNumbersMax = 8;

struct TransferFree {
  void operator()(libusb_transfer* transfer) const { libusb_free_transfer(transfer); }
};
using TransferHandle = std::unique_ptr<libusb_transfer, TransferFree>;

struct DeviceListFree {
  void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};
using DeviceList = std::unique_ptr<libusb_device*, DeviceListFree>;

struct DeviceHandleClose {
  void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
};
using DeviceHandle = std::unique_ptr<libusb_device_handle, DeviceHandleClose>;

timeval TimeLeftUntil(SteadyTime deadline) {
  timeval left{};
  const auto now = std::chrono::steady_clock::now();
  if (deadline <= now) return left;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
  left.tv_sec = static_cast<time_t>(us / 1'000'000);
  left.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
  return left;
}

class CLibusbInterface;

// One libusb transfer, kept for submission after submission: the transport
// queues thousands a second, and each allocation would be a trip to malloc
// from the worker's hot loop.
struct TransferSlot {
  CLibusbInterface* owner = nullptr;
  TransferHandle transfer;
  std::uint32_t tag = 0;
  bool in = false;
  bool inFlight = false;
};

class CLibusbInterface final : public IUsbInterface {
 public:
  CLibusbInterface(libusb_context* context, DeviceHandle handle, bool detachedKernelDriver)
      : m_pContext(context),
        m_pHandle(std::move(handle)),
        m_bDetachedKernelDriver(detachedKernelDriver) {}
  ~CLibusbInterface() override;
  CLibusbInterface(const CLibusbInterface&) = delete;
  CLibusbInterface& operator=(const CLibusbInterface&) = delete;

  bool SubmitIn(std::uint32_t tag, std::uint8_t* buffer) override {
    if (buffer == nullptr) return false;
    return Submit(tag, true, kBridgeEndpointIn, buffer, kUsbReportBytes);
  }
  bool SubmitOut(std::uint32_t tag, const std::uint8_t* data, std::size_t length) override {
    if (data == nullptr || length > kUsbReportBytes) return false;
    // libusb takes one buffer type for both directions and only reads an OUT
    // transfer's.
    return Submit(tag, false, kBridgeEndpointOut, const_cast<std::uint8_t*>(data), length);
  }
  void CancelOut() override;
  int Reap(UsbCompletion* out, std::size_t max, int timeoutMs) override;
  int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
              std::uint16_t index, std::uint8_t* data, std::uint16_t length) override;

 private:
  static void LIBUSB_CALL OnTransferDone(libusb_transfer* transfer);
  void Finished(TransferSlot* slot);
  TransferSlot* TakeSlot();
  bool Submit(std::uint32_t tag, bool in, std::uint8_t endpoint, std::uint8_t* buffer,
              std::size_t length);
  // One pass of libusb's event handling, waiting at most until `deadline`
  // for something to happen. False when libusb cannot wait at all.
  bool HandleEventsUntil(SteadyTime deadline);

  libusb_context* m_pContext;
  DeviceHandle m_pHandle;
  bool m_bDetachedKernelDriver;
  bool m_bGone = false;
  std::vector<std::unique_ptr<TransferSlot>> m_slots;
  std::vector<TransferSlot*> m_idle;  // slots not in flight
  std::size_t m_nInFlight = 0;
  std::deque<UsbCompletion> m_done;  // called back, not yet reaped
};

CLibusbInterface::~CLibusbInterface() {
  // libusb writes into a transfer when it comes back, so none may be freed
  // while out: every one is cancelled and waited for first, IN transfers
  // included, since nobody reads the input from here on.
  for (const auto& slot : m_slots) {
    if (slot->inFlight) libusb_cancel_transfer(slot->transfer.get());
  }
  const SteadyTime deadline = std::chrono::steady_clock::now() + kLibusbCancelWait;
  while (m_nInFlight > 0 && std::chrono::steady_clock::now() < deadline) {
    if (!HandleEventsUntil(deadline)) break;
  }
  libusb_release_interface(m_pHandle.get(), kBridgeInterface);
  // usbhid goes back on the interface we took it from, so the system is left
  // as it was found (hidraw, and BRLTTY's own choice about the bridge).
  if (m_bDetachedKernelDriver) libusb_attach_kernel_driver(m_pHandle.get(), kBridgeInterface);
  // libusb_close forgets any transfer still out, so none can call back into
  // the slots freed after it.
  m_pHandle.reset();
}

TransferSlot* CLibusbInterface::TakeSlot() {
  if (!m_idle.empty()) {
    TransferSlot* slot = m_idle.back();
    m_idle.pop_back();
    return slot;
  }
  TransferHandle transfer(libusb_alloc_transfer(0));
  if (!transfer) return nullptr;
  auto slot = std::make_unique<TransferSlot>();
  slot->owner = this;
  slot->transfer = std::move(transfer);
  m_slots.push_back(std::move(slot));
  // Room for every slot to come back idle without a callback growing the list.
  m_idle.reserve(m_slots.size());
  return m_slots.back().get();
}

bool CLibusbInterface::Submit(std::uint32_t tag, bool in, std::uint8_t endpoint,
                              std::uint8_t* buffer, std::size_t length) {
  if (m_bGone) return false;
  TransferSlot* slot = TakeSlot();
  if (slot == nullptr) return false;
  slot->tag = tag;
  slot->in = in;
  // No time-out: an IN transfer waits for the chip's next report however long
  // the line is silent, and an OUT transfer for the chip to take it.
  libusb_fill_interrupt_transfer(slot->transfer.get(), m_pHandle.get(), endpoint, buffer,
                                 static_cast<int>(length), &CLibusbInterface::OnTransferDone, slot,
                                 0);
  const int result = libusb_submit_transfer(slot->transfer.get());
  if (result != LIBUSB_SUCCESS) {
    if (result == LIBUSB_ERROR_NO_DEVICE) m_bGone = true;
    m_idle.push_back(slot);
    return false;
  }
  slot->inFlight = true;
  ++m_nInFlight;
  return true;
}

void LIBUSB_CALL CLibusbInterface::OnTransferDone(libusb_transfer* transfer) {
  auto* slot = static_cast<TransferSlot*>(transfer->user_data);
  slot->owner->Finished(slot);
}

void CLibusbInterface::Finished(TransferSlot* slot) {
  const libusb_transfer& transfer = *slot->transfer;
  UsbCompletion done;
  done.tag = slot->tag;
  done.in = slot->in;
  done.status = TransferStatusFromLibusb(transfer.status);
  done.length = transfer.actual_length > 0 ? static_cast<std::size_t>(transfer.actual_length) : 0;
  if (done.status == UsbTransferStatus::Gone) m_bGone = true;
  slot->inFlight = false;
  --m_nInFlight;
  m_idle.push_back(slot);
  m_done.push_back(done);
}

void CLibusbInterface::CancelOut() {
  for (const auto& slot : m_slots) {
    // A transfer that finished meanwhile or was cancelled already answers
    // LIBUSB_ERROR_NOT_FOUND: nothing left to do for it.
    if (slot->inFlight && !slot->in) libusb_cancel_transfer(slot->transfer.get());
  }
}

bool CLibusbInterface::HandleEventsUntil(SteadyTime deadline) {
  timeval left = TimeLeftUntil(deadline);
  const int result = libusb_handle_events_timeout_completed(m_pContext, &left, nullptr);
  if (result == LIBUSB_ERROR_NO_DEVICE) m_bGone = true;
  // A signal only cuts the wait short; anything else would fail again at once.
  return result >= 0 || result == LIBUSB_ERROR_INTERRUPTED;
}

int CLibusbInterface::Reap(UsbCompletion* out, std::size_t max, int timeoutMs) {
  if (m_done.empty() && !m_bGone) {
    const SteadyTime deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // One pass at least, so that a time-out of 0 still takes what finished.
    while (HandleEventsUntil(deadline) && m_done.empty() && !m_bGone &&
           std::chrono::steady_clock::now() < deadline) {
    }
  }
  if (m_done.empty()) return m_bGone ? -1 : 0;
  std::size_t count = 0;
  while (count < max && !m_done.empty()) {
    out[count++] = m_done.front();
    m_done.pop_front();
  }
  return static_cast<int>(count);
}

int CLibusbInterface::Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, std::uint8_t* data, std::uint16_t length) {
  if (m_bGone) return -1;
  // libusb handles every event while it waits here, so queued transfers may
  // call back now: they only join m_done, in the order they finished.
  const int result = libusb_control_transfer(m_pHandle.get(), requestType, request, value, index,
                                             data, length, kLibusbControlTimeoutMs);
  if (result == LIBUSB_ERROR_NO_DEVICE) m_bGone = true;
  return result < 0 ? -1 : result;
}

// Devices plugged in and pulled out, told by libusb's hotplug events. The
// watch has a libusb context and a thread of its own: a thread handling
// events on the transfers' context would run their callbacks too, which
// belong to the thread that reaps them.
class CLibusbPlugWatch {
 public:
  CLibusbPlugWatch() = default;
  ~CLibusbPlugWatch() { Stop(); }
  CLibusbPlugWatch(const CLibusbPlugWatch&) = delete;
  CLibusbPlugWatch& operator=(const CLibusbPlugWatch&) = delete;

  // False when this libusb cannot tell plug events, or its context or
  // thread cannot be had.
  bool Start(std::function<void()> changed);
  // Once it returns, `changed` is not called again.
  void Stop();

 private:
  static int LIBUSB_CALL OnPlugEvent(libusb_context* context, libusb_device* device,
                                     libusb_hotplug_event event, void* watch);
  static void* Run(void* watch);

  libusb_context* m_pContext = nullptr;
  libusb_hotplug_callback_handle m_callback = 0;
  pthread_t m_thread{};
  std::atomic<bool> m_bStopping{false};
  std::function<void()> m_changed;
};

// The events are waited for in slices this long, so that Stop is heard
// even where deregistering does not wake the wait.
constexpr long kPlugEventSliceUs = 200000;

bool CLibusbPlugWatch::Start(std::function<void()> changed) {
  Stop();
  if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) return false;
  if (libusb_init(&m_pContext) != LIBUSB_SUCCESS) {
    m_pContext = nullptr;
    return false;
  }
  m_changed = std::move(changed);
  // Any device: the bridges' ids may be the user's own, and a look at the
  // bridges costs little.
  const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
  if (libusb_hotplug_register_callback(
          m_pContext, static_cast<libusb_hotplug_event>(events), LIBUSB_HOTPLUG_NO_FLAGS,
          LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
          &CLibusbPlugWatch::OnPlugEvent, this, &m_callback) != LIBUSB_SUCCESS) {
    libusb_exit(m_pContext);
    m_pContext = nullptr;
    return false;
  }
  m_bStopping = false;
  if (pthread_create(&m_thread, nullptr, &CLibusbPlugWatch::Run, this) != 0) {
    libusb_hotplug_deregister_callback(m_pContext, m_callback);
    libusb_exit(m_pContext);
    m_pContext = nullptr;
    return false;
  }
  return true;
}

void CLibusbPlugWatch::Stop() {
  if (m_pContext == nullptr) return;
  m_bStopping = true;
  libusb_hotplug_deregister_callback(m_pContext, m_callback);
  pthread_join(m_thread, nullptr);
  libusb_exit(m_pContext);
  m_pContext = nullptr;
  m_changed = nullptr;
}

int LIBUSB_CALL CLibusbPlugWatch::OnPlugEvent(libusb_context* /*context*/,
                                              libusb_device* /*device*/,
                                              libusb_hotplug_event /*event*/, void* watch) {
  auto* self = static_cast<CLibusbPlugWatch*>(watch);
  if (!self->m_bStopping) self->m_changed();
  return 0;  // stay registered
}

void* CLibusbPlugWatch::Run(void* watch) {
  auto* self = static_cast<CLibusbPlugWatch*>(watch);
  while (!self->m_bStopping) {
    timeval slice{0, kPlugEventSliceUs};
    libusb_handle_events_timeout_completed(self->m_pContext, &slice, nullptr);
  }
  return nullptr;
}

class CLibusbHost final : public IUsbHost {
 public:
  CLibusbHost() {
    if (libusb_init(&m_pContext) != LIBUSB_SUCCESS) m_pContext = nullptr;
  }
  ~CLibusbHost() override {
    m_plugWatch.Stop();
    if (m_pContext != nullptr) libusb_exit(m_pContext);
  }
  CLibusbHost(const CLibusbHost&) = delete;
  CLibusbHost& operator=(const CLibusbHost&) = delete;

  std::vector<UsbBridgeInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    // A bridge listed here must be one Claim can take.
    if (m_pContext == nullptr) return std::vector<UsbBridgeInfo>();
    return ListUsbBridges(kSysUsbDevices, vendorId, productId);
  }

  std::unique_ptr<IUsbInterface> Claim(const std::string& path, HidOpenError* error) override;

  // The bridge's usbfs node: every user who may claim the bridge can open it
  // (the udev rule's uaccess tag), as with the hidraw node. Empty when sysfs
  // does not list the device, which Claim then does not find either.
  std::string LockPath(const std::string& path) override {
    return UsbDeviceNodePath(kSysUsbDevices, path);
  }

  bool WatchPlugs(std::function<void()> changed) override {
    std::lock_guard<std::mutex> lock(m_plugWatchMutex);
    if (!changed) {
      m_plugWatch.Stop();
      return true;
    }
    return m_plugWatch.Start(std::move(changed));
  }

 private:
  // Opens the device at this bus and chain of ports; a libusb error code.
  int OpenAt(int bus, const std::vector<int>& ports, DeviceHandle* handle);

  libusb_context* m_pContext = nullptr;
  std::mutex m_plugWatchMutex;
  CLibusbPlugWatch m_plugWatch;
};

int CLibusbHost::OpenAt(int bus, const std::vector<int>& ports, DeviceHandle* handle) {
  libusb_device** devices = nullptr;
  const ssize_t count = libusb_get_device_list(m_pContext, &devices);
  if (count < 0) return static_cast<int>(count);
  // The list holds a reference on each device; an open handle keeps its own.
  const DeviceList list(devices);
  std::uint8_t numbers[kLibusbPortNumbersMax];
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device* device = devices[i];
    if (libusb_get_bus_number(device) != bus) continue;
    const int depth = libusb_get_port_numbers(device, numbers, kLibusbPortNumbersMax);
    if (depth < 0 || static_cast<std::size_t>(depth) != ports.size() ||
        !std::equal(ports.begin(), ports.end(), numbers)) {
      continue;
    }
    libusb_device_handle* opened = nullptr;
    const int result = libusb_open(device, &opened);
    if (result == LIBUSB_SUCCESS) handle->reset(opened);
    return result;
  }
  return LIBUSB_ERROR_NOT_FOUND;
}

std::unique_ptr<IUsbInterface> CLibusbHost::Claim(const std::string& path, HidOpenError* error) {
  HidOpenError ignored = HidOpenError::None;
  if (error == nullptr) error = &ignored;
  *error = HidOpenError::None;
  int bus = 0;
  std::vector<int> ports;
  if (!ParseUsbPath(path, &bus, &ports)) {
    *error = HidOpenError::NotFound;
    return nullptr;
  }
  if (m_pContext == nullptr) {
    *error = HidOpenError::Other;
    return nullptr;
  }
  DeviceHandle handle;
  const int opened = OpenAt(bus, ports, &handle);
  if (opened != LIBUSB_SUCCESS) {
    *error = OpenErrorFromLibusb(opened);
    return nullptr;
  }
  // usbhid holds the interface while hidraw shows the bridge; it is put back
  // when the interface is released. An interface another program claimed
  // through usbfs reads as no kernel driver, and the claim says Busy.
  bool detached = false;
  const int active = libusb_kernel_driver_active(handle.get(), kBridgeInterface);
  if (active < 0) {
    *error = OpenErrorFromLibusb(active);
    return nullptr;
  }
  if (active == 1) {
    const int result = libusb_detach_kernel_driver(handle.get(), kBridgeInterface);
    // NOT_FOUND: the driver let go in between, which is what was wanted.
    if (result != LIBUSB_SUCCESS && result != LIBUSB_ERROR_NOT_FOUND) {
      *error = OpenErrorFromLibusb(result);
      return nullptr;
    }
    detached = result == LIBUSB_SUCCESS;
  }
  const int claimed = libusb_claim_interface(handle.get(), kBridgeInterface);
  if (claimed != LIBUSB_SUCCESS) {
    if (detached) libusb_attach_kernel_driver(handle.get(), kBridgeInterface);
    *error = OpenErrorFromLibusb(claimed);
    return nullptr;
  }
  return std::make_unique<CLibusbInterface>(m_pContext, std::move(handle), detached);
}

}  // namespace

HidOpenError OpenErrorFromLibusb(int libusbError) {
  switch (libusbError) {
    case LIBUSB_ERROR_ACCESS:
      return HidOpenError::AccessDenied;
    case LIBUSB_ERROR_BUSY:
      return HidOpenError::Busy;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
      return HidOpenError::NotFound;
    default:
      return HidOpenError::Other;
  }
}

UsbTransferStatus TransferStatusFromLibusb(int transferStatus) {
  switch (transferStatus) {
    case LIBUSB_TRANSFER_COMPLETED:
      return UsbTransferStatus::Completed;
    case LIBUSB_TRANSFER_CANCELLED:
      return UsbTransferStatus::Cancelled;
    case LIBUSB_TRANSFER_NO_DEVICE:
      return UsbTransferStatus::Gone;
    default:
      return UsbTransferStatus::Failed;
  }
}

IUsbHost& LibusbHost() {
  static CLibusbHost host;
  return host;
}

}  // namespace dotlink
