// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/worker/fake_brltty.h"

#include <cstdio>

#include "base/clock.h"

namespace fake_brltty {

using dotlink::BrailleServerError;
using dotlink::EBrailleServerError;

// The handle each worker connection gets. It passes Suspend and Resume to the server with its own
// address as the caller's identity, so the server can tell which connection holds a suspension.
class CFakeBrltty::CConnection final : public dotlink::IBrailleConnection {
 public:
  explicit CConnection(CFakeBrltty& server) : m_server(server) {}
  // If this connection still holds the suspension when it is destroyed, Closed claims the bridge
  // back just as a resume would. A worker that drops its connection without resuming still leaves
  // BRLTTY online.
  ~CConnection() override { m_server.Closed(this); }
  // Read under the server's mutex, so driver name, identifier and online flag come from one state.
  // It never reports an error.
  bool ReadDevice(dotlink::BrailleServerDevice* device, BrailleServerError*) override {
    std::lock_guard<std::mutex> lock(m_server.m_mutex);
    device->driverName = m_server.m_options.driverName;
    device->identifier = m_server.Identifier();
    device->online = m_server.m_bOnline;
    return true;
  }
  bool Suspend(const std::string& driverName, BrailleServerError* error) override {
    return m_server.Suspend(this, driverName, error);
  }
  bool Resume(BrailleServerError* error) override { return m_server.Resume(this, error); }

 private:
  CFakeBrltty& m_server;
};

namespace {
// Stands for a client of another program.
const int kAnotherClient = 0;
}  // namespace

CFakeBrltty::CFakeBrltty(dotlink::sim::CEmulatedBridge* bridge, Options options)
    : m_pBridge(bridge), m_options(std::move(options)) {
  // With a bridge, BRLTTY starts online only if TakeBridge succeeds. Without one, it is online
  // only when a device name is configured, so Searching()'s empty name starts it offline.
  m_bOnline = m_pBridge != nullptr ? TakeBridge() : !m_options.otherDevice.empty();
}

// Not running is checked before refusal. Either way no connection is made and the error's text is
// the one the worker reports.
std::unique_ptr<dotlink::IBrailleConnection> CFakeBrltty::Connect(BrailleServerError* error) {
  if (!m_options.running) {
    *error = {EBrailleServerError::NotRunning, "Connection refused"};
    return nullptr;
  }
  if (m_options.refuses) {
    *error = {EBrailleServerError::Refused, "Authentication failed"};
    return nullptr;
  }
  return std::make_unique<CConnection>(*this);
}

// Vendor and product ids are written as four uppercase hex digits, then the serial is appended.
// With no bridge, the configured other device is returned as is, possibly empty.
std::string CFakeBrltty::Identifier() const {
  if (m_pBridge == nullptr) return m_options.otherDevice;
  const dotlink::HidDeviceInfo& info = m_pBridge->Info();
  char ids[80];
  std::snprintf(ids, sizeof ids, "usb:vendorIdentifier=0X%04X+productIdentifier=0X%04X",
                info.vendorId, info.productId);
  return std::string(ids) + "+serialNumber=" + info.serial;
}

bool CFakeBrltty::Suspend(const CConnection* by, const std::string& driverName,
                          BrailleServerError* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A wrong driver name and a suspension during the start message both get the same Other error.
  // The default startMessageUntil of 0 is never after Now().
  if (driverName != m_options.driverName || dotlink::Clock().Now() < m_options.startMessageUntil) {
    *error = {EBrailleServerError::Other, "Invalid parameter"};
    return false;
  }
  // A repeat Suspend by the connection already holding the suspension is accepted again and
  // counted again. Only another holder, or lentElsewhere, answers Busy.
  if (m_options.lentElsewhere || (m_pSuspendedBy != nullptr && m_pSuspendedBy != by)) {
    *error = {EBrailleServerError::Busy, "Device is busy"};
    return false;
  }
  m_pSuspendedBy = by;
  ++m_nSuspends;
  // The bridge is let go only if it was held. A suspension while offline changes no bridge faults.
  if (m_bOnline) LetGoOfBridge();
  m_bOnline = false;
  return true;
}

bool CFakeBrltty::Resume(const CConnection* by, BrailleServerError* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only the suspending connection may resume. With nothing suspended, any connection is refused.
  if (m_pSuspendedBy != by) {
    *error = {EBrailleServerError::Other, "Operation not permitted"};
    return false;
  }
  m_pSuspendedBy = nullptr;
  ++m_nResumes;
  // Answered whether or not the device could be opened.
  if (m_options.resumesThatFail > 0) {
    --m_options.resumesThatFail;
  } else {
    m_bOnline = m_pBridge != nullptr ? TakeBridge() : true;
  }
  return true;
}

void CFakeBrltty::Closed(const CConnection* connection) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Closing a connection that never suspended, or whose suspension was already resumed, changes
  // nothing.
  if (m_pSuspendedBy != connection) return;
  m_pSuspendedBy = nullptr;
  ++m_nResumes;
  m_bOnline = m_pBridge != nullptr ? TakeBridge() : true;
}

void CFakeBrltty::LendToAnotherClient() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // No connection has kAnotherClient's address. From then on every Suspend answers Busy, every
  // Resume is refused, and Closed never matches.
  m_pSuspendedBy = &kAnotherClient;
  if (m_bOnline) LetGoOfBridge();
  m_bOnline = false;
}

// On success the bridge is marked claimed elsewhere and its missing-driver fault is cleared, which
// is how the emulated bridge shows that BRLTTY holds it. An unplugged or open bridge is never
// claimed.
bool CFakeBrltty::TakeBridge() {
  // usbfs gives the interface to one program at a time.
  if (!m_pBridge->IsPluggedIn() || m_pBridge->Driver() == dotlink::kUsbfsDriver ||
      m_pBridge->IsOpen())
    return false;
  // Only two flags are changed on a copy of the current faults, so faults a test set, such as
  // silent, remain.
  dotlink::sim::BridgeFaults faults = m_pBridge->Faults();
  faults.claimedElsewhere = true;
  faults.noDriver = false;
  m_pBridge->SetFaults(faults);
  return true;
}

void CFakeBrltty::LetGoOfBridge() {
  // BRLTTY releases the interface without giving it back to usbhid.
  dotlink::sim::BridgeFaults faults = m_pBridge->Faults();
  // The opposite of TakeBridge: unclaimed, but left with no driver bound.
  faults.claimedElsewhere = false;
  faults.noDriver = true;
  m_pBridge->SetFaults(faults);
}

bool CFakeBrltty::Suspended() {
  // Each getter takes the mutex because the worker's thread calls Suspend and Resume while the
  // test thread reads.
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pSuspendedBy != nullptr;
}

bool CFakeBrltty::Online() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bOnline;
}

int CFakeBrltty::Suspends() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nSuspends;
}

int CFakeBrltty::Resumes() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nResumes;
}

}  // namespace fake_brltty
