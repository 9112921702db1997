// SPDX-License-Identifier: GPL-3.0-or-later
// The window on its simulated display while BRLTTY shows the screen on it,
// for the screen reader's session: started with DOTLINK_SIMULATE_HELD=1 (the
// bridge held from the start) and DOTLINK_TRANSPORT=usb, it asks the
// stand-in BRLTTY below, which holds that bridge, for the display.
#include <memory>
#include <vector>

#include "hiduart/hid_device.h"
#include "sim/emulated_bridges.h"
#include "tests/worker/fake_brltty.h"
#include "ui/automation/dotlink_app.h"
#include "worker/braille_server.h"

namespace {

// The stand-in BRLTTY takes over the simulated bridge, which the simulator
// made held, when the window first asks: the simulator comes after main.
class CBrlttyOnTheSimulatedDisplay final : public dotlink::IBrailleServer {
 public:
  std::unique_ptr<dotlink::IBrailleConnection> Connect(
      dotlink::BrailleServerError* error) override {
    if (m_brltty == nullptr) {
      auto* bridges = dynamic_cast<dotlink::sim::CEmulatedBridges*>(&dotlink::HidBackend());
      if (bridges == nullptr || bridges->Count() == 0) {
        *error = {dotlink::EBrailleServerError::NotRunning, "no simulated display"};
        return nullptr;
      }
      dotlink::sim::CEmulatedBridge& bridge = bridges->Bridge(0);
      dotlink::sim::BridgeFaults faults = bridge.Faults();
      faults.claimedElsewhere = false;  // BRLTTY's own claim, from here on
      bridge.SetFaults(faults);
      m_brltty = std::make_unique<fake_brltty::CFakeBrltty>(&bridge, fake_brltty::Options());
    }
    return m_brltty->Connect(error);
  }

 private:
  std::unique_ptr<fake_brltty::CFakeBrltty> m_brltty;
};

}  // namespace

int main(int argc, char** argv) {
  CBrlttyOnTheSimulatedDisplay brltty;
  dotlink::SetBrailleServer(&brltty);
  // Named as the window program, which the screen reader names the
  // application after.
  std::vector<char*> args(argv, argv + argc);
  static char name[] = "dotlink";
  args[0] = name;
  int status = 0;
  {
    CDotlinkApp theApp;
    status = theApp.Run(argc, args.data());
  }
  dotlink::SetBrailleServer(nullptr);
  return status;
}
