// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/rx_line.h"

#include <algorithm>
#include <utility>

#include "sim/chip_reports.h"
#include "sim/line_timing.h"

namespace dotlink::sim {

// The time byte `index` of a burst has fully arrived: the burst's start plus that byte's
// done-offset at this line's baud rate, the bytes running back to back from the start.
TimeNs CRxLine::Arrival(const Burst& burst, std::size_t index) const {
  return burst.start + ByteDoneOffset(index, m_nBaud);
}

// How many of the burst's bytes have fully arrived by `t`, measured from the burst's start, with
// the burst's size passed to BytesDoneAfter.
std::size_t CRxLine::ArrivedIn(const Burst& burst, TimeNs t) const {
  return static_cast<std::size_t>(BytesDoneAfter(t - burst.start, burst.bytes.size(), m_nBaud));
}

TimeNs CRxLine::Send(std::vector<std::uint8_t> bytes, TimeNs notBefore) {
  // An empty burst returns early, because the last index below would be size() - 1, which wraps
  // for an unsigned zero.
  if (bytes.empty()) return notBefore;
  Burst burst;
  // A burst never overlaps the one before it. It starts at `notBefore` or when the previous
  // burst's last byte arrives, whichever is later.
  burst.start = std::max(notBefore, m_lineFreeAt);
  burst.bytes = std::move(bytes);
  m_lineFreeAt = Arrival(burst, burst.bytes.size() - 1);
  m_bursts.push_back(std::move(burst));
  return m_lineFreeAt;
}

void CRxLine::DropFinishedBursts() {
  // Only leading bursts are dropped, once every byte is in a report or purged. Their sizes go into
  // m_nFinishedBytes so ArrivedTotal still counts them.
  while (!m_bursts.empty() && m_bursts.front().next == m_bursts.front().bytes.size()) {
    m_nFinishedBytes += m_bursts.front().bytes.size();
    m_bursts.pop_front();
  }
}

void CRxLine::FormReports(TimeNs now) {
  DropFinishedBursts();
  // Each pass forms one report. NextFormAt is asked again after the bytes are taken. When more
  // than kMaxReportData bytes arrived by a frame, the next unreported byte arrived by that same
  // frame, so the next pass forms another report at the same boundary.
  for (TimeNs frame = NextFormAt(); frame <= now; frame = NextFormAt()) {
    Report report;
    report.at = frame;
    for (Burst& burst : m_bursts) {
      while (report.count < kMaxReportData && burst.next < burst.bytes.size() &&
             Arrival(burst, burst.next) <= frame) {
        report.bytes[report.count++] = burst.bytes[burst.next++];
      }
      // A later burst's bytes never arrive before this one's.
      if (burst.next < burst.bytes.size()) break;
    }
    DropFinishedBursts();
    // A report that finds the queue full is only counted. Its bytes are already consumed through
    // burst.next, so they are lost.
    if (m_queue.size() >= m_nQueueReports) {
      ++m_nDroppedReports;
    } else {
      m_queue.push_back(report);
    }
  }
}

std::size_t CRxLine::TakeReport(TimeNs now, std::uint8_t* data) {
  // Reports are formed first so the queue holds every report readable by `now`.
  FormReports(now);
  if (m_queue.empty()) return 0;
  const Report& report = m_queue.front();
  std::copy(report.bytes.begin(), report.bytes.begin() + static_cast<std::ptrdiff_t>(report.count),
            data);
  const std::size_t count = report.count;
  m_queue.pop_front();
  return count;
}

TimeNs CRxLine::NextFormAt() const {
  for (const Burst& burst : m_bursts) {
    if (burst.next < burst.bytes.size()) return FrameAtOrAfter(Arrival(burst, burst.next));
  }
  return kNever;
}

// A queued report is already readable at its frame. With none queued, the answer is the frame the
// next report would form at.
TimeNs CRxLine::NextReportAt() const { return m_queue.empty() ? NextFormAt() : m_queue.front().at; }

void CRxLine::Purge(TimeNs now) {
  // Reports due by `now` are formed before the purge, so bytes whose frame has passed end up
  // queued rather than dropped.
  FormReports(now);
  // std::max keeps `next` from moving back past bytes already reported.
  for (Burst& burst : m_bursts) burst.next = std::max(burst.next, ArrivedIn(burst, now));
  DropFinishedBursts();
}

void CRxLine::Clear() {
  m_bursts.clear();
  m_queue.clear();
  m_nFinishedBytes = 0;
  m_nDroppedReports = 0;
  // The line counts as free from time zero again, so the next Send starts at its own `notBefore`.
  m_lineFreeAt = 0;
}

std::size_t CRxLine::Waiting(TimeNs now) {
  FormReports(now);
  std::size_t waiting = 0;
  for (const Burst& burst : m_bursts) {
    const std::size_t arrived = ArrivedIn(burst, now);
    // The check keeps the unsigned difference from wrapping if `next` is ahead of what had arrived
    // by `now`.
    if (arrived > burst.next) waiting += arrived - burst.next;
  }
  return waiting;
}

std::uint64_t CRxLine::ArrivedTotal(TimeNs t) const {
  // Bursts already dropped still count, through m_nFinishedBytes.
  std::uint64_t total = m_nFinishedBytes;
  for (const Burst& burst : m_bursts) total += ArrivedIn(burst, t);
  return total;
}

}  // namespace dotlink::sim
