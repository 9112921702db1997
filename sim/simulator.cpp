// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/simulator.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "hiduart/hid_device.h"

namespace dotlink::sim {

// Only what Install put in place is taken out. A simulator never installed leaves the process's
// backend and clock alone.
CSimulator::~CSimulator() {
  if (m_bInstalled) SetHidBackend(nullptr);
  if (m_bVirtualTime) SetClock(nullptr);
}

bool CSimulator::Install(const std::string& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  const char* virtualTime = std::getenv("DOTLINK_VIRTUAL_TIME");
  // Only the exact value "1" switches to virtual time. The clock is installed before the bridge is
  // set up.
  if (virtualTime != nullptr && std::string(virtualTime) == "1") {
    SetClock(&m_virtualClock);
    m_bVirtualTime = true;
  }
  m_pBridge = &m_bridges.AddBridge();
  m_pBridge->UseHostFolder(folder);
  const char* held = std::getenv("DOTLINK_SIMULATE_HELD");
  if (held != nullptr && std::string(held) == "1") {
    // The fault set is copied, changed and written back whole, so other faults it holds stay as
    // they are.
    BridgeFaults faults = m_pBridge->Faults();
    faults.claimedElsewhere = true;
    m_pBridge->SetFaults(faults);
  }
  m_bridges.UnpluggedWhile(0, (std::filesystem::path(folder) / kUnpluggedMarker).string());
  // The backend is installed last, once the bridge has its folder, faults and unplugged marker.
  SetHidBackend(&m_bridges);
  m_bInstalled = true;
  return true;
}

std::vector<std::string> CSimulator::LeftOut() const {
  return m_pBridge != nullptr ? m_pBridge->LeftOutHostPaths() : std::vector<std::string>{};
}

}  // namespace dotlink::sim
