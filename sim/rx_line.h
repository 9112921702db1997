// SPDX-License-Identifier: GPL-3.0-or-later
// Display -> host: the display's bytes on the line, the chip's receive FIFO,
// and the input reports the chip hands to the host.
//
// A report becomes readable at the first USB frame boundary at or after
// its first byte arrived, and carries every byte that had arrived by that
// boundary, at most 63 (more reports at the same boundary when more
// arrived). Which bytes share a report depends only on when they arrived,
// never on when the host reads.
//
// The receive FIFO holds 480 bytes on the real chip; the host here always
// reads far faster than the 23 bytes per millisecond the line brings, so
// overflow is not modelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/clock.h"

namespace dotlink::sim {

class CRxLine {
 public:
  explicit CRxLine(std::uint32_t baud) : m_nBaud(baud) {}

  // Sends `bytes` back to back, starting at `notBefore` or when the line is
  // free. Returns the time its last byte arrives.
  TimeNs Send(std::vector<std::uint8_t> bytes, TimeNs notBefore);

  // Moves the next report readable at `now` into `data` (at most 63 bytes);
  // returns its byte count, 0 when none is readable.
  std::size_t TakeReport(TimeNs now, std::uint8_t* data);
  // When the next report becomes readable, kNever when no byte is coming.
  TimeNs NextReportAt() const;
  // Drops every byte that has arrived by `now` and not been read.
  void Purge(TimeNs now);
  // Drops everything (the chip lost power).
  void Clear();

  // Bytes arrived by `now` and not yet read.
  std::size_t Waiting(TimeNs now) const;
  // Bytes arrived by `t` since the line was created or cleared.
  std::uint64_t ArrivedTotal(TimeNs t) const;

 private:
  struct Burst {
    TimeNs start = 0;
    std::vector<std::uint8_t> bytes;
    std::size_t next = 0;  // first byte not yet read or purged
  };

  TimeNs Arrival(const Burst& burst, std::size_t index) const;
  std::size_t ArrivedIn(const Burst& burst, TimeNs t) const;
  void DropFinishedBursts();

  std::uint32_t m_nBaud;
  std::deque<Burst> m_bursts;
  std::uint64_t m_nFinishedBytes = 0;  // bytes of bursts already dropped
  TimeNs m_lineFreeAt = 0;
};

}  // namespace dotlink::sim
