// SPDX-License-Identifier: GPL-3.0-or-later
// Host -> display: the chip's transmit FIFO and the line behind it.
//
// Bytes go out back to back at the line rate, each starting when it is in
// the FIFO and the line is free. A byte stays in the FIFO until the line
// starts sending it, and reaches the display when its last bit is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "base/clock.h"

namespace dotlink::sim {

class CTxLine {
 public:
  struct Byte {
    std::uint8_t value = 0;
    bool understood = false;  // sent with the display's line settings
    TimeNs start = 0;
    TimeNs done = 0;
  };

  // Puts one byte into the FIFO at `now`; the caller made sure there is room.
  void Push(std::uint8_t value, bool understood, TimeNs now, std::uint32_t baud);
  // Bytes in the FIFO at `now` (not yet started).
  std::size_t Queued(TimeNs now) const;
  // The first time at or after `now` when `count` more bytes fit.
  TimeNs RoomAt(std::size_t count, TimeNs now) const;
  // Drops the bytes not yet on the line at `now`.
  void Purge(TimeNs now);
  // Drops everything (the chip lost power).
  void Clear();

  // The completion time of the next byte to reach the display, kNever when
  // none is under way.
  TimeNs NextDone() const;
  Byte Pop();

 private:
  // Bytes sent or waiting that have not reached the display, in order.
  std::deque<Byte> m_bytes;
  TimeNs m_burstStart = 0;
  std::uint64_t m_nBurstBytes = 0;
  std::uint32_t m_nBurstBaud = 0;
  TimeNs m_lineFreeAt = 0;
};

}  // namespace dotlink::sim
