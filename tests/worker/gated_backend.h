// SPDX-License-Identifier: GPL-3.0-or-later
// A HID backend that passes every call through to another one, records the
// calls its devices receive in order, and can hold one device call at a gate
// until the test lets it go. With it a test stops the worker in the middle
// of an exchange and watches what else reaches the device meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hiduart/hid_device.h"

namespace device_test {

enum class EDeviceCall { Write, ReadBegin, ReadEnd, SendFeature, GetFeature, Close };

struct CDeviceCall {
  EDeviceCall kind;
  int reportId;  // the report's first byte; -1 for a read or a close
};

class CGatedBackend final : public dotlink::IHidBackend {
 public:
  explicit CGatedBackend(dotlink::IHidBackend& inner) : m_inner(inner) {}

  std::vector<dotlink::HidDeviceInfo> Enumerate(std::uint16_t vendorId,
                                                std::uint16_t productId) override {
    return m_inner.Enumerate(vendorId, productId);
  }
  std::unique_ptr<dotlink::IHidDevice> Open(const std::string& path,
                                            dotlink::HidOpenError* error) override {
    std::unique_ptr<dotlink::IHidDevice> device = m_inner.Open(path, error);
    if (device == nullptr) return nullptr;
    return std::make_unique<CGatedDevice>(*this, std::move(device));
  }
  std::string LockPath(const std::string& path) override { return m_inner.LockPath(path); }

  // The next read that waits for data (a time-out above 0), or the next
  // write after `skip` more, stops at the gate until Release.
  void ArmRead() { Arm(EDeviceCall::ReadBegin); }
  void ArmWrite(int skip = 0) { Arm(EDeviceCall::Write, skip); }
  // Real time: true once a call stands at the gate.
  bool WaitUntilBlocked(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, patience, [this] { return m_bBlocked; });
  }
  bool IsBlocked() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bBlocked;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bReleased = true;
    }
    m_changed.notify_all();
  }
  std::vector<CDeviceCall> Calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }

 private:
  class CGatedDevice final : public dotlink::IHidDevice {
   public:
    CGatedDevice(CGatedBackend& backend, std::unique_ptr<dotlink::IHidDevice> inner)
        : m_backend(backend), m_inner(std::move(inner)) {}
    ~CGatedDevice() override { m_backend.Record(EDeviceCall::Close, -1); }

    int WriteReport(const std::uint8_t* data, std::size_t length) override {
      m_backend.Record(EDeviceCall::Write, ReportId(data, length));
      m_backend.PassGate(EDeviceCall::Write);
      return m_inner->WriteReport(data, length);
    }
    int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) override {
      m_backend.Record(EDeviceCall::ReadBegin, -1);
      if (timeoutMs > 0) m_backend.PassGate(EDeviceCall::ReadBegin);
      const int result = m_inner->ReadReport(data, length, timeoutMs);
      m_backend.Record(EDeviceCall::ReadEnd, -1);
      return result;
    }
    int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
      m_backend.Record(EDeviceCall::SendFeature, ReportId(data, length));
      return m_inner->SendFeatureReport(data, length);
    }
    int GetFeatureReport(std::uint8_t* data, std::size_t length) override {
      m_backend.Record(EDeviceCall::GetFeature, ReportId(data, length));
      return m_inner->GetFeatureReport(data, length);
    }
    // What the transport underneath keeps and drops, passed on as it is.
    std::size_t InputQueueReports() const override { return m_inner->InputQueueReports(); }
    void DropQueuedOutput() override { m_inner->DropQueuedOutput(); }
    const char* TransportName() const override { return m_inner->TransportName(); }

   private:
    static int ReportId(const std::uint8_t* data, std::size_t length) {
      return data != nullptr && length != 0 ? data[0] : -1;
    }

    CGatedBackend& m_backend;
    std::unique_ptr<dotlink::IHidDevice> m_inner;
  };

  void Arm(EDeviceCall kind, int skip = 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = kind;
    m_nSkip = skip;
    m_bArmed = true;
    m_bReleased = false;
  }
  void Record(EDeviceCall kind, int reportId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back({kind, reportId});
  }
  // Holds the calling thread while the gate is armed for `kind`; the first
  // such call disarms it.
  void PassGate(EDeviceCall kind) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_bArmed || m_armed != kind) return;
    if (m_nSkip > 0) {
      --m_nSkip;
      return;
    }
    m_bArmed = false;
    m_bBlocked = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_bReleased; });
    m_bBlocked = false;
  }

  dotlink::IHidBackend& m_inner;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<CDeviceCall> m_calls;
  EDeviceCall m_armed = EDeviceCall::ReadBegin;
  int m_nSkip = 0;
  bool m_bArmed = false;
  bool m_bBlocked = false;
  bool m_bReleased = false;
};

}  // namespace device_test
