// SPDX-License-Identifier: GPL-3.0-or-later
// --simulate DIR: one emulated bridge whose display keeps its storages in
// the host folders DIR/"U Disk" and DIR/"SD Card", installed in place of the
// real bridges for the life of this object. The bridge counts as unplugged
// while DIR holds a file called "unplugged", so a user or a test can plug
// the display in and pull it out from outside. Runs in real time, or in virtual
// time when DOTLINK_VIRTUAL_TIME=1 is set (the end-to-end tests do that, so a
// 200 KiB transfer does not take 20 seconds of waiting). With
// DOTLINK_SIMULATE_HELD=1 another program has claimed the bridge through
// usbfs from the start, as BRLTTY holds a display it shows the screen on.
#pragma once

#include <string>
#include <vector>

#include "base/clock.h"
#include "sim/emulated_bridges.h"

namespace dotlink::sim {

// The file whose presence in DIR pulls the simulated display out.
constexpr const char* kUnpluggedMarker = "unplugged";

class CSimulator {
 public:
  CSimulator() = default;
  ~CSimulator();
  CSimulator(const CSimulator&) = delete;
  CSimulator& operator=(const CSimulator&) = delete;

  // False when `folder` is not a folder.
  bool Install(const std::string& folder);
  // The simulated display's bridge (null before Install).
  CEmulatedBridge* Bridge() { return m_pBridge; }
  // Host files the display cannot show (their names do not fit 8.3).
  std::vector<std::string> LeftOut() const;

 private:
  CVirtualClock m_virtualClock;
  bool m_bVirtualTime = false;
  CEmulatedBridges m_bridges;
  CEmulatedBridge* m_pBridge = nullptr;
  bool m_bInstalled = false;
};

}  // namespace dotlink::sim
