// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/link/fake_hiduart.h"

// Each handle Open hands out points to one of these. number is the index into the script used by
// every later call on the handle, and open is what IsOpened reports.
struct HidUartDevice {
  std::uint32_t number = 0;
  bool open = true;
};

namespace fake {
namespace {

// State shared by every exported call. Reset sizes g_written and g_writeCalls to match g_devices,
// one slot per scripted device.
std::vector<Device> g_devices;
std::vector<Call> g_calls;
std::vector<std::vector<std::uint8_t>> g_written;
std::vector<int> g_writeCalls;
// Rises on each successful Open and falls on each Close, so a test can see handles left open.
int g_openHandles = 0;
// How many entries GetUnlistedDevices reports; Reset sets it back to zero.
std::uint32_t g_claimedElsewhere = 0;

// Each entry is stamped with the current clock's Now, so tests under a virtual clock can measure
// the time between calls. count carries whatever number the caller wants to check.
void Log(const char* name, std::uint32_t device, std::uint32_t count) {
  g_calls.push_back({name, device, count, dotlink::Clock().Now()});
}

}  // namespace

// Logs, per-device write buffers, write-call counters and the handle count all start over. Handles
// already open keep only their number, so they go on indexing the new script.
void Reset(std::vector<Device> devices) {
  g_devices = std::move(devices);
  g_calls.clear();
  g_written.assign(g_devices.size(), {});
  g_writeCalls.assign(g_devices.size(), 0);
  g_openHandles = 0;
  g_claimedElsewhere = 0;
}

// Holds until the next Reset.
void SetClaimedElsewhere(std::uint32_t count) { g_claimedElsewhere = count; }

// .at throws for a number outside the script, and tests use this to change a device's behaviour
// between calls.
Device& DeviceAt(std::uint32_t n) { return g_devices.at(n); }
const std::vector<Call>& Calls() { return g_calls; }
// Returns copies of the matching calls in log order.
std::vector<Call> CallsNamed(const std::string& name) {
  std::vector<Call> out;
  for (const Call& call : g_calls)
    if (call.name == name) out.push_back(call);
  return out;
}
const std::vector<std::uint8_t>& Written(std::uint32_t n) { return g_written.at(n); }
int OpenHandles() { return g_openHandles; }

}  // namespace fake

using fake::g_devices;

// Reports the script's length. The vendor and product ids are ignored, so every scripted device
// counts.
HID_UART_STATUS HidUart_GetNumDevices(std::uint32_t* numDevices, std::uint16_t, std::uint16_t) {
  fake::Log("GetNumDevices", 0, 0);
  *numDevices = static_cast<std::uint32_t>(g_devices.size());
  return HID_UART_SUCCESS;
}

// Not logged: the scripted call sequences are about the bridges listed.
HID_UART_STATUS HidUart_GetUnlistedDevices(std::vector<HID_UART_UNLISTED_DEVICE>* devices,
                                           std::uint16_t, std::uint16_t) {
  // Every entry carries the same ids and empty text; only the count set by SetClaimedElsewhere
  // varies.
  devices->assign(fake::g_claimedElsewhere, HID_UART_UNLISTED_DEVICE{0x10c4, 0xea80, "", true});
  return HID_UART_SUCCESS;
}

// options is logged as count, so a test can check which string was asked for.
HID_UART_STATUS HidUart_GetString(std::uint32_t deviceNum, std::uint16_t, std::uint16_t,
                                  char* deviceString, std::uint32_t options) {
  fake::Log("GetString", deviceNum, options);
  // A scripted failure reports DEVICE_NOT_FOUND; otherwise the string is the single letter "S".
  if (g_devices.at(deviceNum).stringFails) return HID_UART_DEVICE_NOT_FOUND;
  deviceString[0] = 'S';
  deviceString[1] = '\0';
  return HID_UART_SUCCESS;
}

// Not logged: the port asks them only for the window's look at its bridges.
HID_UART_STATUS HidUart_GetDevicePaths(std::vector<std::string>* paths, std::uint16_t,
                                       std::uint16_t) {
  // One path per scripted device, "fake:" plus its index, in script order.
  paths->clear();
  for (std::size_t i = 0; i < g_devices.size(); ++i) paths->push_back("fake:" + std::to_string(i));
  return HID_UART_SUCCESS;
}

// Always refuses, so callers must work without plug notifications.
HID_UART_STATUS HidUart_WatchPlugs(std::function<void()>) { return HID_UART_DEVICE_NOT_SUPPORTED; }

// An opened device's string is always empty.
HID_UART_STATUS HidUart_GetOpenedString(HID_UART_DEVICE, char* deviceString, std::uint32_t) {
  deviceString[0] = '\0';
  return HID_UART_SUCCESS;
}

// Open is logged before the script is checked, so failed attempts still appear in the log.
HID_UART_STATUS HidUart_Open(HID_UART_DEVICE* device, std::uint32_t deviceNum, std::uint16_t,
                             std::uint16_t) {
  fake::Log("Open", deviceNum, 0);
  // A scripted failure returns openStatus and a null handle, and the handle count does not change.
  // On success the allocation belongs to the caller until Close deletes it.
  if (g_devices.at(deviceNum).openFails) {
    *device = nullptr;
    return g_devices.at(deviceNum).openStatus;
  }
  *device = new HidUartDevice{deviceNum, true};
  ++fake::g_openHandles;
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_SetUartConfig(HID_UART_DEVICE device, std::uint32_t baudRate,
                                      std::uint8_t dataBits, std::uint8_t parity,
                                      std::uint8_t stopBits, std::uint8_t flowControl) {
  // Logged as one number so a test can check every setting at once.
  const bool is230400Eight_N_One =
      baudRate == 230400 && dataBits == HID_UART_EIGHT_DATA_BITS && parity == HID_UART_NO_PARITY &&
      stopBits == HID_UART_SHORT_STOP_BIT && flowControl == HID_UART_NO_FLOW_CONTROL;
  // The count is 1 only when all five settings match; any other value is logged as 0.
  fake::Log("SetUartConfig", device->number, is230400Eight_N_One ? 1 : 0);
  // configFails fails the call only after it is logged, so the attempt still shows.
  return g_devices.at(device->number).configFails ? HID_UART_INVALID_PARAMETER : HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_SetTimeouts(HID_UART_DEVICE device, std::uint32_t readTimeout,
                                    std::uint32_t writeTimeout) {
  // Both time-outs are packed as read*10000+write, so 600 and 600 log as 6000600. The values stay
  // separable only while the write time-out is under 10000.
  fake::Log("SetTimeouts", device->number, readTimeout * 10000 + writeTimeout);
  return g_devices.at(device->number).timeoutsFails ? HID_UART_INVALID_PARAMETER : HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_Write(HID_UART_DEVICE device, const std::uint8_t* buffer,
                              std::uint32_t numBytesToWrite, std::uint32_t* numBytesWritten) {
  const std::uint32_t n = device->number;
  fake::Log("Write", n, numBytesToWrite);
  fake::Device& script = g_devices.at(n);
  // The 0-based index of this write on this device, counted since Reset whatever the length.
  const int call = fake::g_writeCalls[n]++;
  std::uint32_t taken = numBytesToWrite;
  HID_UART_STATUS status = HID_UART_SUCCESS;
  // A failure wins over a gap. From failWritesFrom onward every write fails, while gapAtWrite hits
  // exactly one call.
  if (script.failWritesFrom >= 0 && call >= script.failWritesFrom) {
    // The call takes the smaller of failingWriteTakes and the request. For example, 100 scripted
    // on a 4096-byte request reports 100 written with WRITE_ERROR.
    taken = script.failingWriteTakes < numBytesToWrite ? script.failingWriteTakes : numBytesToWrite;
    status = HID_UART_WRITE_ERROR;
  } else if (call == script.gapAtWrite) {
    taken = script.gapTakes < numBytesToWrite ? script.gapTakes : numBytesToWrite;
    status = HID_UART_WRITE_GAP;
  }
  // Only the bytes reported as taken are recorded, so Written(n) matches what the caller was told.
  fake::g_written[n].insert(fake::g_written[n].end(), buffer, buffer + taken);
  *numBytesWritten = taken;
  return status;
}

// Queued bytes are handed out up to the requested count, in order, and removed from the script's
// queue.
HID_UART_STATUS HidUart_Read(HID_UART_DEVICE device, std::uint8_t* buffer,
                             std::uint32_t numBytesToRead, std::uint32_t* numBytesRead) {
  fake::Log("Read", device->number, numBytesToRead);
  std::deque<std::uint8_t>& incoming = g_devices.at(device->number).incoming;
  std::uint32_t n = 0;
  while (n < numBytesToRead && !incoming.empty()) {
    buffer[n++] = incoming.front();
    incoming.pop_front();
  }
  *numBytesRead = n;
  // A short read sleeps 600 ms on the current clock before reporting a time-out. Under a virtual
  // clock this advances time without real waiting.
  if (n < numBytesToRead) {
    dotlink::Clock().SleepFor(dotlink::Ms(600));
    return HID_UART_READ_TIMED_OUT;
  }
  return HID_UART_SUCCESS;
}

// The limit is only logged. Gap behaviour comes solely from gapAtWrite.
HID_UART_STATUS HidUart_SetWriteGapLimit(HID_UART_DEVICE device, std::uint32_t gapMs) {
  fake::Log("SetWriteGapLimit", device->number, gapMs);
  return HID_UART_SUCCESS;
}

// The fake's writes wait for nothing: its line is idle at once.
HID_UART_STATUS HidUart_GetLineIdleTime(HID_UART_DEVICE device, std::int64_t* idleAtNs) {
  // The line-idle query checks for a null handle; the fake's line always reads as idle from time
  // zero.
  if (device == nullptr) return HID_UART_INVALID_HANDLE;
  *idleAtNs = 0;
  return HID_UART_SUCCESS;
}

// FIFO sizes and line break read zero. errorStatus carries OVERRUN_ERROR when scripted, and each
// null out-pointer is skipped.
HID_UART_STATUS HidUart_GetUartStatus(HID_UART_DEVICE device, std::uint16_t* transmitFifoSize,
                                      std::uint16_t* receiveFifoSize, std::uint8_t* errorStatus,
                                      std::uint8_t* lineBreakStatus) {
  fake::Log("GetUartStatus", device->number, 0);
  if (transmitFifoSize != nullptr) *transmitFifoSize = 0;
  if (receiveFifoSize != nullptr) *receiveFifoSize = 0;
  if (errorStatus != nullptr) {
    *errorStatus = g_devices.at(device->number).overrun ? HID_UART_OVERRUN_ERROR : 0;
  }
  if (lineBreakStatus != nullptr) *lineBreakStatus = 0;
  return HID_UART_SUCCESS;
}

HID_UART_STATUS HidUart_FlushBuffers(HID_UART_DEVICE device, bool flushTransmit,
                                     bool flushReceive) {
  // Bit 0 is transmit and bit 1 is receive, so flushing both directions logs 3.
  fake::Log("FlushBuffers", device->number, (flushTransmit ? 1u : 0u) | (flushReceive ? 2u : 0u));
  return HID_UART_SUCCESS;
}

// Open creates handles with open true, so a live handle reports opened.
HID_UART_STATUS HidUart_IsOpened(HID_UART_DEVICE device, bool* opened) {
  fake::Log("IsOpened", device->number, 0);
  *opened = device->open;
  return HID_UART_SUCCESS;
}

// The handle is freed here and must not be used afterwards. The handle count drops by one
// regardless of earlier Resets.
HID_UART_STATUS HidUart_Close(HID_UART_DEVICE device) {
  fake::Log("Close", device->number, 0);
  --fake::g_openHandles;
  delete device;
  return HID_UART_SUCCESS;
}
