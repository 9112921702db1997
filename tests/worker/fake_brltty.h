// SPDX-License-Identifier: GPL-3.0-or-later
// A BRLTTY behind the braille-server seam, showing the screen on an emulated
// bridge: it holds the bridge's interface (claimed through usbfs, as BRLTTY
// does), lends it when suspended (the interface is left without a driver)
// and claims it again when resumed, or when the connection that suspended it
// closes. It cannot claim an interface the program still holds, and says so
// only through its device being offline, as BRLTTY does.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "sim/emulated_bridge.h"
#include "worker/braille_server.h"

namespace fake_brltty {

struct Options {
  bool running = true;
  bool refuses = false;        // BrlAPI refuses this user
  bool lentElsewhere = false;  // a suspension is refused: "Device is busy"
  // Suspensions refused as an invalid parameter (BRLTTY showing its start
  // message) until the clock reaches this.
  dotlink::TimeNs startMessageUntil = 0;
  std::string driverName = "HandyTech";
  // The device when it is not the bridge given (another display).
  std::string otherDevice;
  int resumesThatFail = 0;  // resumes after which the device stays closed
};

class CFakeBrltty final : public dotlink::IBrailleServer {
 public:
  // Holds `bridge` (null: only `options.otherDevice`, or nothing).
  CFakeBrltty(dotlink::sim::CEmulatedBridge* bridge, Options options);

  std::unique_ptr<dotlink::IBrailleConnection> Connect(dotlink::BrailleServerError* error) override;

  bool Suspended();
  bool Online();
  int Suspends();
  int Resumes();
  // Another client suspends the driver (and keeps it so) from now on.
  void LendToAnotherClient();

 private:
  class CConnection;
  friend class CConnection;
  std::string Identifier() const;
  bool Suspend(const CConnection* by, const std::string& driverName,
               dotlink::BrailleServerError* error);
  bool Resume(const CConnection* by, dotlink::BrailleServerError* error);
  void Closed(const CConnection* connection);
  // Claims the bridge again; false when it cannot.
  bool TakeBridge();
  void LetGoOfBridge();

  dotlink::sim::CEmulatedBridge* const m_pBridge;
  Options m_options;
  std::mutex m_mutex;
  const void* m_pSuspendedBy = nullptr;
  bool m_bOnline = false;
  int m_nSuspends = 0;
  int m_nResumes = 0;
};

}  // namespace fake_brltty
