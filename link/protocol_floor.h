// SPDX-License-Identifier: GPL-3.0-or-later
// The shortest time the display's protocol allows for an exchange, from its
// constants alone: the paced command code (2 x 50 ms), the 50 ms pause
// before every read, the 600 ms of silence that ends every reply, the line at
// 230400 baud 8N1 (23,040 bytes a second), the display's 20 ms idle gap that
// ends a request carrying a path or content, the bridge's 1 ms USB frames and
// its 480-byte send buffer. The benchmarks hold the program to it and the
// command line estimates the time a transfer has left with it.
#pragma once

#include <cstdint>

#include "base/clock.h"
#include "link/command_codes.h"
#include "link/protocol.h"

namespace dotlink {

// Time the line takes for `bytes` back to back.
TimeNs LineTime(std::int64_t bytes);

// One exchange: a request of `requestBytes` (code included) written with the
// code's pacing, the pause, then a reply of `replyBytes` read until the line
// stays silent.
TimeNs ExchangeFloor(std::int64_t requestBytes, std::int64_t replyBytes);

// Request, one ready poll, result: the chain every operation but open runs.
TimeNs ChainFloor(std::int64_t requestBytes, std::int64_t resultReplyBytes);

// Bytes on the wire of a request or reply: three code bytes first.
constexpr std::int64_t kCodeBytes = static_cast<std::int64_t>(kCodeLength);
// A list or read request for `pathBytes` of path.
constexpr std::int64_t PathRequestBytes(std::int64_t pathBytes) { return kCodeBytes + pathBytes; }
// A write request: code, one length byte, the path, then the content.
constexpr std::int64_t WriteRequestBytes(std::int64_t pathBytes, std::int64_t contentBytes) {
  return kCodeBytes + 1 + pathBytes + contentBytes;
}

}  // namespace dotlink
