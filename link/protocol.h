// SPDX-License-Identifier: GPL-3.0-or-later
// The display protocol's numbers, each named once. The device worker, the
// port, the emulated display, the time-floor model, the window and the
// command line all take them from here; the command codes themselves are in
// link/command_codes.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dotlink {

// The serial line between the bridge and the display: 230400 baud, 8N1.
constexpr std::uint32_t kLineBaud = 230400;
constexpr std::uint32_t kLineBitsPerByte = 10;                               // start, 8 data, stop
constexpr std::uint32_t kLineBytesPerSecond = kLineBaud / kLineBitsPerByte;  // 23,040

// The bridge chip buffers this many bytes in each direction.
constexpr std::size_t kBridgeFifoBytes = 480;

// The PC's side of an exchange.
constexpr std::uint32_t kPortTimeoutMs = 600;   // read and write time-outs: a reply ends in silence
constexpr std::uint32_t kHeaderPauseMs = 50;    // after each of the code's first two bytes
constexpr std::uint32_t kReplyPauseMs = 50;     // after every write, before reading
constexpr std::uint32_t kPollPauseMs = 100;     // after an unanswered ready poll
constexpr std::uint32_t kListReadyTries = 600;  // ready polls for a listing
constexpr std::uint32_t kTransferReadyTries = 1200;  // ready polls for a copy or a paste
constexpr std::uint32_t kWriteChunk = 4096;          // bytes a write hands the bridge at once

// The display ends a request that carries a path or content when the line
// has been idle this long.
constexpr std::uint32_t kRequestIdleGapMs = 20;
// The longest silence the port lets the line have inside such a request
// before it takes the request as cut: the display's gap with a margin for
// its own timer and ours.
constexpr std::uint32_t kRequestGapLimitMs = 12;

// Sizes. The longest reply the PC reads; the transfer buffer holds it and
// one byte more, so a reply that fills the read can be told apart.
constexpr std::uint32_t kReplyMax = 0x100000;
constexpr std::uint32_t kTransferBufferSize = kReplyMax + 1;
// The length byte of a write request limits the path on the wire.
constexpr std::size_t kMaxWritePath = 255;
// Every reply starts with the three bytes of its pair's acknowledgement code.
constexpr std::size_t kReplyHeaderBytes = 3;

// Listing record types.
constexpr std::uint8_t kRecordDirectory = 0x10;
constexpr std::uint8_t kRecordFile = 0x20;

// The storage summary as the worker reports it...
constexpr std::int32_t kSummaryNone = 0;
constexpr std::int32_t kSummarySdCard = 1;
constexpr std::int32_t kSummaryUDisk = 2;
constexpr std::int32_t kSummaryBoth = 3;
// ...and the letter a one-storage summary reply carries after its count.
constexpr std::uint8_t kSummaryLetterUDisk = 'u';
constexpr std::uint8_t kSummaryLetterSdCard = 's';

// The write status a paste's result reply carries.
constexpr std::int32_t kWriteStored = 5;
constexpr std::int32_t kWriteNotStored = 6;

// The display's file names are 8.3: a base of at most 8 characters and an
// extension of at most 3.
constexpr std::size_t kShortNameBase = 8;
constexpr std::size_t kShortNameExtension = 3;

}  // namespace dotlink
