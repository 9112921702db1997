// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/tx_line.h"

#include <algorithm>

#include "sim/chip_reports.h"
#include "sim/line_timing.h"

namespace dotlink::sim {

void CTxLine::Push(std::uint8_t value, bool understood, TimeNs now, std::uint32_t baud) {
  // A burst restarts when the line has gone idle or the speed changes. It starts at max(now,
  // m_lineFreeAt), so a speed change still waits for the byte on the line to finish.
  if (now >= m_lineFreeAt || baud != m_nBurstBaud) {
    // The line was idle (or changes speed): a new burst begins.
    m_burstStart = std::max(now, m_lineFreeAt);
    m_nBurstBytes = 0;
    m_nBurstBaud = baud;
  }
  Byte byte;
  byte.value = value;
  byte.understood = understood;
  // Each byte starts when the burst's previous byte is done. The first byte of a burst starts at
  // the burst start.
  byte.start =
      m_nBurstBytes == 0 ? m_burstStart : m_burstStart + ByteDoneOffset(m_nBurstBytes - 1, baud);
  byte.done = m_burstStart + ByteDoneOffset(m_nBurstBytes, baud);
  ++m_nBurstBytes;
  m_lineFreeAt = byte.done;
  m_bytes.push_back(byte);
}

std::size_t CTxLine::Queued(TimeNs now) const {
  std::size_t queued = 0;
  // Starts rise from front to back, so counting from the newest stops at the first byte already
  // started.
  for (auto it = m_bytes.rbegin(); it != m_bytes.rend() && it->start > now; ++it) ++queued;
  return queued;
}

TimeNs CTxLine::RoomAt(std::size_t count, TimeNs now) const {
  const std::size_t queued = Queued(now);
  if (queued + count <= kFifoSize) return now;
  // Room comes when enough of the queued bytes have started.
  const std::size_t mustStart = queued + count - kFifoSize;
  // A count larger than the whole FIFO never fits.
  if (mustStart > queued) return kNever;
  // The queued bytes are the last `queued` entries, so m_bytes.size() - queued is the first of
  // them.
  return m_bytes[m_bytes.size() - queued + mustStart - 1].start;
}

void CTxLine::Purge(TimeNs now) {
  // Only the newest burst has bytes not yet started.
  while (!m_bytes.empty() && m_bytes.back().start > now) {
    m_bytes.pop_back();
    // The burst count shrinks with the dropped bytes, so a later Push in the same burst follows on
    // from the last kept byte.
    --m_nBurstBytes;
  }
  // With nothing left, the line is free by `now` at the latest.
  m_lineFreeAt = m_bytes.empty() ? std::min(m_lineFreeAt, now) : m_bytes.back().done;
}

void CTxLine::Clear() {
  m_bytes.clear();
  m_nBurstBytes = 0;
  m_lineFreeAt = 0;
}

TimeNs CTxLine::NextDone() const { return m_bytes.empty() ? kNever : m_bytes.front().done; }

CTxLine::Byte CTxLine::Pop() {
  const Byte byte = m_bytes.front();
  m_bytes.pop_front();
  return byte;
}

}  // namespace dotlink::sim
