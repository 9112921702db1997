// SPDX-License-Identifier: GPL-3.0-or-later
// CHidUartPort: the program's only door to the bridge. Finds bridges, opens
// the first that takes the probe, and moves bytes with the pacing and the
// idle-time-out framing the display's protocol relies on.
//
// Used from the device worker thread only, except that the user-interface
// thread counts devices before the worker starts and closes the port when it
// disconnects. Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "hiduart/hiduart.h"
#include "link/probe_report.h"
#include "link/protocol.h"

class CHidUartPort {
 public:
  CHidUartPort() = default;
  ~CHidUartPort();
  CHidUartPort(const CHidUartPort&) = delete;
  CHidUartPort& operator=(const CHidUartPort&) = delete;

  // Rewinds the device cursor and counts the bridges. True when at least one
  // is attached.
  bool Enumerate();
  // Probes devices from the cursor on; leaves the first that takes `data`
  // open, stores the count written through `written` (may be null) and
  // advances the cursor past it. False when no device is left to try.
  bool OpenAndSend(const std::uint8_t* data, std::uint32_t length, std::uint32_t* written);
  // Flushes, then sends the first three bytes one at a time with 50 ms after
  // each of the first two, the rest in pieces of at most 4096 bytes. Returns
  // the bytes written; 0 when not open. Once the code is out, the rest must
  // follow without the line falling silent for the display's idle gap: when
  // the program was held up so long that it may have, nothing more is sent
  // and the request counts as cut (HeldUp).
  std::uint32_t Write(const std::uint8_t* data, std::uint32_t length);
  // Reads one byte per call until `maxLength` or a read time-out, then
  // flushes. Returns the bytes read; 0 when not open. A reply that may have
  // lost bytes on the way in because the program was held up counts as
  // incomplete (HeldUp).
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t maxLength);
  // Read, `pauseMs` after a request: the reply's silence is counted from the
  // end of the pause at the earliest, as when reading starts after it, but
  // what comes in meanwhile is taken at once, so it never waits in the
  // system's queue for the pause to end.
  std::uint32_t ReadReply(std::uint8_t* buffer, std::uint32_t maxLength, std::uint32_t pauseMs);

  // Requests cut and replies possibly incomplete because the program was
  // held up, since the last ResetHoldUps.
  std::uint32_t CutRequests() const { return m_nCutRequests; }
  std::uint32_t IncompleteReplies() const { return m_nIncompleteReplies; }
  bool HeldUp() const { return m_nCutRequests + m_nIncompleteReplies != 0; }
  void ResetHoldUps() { m_nCutRequests = m_nIncompleteReplies = 0; }
  bool IsOpen();
  bool Close();  // always true

  // What Enumerate and the OpenAndSend calls since met: read it when a
  // connect attempt failed to tell the user why.
  const dotlink::ProbeReport& Probe() const { return m_probe; }
  // The path of the bridge OpenAndSend left open (empty until one took the
  // probe, and after Close).
  const std::string& OpenPath() const { return m_strOpenPath; }
  // The transport that carries it, "hidraw" or "usb" (empty when closed).
  const std::string& Transport() const { return m_strTransport; }
  // The paths of the supported bridges attached now: nothing is opened and
  // no device number changes, so any thread may look, at any time.
  static std::vector<std::string> AttachedBridges();
  // `changed` (on another thread) whenever a bridge may have been plugged
  // in or pulled out; false when the system does not tell (then look now
  // and then). An empty function stops the calls.
  static bool WatchPlugs(std::function<void()> changed);

  // Lets pauses end early when the worker is asked to stop (null: never).
  void SetStopSignal(dotlink::CStopSignal* stop) { m_pStop = stop; }

  std::uint32_t m_nBaudRate = dotlink::kLineBaud;
  std::uint8_t m_nDataBits = HID_UART_EIGHT_DATA_BITS;
  std::uint8_t m_nParity = HID_UART_NO_PARITY;
  std::uint8_t m_nStopBits = HID_UART_SHORT_STOP_BIT;
  std::uint8_t m_nFlowControl = HID_UART_NO_FLOW_CONTROL;
  std::uint32_t m_nNumDevices = 0;
  std::uint32_t m_nDeviceIndex = 0;
  HID_UART_DEVICE m_hDevice = nullptr;

 private:
  // A raised stop ends Write and Read between two library calls.
  bool Stopping() const;
  void NoteOpenFailure(HID_UART_STATUS status);
  // Reads bytes into `buffer` from `i` on; `silenceFrom` as for ReadReply.
  std::uint32_t ReadFrom(std::uint8_t* buffer, std::uint32_t maxLength,
                         dotlink::TimeNs silenceFrom);
  dotlink::CStopSignal* m_pStop = nullptr;
  dotlink::ProbeReport m_probe;
  std::string m_strOpenPath;
  std::string m_strTransport;
  std::uint32_t m_nCutRequests = 0;
  std::uint32_t m_nIncompleteReplies = 0;
};

using dotlink::kHeaderPauseMs;
using dotlink::kPortTimeoutMs;
using dotlink::kWriteChunk;
constexpr std::uint32_t kDeviceStringSize = 270;
