// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted HID backend for the bridge operations' tests. Each device
// follows a small script (input reports, failures, how long a write blocks)
// and logs what reached it. Waits happen on dotlink::Clock(), so tests run
// in virtual time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "hiduart/cp2110_reports.h"
#include "hiduart/hid_device.h"

namespace fakehid {

using Bytes = std::vector<std::uint8_t>;

// One step of what ReadReport hands out.
struct Input {
  Bytes report;               // delivered as read, whatever its shape
  dotlink::TimeNs delay = 0;  // virtual time before it arrives
  bool fails = false;         // ReadReport returns -1 instead
};

struct DeviceState {
  // Script.
  std::deque<Input> inputs;
  int failWriteAt = -1;                 // this WriteReport call (0-based) fails
  dotlink::TimeNs writeTakes = 0;       // each WriteReport blocks this long
  std::set<std::uint8_t> failFeatures;  // feature report ids that fail
  bool waitsOffTheClock = false;        // a time-out returns at once
  // This WriteReport call (0-based) is held this long before the device
  // takes its report: the program held up inside the write.
  int holdAtWrite = -1;
  dotlink::TimeNs holdFor = 0;
  // What Get UART Status answers.
  dotlink::cp2110::UartStatus uartStatus;

  // Log.
  std::vector<Bytes> written;   // output reports taken
  std::vector<Bytes> features;  // feature reports sent (failed ones too)
  std::vector<int> readTimeouts;
  int writeCalls = 0;
  bool closed = false;
};

struct DeviceSpec {
  dotlink::HidDeviceInfo info;
  dotlink::HidOpenError openError = dotlink::HidOpenError::None;
  DeviceState state;
};

dotlink::HidDeviceInfo Info(const std::string& path, std::uint16_t vendorId,
                            std::uint16_t productId, const std::string& serial = "");
// A device with the default bridge id.
DeviceSpec Bridge(const std::string& path, const std::string& serial = "");
// A device with another id (keyboard, mouse, ...).
DeviceSpec Other(const std::string& path, std::uint16_t vendorId, std::uint16_t productId);

class CFakeBackend final : public dotlink::IHidBackend {
 public:
  // `answersAnyId`: Enumerate hands back every device whatever id it is
  // asked for, as a careless backend might.
  explicit CFakeBackend(std::vector<DeviceSpec> devices, bool answersAnyId = false)
      : m_devices(std::move(devices)), m_bAnswersAnyId(answersAnyId) {}

  std::vector<dotlink::HidDeviceInfo> Enumerate(std::uint16_t vendorId,
                                                std::uint16_t productId) override;
  std::unique_ptr<dotlink::IHidDevice> Open(const std::string& path,
                                            dotlink::HidOpenError* error) override;

  DeviceState& State(std::size_t index) { return m_devices[index].state; }
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Enumerations();
  std::vector<std::string> Opened();

 private:
  std::mutex m_mutex;  // Enumerate may be called from several threads
  std::vector<DeviceSpec> m_devices;
  bool m_bAnswersAnyId;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> m_enumerations;
  std::vector<std::string> m_opened;
};

}  // namespace fakehid
