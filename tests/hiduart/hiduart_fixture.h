// SPDX-License-Identifier: GPL-3.0-or-later
// Common ground for the bridge operations' tests: virtual time, a scripted
// backend installed for the test, and no extra bridge ids.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "hiduart/bridge_ids.h"
#include "hiduart/hiduart.h"
#include "tests/hiduart/fake_hid.h"

class HidUartTest : public testing::Test {
 protected:
  HidUartTest() { unsetenv(dotlink::kBridgeIdsVariable); }
  ~HidUartTest() override {
    if (m_hDevice != nullptr) HidUart_Close(m_hDevice);
    dotlink::SetHidBackend(nullptr);
    unsetenv(dotlink::kBridgeIdsVariable);
  }

  void Install(std::vector<fakehid::DeviceSpec> devices, bool answersAnyId = false) {
    m_pBackend = std::make_unique<fakehid::CFakeBackend>(std::move(devices), answersAnyId);
    dotlink::SetHidBackend(m_pBackend.get());
  }

  // Installs one bridge, opens it into m_hDevice and forgets the reports
  // the open sent.
  void OpenOneBridge() {
    Install({fakehid::Bridge("/dev/hidraw0", "0001")});
    std::uint32_t count = 0;
    ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(HidUart_Open(&m_hDevice, 0, 0, 0), HID_UART_SUCCESS);
    Device().features.clear();
  }

  fakehid::DeviceState& Device(std::size_t index = 0) { return m_pBackend->State(index); }

  // The time-outs of the device reads that waited (a read also looks for a
  // report already waiting, with a time-out of 0).
  std::vector<int> WaitingReads(std::size_t index = 0) {
    std::vector<int> waits;
    for (int timeout : Device(index).readTimeouts)
      if (timeout != 0) waits.push_back(timeout);
    return waits;
  }

  static constexpr dotlink::TimeNs kStart = dotlink::Ms(1'000'000);
  dotlink::CVirtualClock m_clock{kStart};
  dotlink::CScopedClock m_scoped{m_clock};
  std::unique_ptr<fakehid::CFakeBackend> m_pBackend;
  HID_UART_DEVICE m_hDevice = nullptr;
};
