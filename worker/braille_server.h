// SPDX-License-Identifier: GPL-3.0-or-later
// The seam to BRLTTY's BrlAPI: what Dotlink asks of a braille server that
// may hold the display's bridge to show the screen on it. Two
// implementations stand behind it: libbrlapi (worker/brlapi_server.h) and the
// emulated BRLTTY of the tests and the demo (sim/).
//
// BRLTTY lends a device through "suspend mode": suspended, it closes the
// device (over USB it releases the interface, leaving it without a driver)
// until it is resumed or the client that suspended it disconnects. One
// client at a time may hold it suspended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dotlink {

// Why a braille server could not be reached or would not do what was asked.
enum class EBrailleServerError {
  None,
  NotRunning,  // nothing answers on its socket: no BRLTTY, or no BrlAPI in it
  Refused,     // BrlAPI refused this user (no key file access, polkit said no)
  Busy,        // another client holds the driver suspended
  Other,       // any other failure (a dropped connection, a wrong driver name)
};

struct BrailleServerError {
  EBrailleServerError kind = EBrailleServerError::None;
  std::string message;  // BrlAPI's own words, English, for logs and reasons
};

// What the braille server says of its device.
struct BrailleServerDevice {
  std::string driverName;  // the driver's full name, as suspending needs it
  // The device the driver was started on, in BRLTTY's syntax
  // ("usb:vendorIdentifier=...+productIdentifier=...+serialNumber=...").
  std::string identifier;
  bool online = false;  // the driver has its device open now
};

// One open connection to the braille server. The connection holds a
// suspension: closing it (or the process ending) resumes the driver.
class IBrailleConnection {
 public:
  virtual ~IBrailleConnection() = default;
  virtual bool ReadDevice(BrailleServerDevice* device, BrailleServerError* error) = 0;
  // Makes the server close its device until Resume.
  virtual bool Suspend(const std::string& driverName, BrailleServerError* error) = 0;
  // Makes it open the device again. Success says only that the server was
  // asked: ReadDevice's `online` tells whether it got the device back.
  virtual bool Resume(BrailleServerError* error) = 0;
};

class IBrailleServer {
 public:
  virtual ~IBrailleServer() = default;
  // Connects and authenticates; null with the reason when that fails.
  virtual std::unique_ptr<IBrailleConnection> Connect(BrailleServerError* error) = 0;
};

// The server Dotlink asks: libbrlapi's (its default socket, or BRLAPI_HOST)
// unless a test or the demo installed another.
IBrailleServer& BrailleServer();
void SetBrailleServer(IBrailleServer* server);  // nullptr restores libbrlapi's

// The USB device a BRLTTY device identifier names, as far as it says.
struct BrailleDeviceUsbId {
  std::uint16_t vendorId = 0;   // 0: not named
  std::uint16_t productId = 0;  // 0: not named
  std::string serial;           // empty: not named
};

// Reads a USB device identifier; false for any other kind (serial,
// bluetooth) or one that cannot be read.
bool ParseBrailleDeviceIdentifier(const std::string& identifier, BrailleDeviceUsbId* id);

// Whether the braille server's device is this bridge: the identifier must
// name the bridge's vendor and product; a serial it names must be the
// bridge's own.
bool BrailleDeviceIsBridge(const std::string& identifier, std::uint16_t vendorId,
                           std::uint16_t productId, const std::string& serial);

}  // namespace dotlink
