// SPDX-License-Identifier: GPL-3.0-or-later
// A virtual clock from 0, an emulated backend, and a host talking to its
// first bridge at the report level.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
#include "report_host.h"
#include "sim/emulated_bridges.h"

namespace dotlink::sim::test {

class SimTest : public ::testing::Test {
 protected:
  // The bridges reached through the transport DOTLINK_TRANSPORT names, or
  // through `transport`.
  SimTest() = default;
  explicit SimTest(ETransport transport) : m_bridges(transport) {}

  // Adds a bridge, opens it and configures its UART the display's way.
  CEmulatedBridge& Attach(const BridgeOptions& options = BridgeOptions()) {
    CEmulatedBridge& bridge = m_bridges.AddBridge(options);
    HidOpenError error = HidOpenError::Other;
    std::unique_ptr<IHidDevice> device = m_bridges.Open(bridge.Info().path, &error);
    EXPECT_NE(device, nullptr);
    m_host = std::make_unique<CReportHost>(std::move(device));
    EXPECT_TRUE(m_host->Configure(kDisplaySettings));
    return bridge;
  }

  CVirtualClock m_clock;
  CScopedClock m_scopedClock{m_clock};
  CEmulatedBridges m_bridges;
  std::unique_ptr<CReportHost> m_host;
};

}  // namespace dotlink::sim::test
