// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/hid_trace.h"

#include <atomic>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "hiduart/hid_trace_writer.h"
#include "hiduart/transport_choice.h"

namespace dotlink {

namespace {

using CTraceLine = CHidTraceWriter::CLine;

const char* OpenErrorWord(HidOpenError error) {
  switch (error) {
    case HidOpenError::None:
      return "none";
    case HidOpenError::NotFound:
      return "not-found";
    case HidOpenError::AccessDenied:
      return "access-denied";
    case HidOpenError::Busy:
      return "busy";
    case HidOpenError::Other:
      break;
  }
  return "other";
}

// Lines about the bus, not one device, name the transport the user asked
// for: which one a backend of the default choice uses is its own business.
const char* ChosenTransportWord() {
  switch (TransportFromEnvironment()) {
    case ETransport::Hidraw:
      return "hidraw";
    case ETransport::Usb:
      return "usb";
    case ETransport::Default:
      break;
  }
  return "default";
}

class CTracingDevice final : public IHidDevice {
 public:
  CTracingDevice(std::unique_ptr<IHidDevice> inner, std::shared_ptr<CHidTraceWriter> writer,
                 std::string transport)
      : m_inner(std::move(inner)), m_writer(std::move(writer)), m_transport(std::move(transport)) {}
  ~CTracingDevice() override {
    // Released once the device below has let go.
    m_inner.reset();
    Line("release");
  }

  int WriteReport(const std::uint8_t* data, std::size_t length) override {
    const int written = m_inner->WriteReport(data, length);
    if (written < 0)
      Line("error").Word("out").Hex(data, length);
    else
      Line("out").Hex(data, length);
    return written;
  }
  int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) override {
    const int read = m_inner->ReadReport(data, length, timeoutMs);
    if (read > 0)
      Line("in").Hex(data, static_cast<std::size_t>(read));
    else if (read < 0)
      Line("error").Word("in");
    return read;
  }
  int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
    const int sent = m_inner->SendFeatureReport(data, length);
    if (sent < 0)
      Line("error").Word("set-feature").Hex(data, length);
    else
      Line("set-feature").Hex(data, length);
    return sent;
  }
  int GetFeatureReport(std::uint8_t* data, std::size_t length) override {
    // The id asked for, before the report overwrites it.
    const std::uint8_t id = length > 0 ? data[0] : 0;
    const int got = m_inner->GetFeatureReport(data, length);
    if (got < 0)
      Line("error").Word("get-feature").Hex(&id, 1);
    else
      Line("get-feature").Hex(data, static_cast<std::size_t>(got));
    return got;
  }
  std::size_t InputQueueReports() const override { return m_inner->InputQueueReports(); }
  void DropQueuedOutput() override {
    m_inner->DropQueuedOutput();
    Line("drop-output");
  }
  const char* TransportName() const override { return m_inner->TransportName(); }

 private:
  CTraceLine Line(std::string_view event) { return CTraceLine(*m_writer, m_transport, event); }

  std::unique_ptr<IHidDevice> m_inner;
  const std::shared_ptr<CHidTraceWriter> m_writer;
  const std::string m_transport;  // the first word of the device's transport name
};

class CTracingBackend final : public IHidBackend {
 public:
  explicit CTracingBackend(std::shared_ptr<CHidTraceWriter> writer)
      : m_writer(std::move(writer)), m_transport(ChosenTransportWord()) {}

  // HidBackend() hands the trace the backend in force at every call, so a
  // backend installed after the trace began (a test's, --simulate's) is the
  // one traced. Bridge calls never run while the installed backend changes.
  IHidBackend& Over(IHidBackend& inner) {
    m_inner.store(&inner, std::memory_order_release);
    return *this;
  }

  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    std::vector<HidDeviceInfo> found = Inner().Enumerate(vendorId, productId);
    CTraceLine line(*m_writer, m_transport, "enumerate");
    line.Ids(vendorId, productId).Number(found.size());
    for (const HidDeviceInfo& info : found) line.Path(info.path);
    return found;
  }
  std::unique_ptr<IHidDevice> Open(const std::string& path, HidOpenError* error) override {
    HidOpenError why = HidOpenError::None;
    std::unique_ptr<IHidDevice> device = Inner().Open(path, &why);
    if (error != nullptr) *error = why;
    if (device == nullptr) {
      CTraceLine(*m_writer, m_transport, "error").Word("open").Word(OpenErrorWord(why)).Path(path);
      return nullptr;
    }
    // "hidraw (why not usb)": the door is the first word, the rest says how.
    const std::string_view name = device->TransportName();
    const std::size_t space = name.find(' ');
    std::string transport(name.substr(0, space));
    {
      CTraceLine line(*m_writer, transport, "claim");
      line.Path(path);
      if (space != std::string_view::npos) line.Rest(name.substr(space + 1));
    }
    return std::make_unique<CTracingDevice>(std::move(device), m_writer, std::move(transport));
  }
  std::vector<UsbBridgeInfo> UnlistedBridges(std::uint16_t vendorId,
                                             std::uint16_t productId) override {
    std::vector<UsbBridgeInfo> unlisted = Inner().UnlistedBridges(vendorId, productId);
    CTraceLine line(*m_writer, m_transport, "unlisted");
    line.Ids(vendorId, productId).Number(unlisted.size());
    for (const UsbBridgeInfo& bridge : unlisted) {
      line.Path(bridge.hid.path);
      line.Path(bridge.driver.empty() ? std::string("none") : bridge.driver);
    }
    return unlisted;
  }
  std::string LockPath(const std::string& path) override { return Inner().LockPath(path); }
  bool WatchPlugs(std::function<void()> changed) override {
    if (!changed) return Inner().WatchPlugs(nullptr);
    return Inner().WatchPlugs(
        [writer = m_writer, transport = m_transport, changed = std::move(changed)] {
          CTraceLine(*writer, transport, "plugs-changed");
          changed();
        });
  }

 private:
  IHidBackend& Inner() { return *m_inner.load(std::memory_order_acquire); }

  const std::shared_ptr<CHidTraceWriter> m_writer;
  const char* const m_transport;
  std::atomic<IHidBackend*> m_inner{nullptr};
};

// The running trace, if any; StartHidTrace and StopHidTrace change it while
// no bridge call is under way, so HidBackend() reads it without a lock.
std::unique_ptr<CTracingBackend> g_pTrace;
std::atomic<CTracingBackend*> g_tracing{nullptr};

}  // namespace

bool StartHidTrace(const std::string& path, int* error) {
  StopHidTrace();
  auto writer = std::make_shared<CHidTraceWriter>();
  if (!writer->Open(path, error)) return false;
  g_pTrace = std::make_unique<CTracingBackend>(std::move(writer));
  g_tracing.store(g_pTrace.get(), std::memory_order_release);
  return true;
}

void StopHidTrace() {
  g_tracing.store(nullptr, std::memory_order_release);
  g_pTrace.reset();
}

IHidBackend& TracedHidBackend(IHidBackend& inner) {
  CTracingBackend* tracing = g_tracing.load(std::memory_order_acquire);
  return tracing != nullptr ? tracing->Over(inner) : inner;
}

}  // namespace dotlink
