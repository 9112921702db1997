// SPDX-License-Identifier: GPL-3.0-or-later
// The shortest time an exchange takes: what the display's protocol allows
// from its constants, the paced command code (2 x 50 ms), the 50 ms pause
// before every read, the 600 ms of silence that ends every reply, the line at
// 230400 baud 8N1 (23,040 bytes a second), the display's 20 ms idle gap that
// ends a request carrying a path or content, the bridge's 1 ms USB frames and
// its 480-byte send buffer; and what reading through the bridge operations
// adds to it:
// - their time-outs are whole milliseconds, counted from the read that took
//   the reply's last report, on a USB frame: a reply that ends inside the
//   pause has its silence counted from the first frame at or after the
//   pause's end (at most 1 ms later);
// - a reply that streams over several frames is taken in batches, one every
//   HidUartGatherMs from its first report (4 ms through hidraw, 16 ms over
//   USB), so its silence counts from the batch that takes its last report:
//   0 to 3 (15) frames after the reply's end, as the number of frames it
//   spans falls.
// The transport decides when a request has left: through hidraw a write
// returns once the bridge's buffer can take the rest; the USB transport
// queues it ahead of the line, so the pause ends no earlier than the line has
// sent it all (ETransport::Default is taken as hidraw).
// The benchmarks hold the program to it and the command line estimates the
// time a transfer has left with it.
#pragma once

#include <cstdint>

#include "base/clock.h"
#include "hiduart/transport_choice.h"
#include "link/command_codes.h"
#include "link/protocol.h"

namespace dotlink {

// Time the line takes for `bytes` back to back.
TimeNs LineTime(std::int64_t bytes);

// One exchange: a request of `requestBytes` (code included) written with the
// code's pacing, the pause, then a reply of `replyBytes` read until the line
// stays silent. Each begins on a USB frame and lasts whole frames.
TimeNs ExchangeFloor(std::int64_t requestBytes, std::int64_t replyBytes,
                     ETransport transport = ETransport::Default);

// Request, one ready poll, result: the chain every operation but open runs.
TimeNs ChainFloor(std::int64_t requestBytes, std::int64_t resultReplyBytes,
                  ETransport transport = ETransport::Default);

// Bytes on the wire of a request or reply: three code bytes first.
constexpr std::int64_t kCodeBytes = static_cast<std::int64_t>(kCodeLength);
// A list or read request for `pathBytes` of path.
constexpr std::int64_t PathRequestBytes(std::int64_t pathBytes) { return kCodeBytes + pathBytes; }
// A write request: code, one length byte, the path, then the content.
constexpr std::int64_t WriteRequestBytes(std::int64_t pathBytes, std::int64_t contentBytes) {
  return kCodeBytes + 1 + pathBytes + contentBytes;
}

}  // namespace dotlink
