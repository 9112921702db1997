// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/doctor_facts.h"

#include <pthread.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "cli/session.h"
#include "hiduart/device_list.h"
#include "hiduart/hiduart.h"
#include "hiduart/usb_interface.h"
#include "worker/stop_signal_block.h"

namespace dotlink {

namespace {

// What the desk tells of one bridge; `bridge.driver` is already set for an
// unlisted one (the backend knows why it left it out).
void LookAtDesk(IDeskFacts& desk, DoctorBridge& bridge) {
  bridge.nodes = desk.NodesOf(bridge.info.path);
  if (!bridge.driverKnown) bridge.driverKnown = desk.DriverOf(bridge.info, &bridge.driver);
  if (!bridge.nodes.hidraw.empty()) bridge.hidrawAccess = desk.AccessError(bridge.nodes.hidraw);
  if (!bridge.nodes.usbfs.empty()) {
    bridge.usbfsAccess = desk.AccessError(bridge.nodes.usbfs);
    if (bridge.driverKnown && bridge.driver == kUsbfsDriver)
      bridge.holders = desk.HoldersOf(bridge.nodes.usbfs, &bridge.everyoneSeen);
  }
}

// The bridges the HID backend lists and those it leaves out, with the
// desk's facts.
std::vector<DoctorBridge> FindBridges(IDeskFacts& desk) {
  std::vector<DoctorBridge> bridges;
  std::uint32_t count = 0;
  HidUart_GetNumDevices(&count, 0, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    DoctorBridge bridge;
    if (!ListedBridge(i, 0, 0, &bridge.info)) continue;
    bridge.listed = true;
    bridge.number = i;
    bridges.push_back(std::move(bridge));
  }
  for (UsbBridgeInfo& unlisted : UnlistedSupportedBridges(0, 0)) {
    DoctorBridge bridge;
    bridge.info = std::move(unlisted.hid);
    bridge.driverKnown = true;
    bridge.driver = std::move(unlisted.driver);
    bridges.push_back(std::move(bridge));
  }
  for (DoctorBridge& bridge : bridges) LookAtDesk(desk, bridge);
  return bridges;
}

// Opens each listed bridge for its chip's version and the transport it is
// reached through, and closes it.
void ReadChips(std::vector<DoctorBridge>& bridges) {
  for (DoctorBridge& bridge : bridges) {
    if (!bridge.listed) continue;
    HID_UART_DEVICE handle = nullptr;
    bridge.openStatus = HidUart_Open(&handle, bridge.number, 0, 0);
    if (bridge.openStatus != HID_UART_SUCCESS) continue;
    char transport[HID_UART_DEVICE_STRLEN] = {};
    if (HidUart_GetOpenedString(handle, transport, HID_UART_GET_TRANSPORT_STR) == HID_UART_SUCCESS)
      bridge.transport = transport;
    bridge.versionRead =
        HidUart_GetPartNumber(handle, &bridge.partNumber, &bridge.version) == HID_UART_SUCCESS;
    HidUart_Close(handle);
  }
}

// What BRLTTY holds, read without asking it for anything: the connection
// closes before anything is suspended.
BrlttyFacts AskBrltty(const std::vector<DoctorBridge>& bridges) {
  BrlttyFacts facts;
  const std::unique_ptr<IBrailleConnection> connection = BrailleServer().Connect(&facts.error);
  if (connection == nullptr) return facts;
  if (!connection->ReadDevice(&facts.device, &facts.error)) {
    if (facts.error.kind == EBrailleServerError::None)
      facts.error.kind = EBrailleServerError::Other;
    return facts;
  }
  for (const DoctorBridge& bridge : bridges) {
    if (BrailleDeviceIsBridge(facts.device.identifier, bridge.info.vendorId, bridge.info.productId,
                              bridge.info.serial)) {
      facts.heldBridge = bridge.info.path;
      break;
    }
  }
  return facts;
}

// Whether BRLTTY has its device open (after the probe gave it back).
bool BrlttyOnline() {
  BrailleServerError error;
  const std::unique_ptr<IBrailleConnection> connection = BrailleServer().Connect(&error);
  BrailleServerDevice device;
  return connection != nullptr && connection->ReadDevice(&device, &error) && device.online;
}

void* AskRealtimeKit(void* result) {
  *static_cast<RealtimeScheduling*>(result) = MakeCallingThreadRealtime(SystemBusAddress());
  return nullptr;
}

// RealtimeKit's answer to a thread of this program's own, for when no
// worker asked: the thread ends at once, and its priority with it.
RealtimeScheduling AskOnAThreadOfItsOwn() {
  RealtimeScheduling result;
  pthread_t thread;
  int started = 0;
  {
    // As for the worker: a Ctrl+C lands on the main thread, never cuts the
    // call short.
    const CStopSignalBlock blocked;
    started = pthread_create(&thread, nullptr, &AskRealtimeKit, &result);
  }
  if (started != 0) {
    result.state = ERealtime::NotAvailable;
    result.reason = "no thread to ask from";
    return result;
  }
  pthread_join(thread, nullptr);
  return result;
}

}  // namespace

DoctorFacts GatherDoctorFacts(bool mayBorrow, bool verbose) {
  DoctorFacts facts;
  facts.mayBorrow = mayBorrow;
  IDeskFacts& desk = DeskFacts();
  facts.bridges = FindBridges(desk);
  facts.udevRule = desk.InstalledUdevRule();
  facts.brltty = AskBrltty(facts.bridges);
  ReadChips(facts.bridges);
  {
    CSession session;
    facts.connected = session.Connect(mayBorrow);
    facts.realtime = session.Realtime();
    if (verbose && facts.realtime.state != ERealtime::NotAsked)
      std::fprintf(stderr, "dotlink-cli: %s\n", DescribeRealtime(facts.realtime).c_str());
    if (facts.connected) {
      facts.transport = session.Transport();
      if (verbose) std::fprintf(stderr, "dotlink-cli: transport: %s\n", facts.transport.c_str());
    } else {
      facts.failure = session.ConnectFailure();
    }
    facts.borrowed = session.Borrowed();
  }  // the display borrowed for the probe goes back here
  if (facts.borrowed) facts.givenBack = BrlttyOnline();
  // No worker asks where no bridge could be tried.
  if (facts.realtime.state == ERealtime::NotAsked) facts.realtime = AskOnAThreadOfItsOwn();
  return facts;
}

}  // namespace dotlink
