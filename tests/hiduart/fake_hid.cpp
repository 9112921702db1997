// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/hiduart/fake_hid.h"

#include <algorithm>
#include <cstring>

namespace fakehid {

namespace {

// Counted over the device's whole life: ReadReport logs each call before this check, so the 1001st
// read and every one after it return -1.
constexpr std::size_t kMaxReads = 1000;

// Plays one DeviceState script and writes its log into that same object. The state lives in the
// backend's device list, so the backend must outlive each device it opened.
class CFakeDevice final : public dotlink::IHidDevice {
 public:
  explicit CFakeDevice(DeviceState* state) : m_pState(state) {}
  ~CFakeDevice() override { m_pState->closed = true; }
  CFakeDevice(const CFakeDevice&) = delete;
  CFakeDevice& operator=(const CFakeDevice&) = delete;

  int WriteReport(const std::uint8_t* data, std::size_t length) override {
    // The counter moves on even for the failing call, so failWriteAt and holdAtWrite share one
    // 0-based index. With failWriteAt 1, the second write returns -1 and logs nothing, and the
    // third is logged as usual.
    const int call = m_pState->writeCalls++;
    if (call == m_pState->failWriteAt) return -1;
    // The hold comes before the writeTakes wait and before the report is logged, so that call
    // blocks for holdFor plus writeTakes.
    if (call == m_pState->holdAtWrite) dotlink::Clock().SleepFor(m_pState->holdFor);
    dotlink::Clock().SleepFor(m_pState->writeTakes);
    m_pState->written.emplace_back(data, data + length);
    return static_cast<int>(length);
  }

  int ReadReport(std::uint8_t* data, std::size_t length, int timeoutMs) override {
    m_pState->readTimeouts.push_back(timeoutMs);
    // A caller stuck in a loop of reads fails here rather than hanging.
    if (m_pState->readTimeouts.size() > kMaxReads) return -1;
    const dotlink::TimeNs timeout = dotlink::Ms(timeoutMs);
    // A delay equal to the time-out still delivers. With the next input due in 150 ms and a 100 ms
    // time-out, this read returns 0 after 100 ms and leaves 50 ms, so the next 100 ms read
    // delivers after 50 ms.
    if (m_pState->inputs.empty() || m_pState->inputs.front().delay > timeout) {
      if (!m_pState->waitsOffTheClock) dotlink::Clock().SleepFor(timeout);
      // Shrinks the wait even when waitsOffTheClock skips the sleep, so the script still moves on
      // by one time-out per read.
      if (!m_pState->inputs.empty()) m_pState->inputs.front().delay -= timeout;
      return 0;
    }
    const Input input = m_pState->inputs.front();
    m_pState->inputs.pop_front();
    dotlink::Clock().SleepFor(input.delay);
    if (input.fails) return -1;
    // A report longer than the caller's buffer is cut to fit. The rest is lost, not kept for the
    // next read.
    const std::size_t size = std::min(length, input.report.size());
    std::memcpy(data, input.report.data(), size);
    return static_cast<int>(size);
  }

  int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
    // Logged before the checks, so empty and failing reports appear in features too. A zero length
    // fails without touching data[0].
    m_pState->features.emplace_back(data, data + length);
    if (length == 0 || m_pState->failFeatures.count(data[0]) != 0) return -1;
    return static_cast<int>(length);
  }

  int GetFeatureReport(std::uint8_t* data, std::size_t length) override {
    // Only the UART status id is answered. The result is the encoded size, which may be less than
    // length.
    if (length == 0 || data[0] != dotlink::cp2110::kReportUartStatus) return -1;
    const auto report = dotlink::cp2110::EncodeUartStatus(m_pState->uartStatus);
    if (length < report.size()) return -1;
    std::memcpy(data, report.data(), report.size());
    return static_cast<int>(report.size());
  }

 private:
  DeviceState* m_pState;
};

}  // namespace

dotlink::HidDeviceInfo Info(const std::string& path, std::uint16_t vendorId,
                            std::uint16_t productId, const std::string& serial) {
  dotlink::HidDeviceInfo info;
  info.path = path;
  info.vendorId = vendorId;
  info.productId = productId;
  info.serial = serial;
  // Derived from the path so devices differ: "/dev/hidraw5" gives "Maker of /dev/hidraw5".
  info.manufacturer = "Maker of " + path;
  info.product = "Product at " + path;
  return info;
}

DeviceSpec Bridge(const std::string& path, const std::string& serial) {
  return DeviceSpec{Info(path, 0x10c4, 0xea80, serial), dotlink::HidOpenError::None, {}};
}

DeviceSpec Other(const std::string& path, std::uint16_t vendorId, std::uint16_t productId) {
  return DeviceSpec{Info(path, vendorId, productId), dotlink::HidOpenError::None, {}};
}

std::vector<dotlink::HidDeviceInfo> CFakeBackend::Enumerate(std::uint16_t vendorId,
                                                            std::uint16_t productId) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  // Every query is logged, even one that matches nothing.
  m_enumerations.emplace_back(vendorId, productId);
  std::vector<dotlink::HidDeviceInfo> found;
  for (const DeviceSpec& spec : m_devices) {
    if (m_bAnswersAnyId || (spec.info.vendorId == vendorId && spec.info.productId == productId)) {
      found.push_back(spec.info);
    }
  }
  return found;
}

std::unique_ptr<dotlink::IHidDevice> CFakeBackend::Open(const std::string& path,
                                                        dotlink::HidOpenError* error) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  // Every path asked for is logged, failed opens too. The first spec with that path decides, and
  // *error is written before every return, so error must not be null.
  m_opened.push_back(path);
  for (DeviceSpec& spec : m_devices) {
    if (spec.info.path != path) continue;
    *error = spec.openError;
    if (spec.openError != dotlink::HidOpenError::None) return nullptr;
    return std::make_unique<CFakeDevice>(&spec.state);
  }
  *error = dotlink::HidOpenError::NotFound;
  return nullptr;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> CFakeBackend::Enumerations() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  // Returns a copy taken under the lock, so a test can read it while another thread enumerates.
  return m_enumerations;
}

std::vector<std::string> CFakeBackend::Opened() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_opened;
}

}  // namespace fakehid
