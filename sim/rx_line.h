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
// The system takes every report from the chip as it becomes readable and
// keeps it for the program in a queue of kSystemInputQueueReports reports
// (Linux's hidraw); a report that finds the queue full is dropped, its bytes
// lost. A program held up longer than the queue lasts loses bytes from the
// middle of a reply, as on a real machine. The chip's own 480-byte receive
// FIFO never overflows here: the system drains it every USB frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/clock.h"
#include "hiduart/hid_device.h"
#include "sim/chip_reports.h"

namespace dotlink::sim {

class CRxLine {
 public:
  explicit CRxLine(std::uint32_t baud, std::size_t queueReports = kSystemInputQueueReports)
      : m_nBaud(baud), m_nQueueReports(queueReports) {}

  // Sends `bytes` back to back, starting at `notBefore` or when the line is
  // free. Returns the time its last byte arrives.
  TimeNs Send(std::vector<std::uint8_t> bytes, TimeNs notBefore);

  // Hands the system every report that became readable by `now`; the ones
  // that find its queue full are dropped.
  void FormReports(TimeNs now);
  // Moves the oldest report the system holds at `now` into `data` (at most
  // 63 bytes); returns its byte count, 0 when none is waiting.
  std::size_t TakeReport(TimeNs now, std::uint8_t* data);
  // When the next report is (or becomes) readable, kNever when no byte is
  // coming.
  TimeNs NextReportAt() const;
  // The chip's receive purge at `now`: drops the bytes in its FIFO, those
  // that arrived and are not yet in a report. Reports the system already
  // holds stay queued (the host's flush reads them out).
  void Purge(TimeNs now);
  // Drops everything (the chip lost power).
  void Clear();
  // How many reports the system keeps for the program from now on (over
  // USB: the IN transfers queued, finished ones not yet reaped included).
  void SetQueueReports(std::size_t reports) { m_nQueueReports = reports; }

  // Bytes in the chip's receive FIFO at `now` (arrived, not yet reported).
  std::size_t Waiting(TimeNs now);
  // Bytes arrived by `t` since the line was created or cleared.
  std::uint64_t ArrivedTotal(TimeNs t) const;
  // Reports the system dropped because its queue was full, since created or
  // cleared.
  std::uint64_t DroppedReports() const { return m_nDroppedReports; }

 private:
  struct Burst {
    TimeNs start = 0;
    std::vector<std::uint8_t> bytes;
    std::size_t next = 0;  // first byte not yet in a report or purged
  };
  struct Report {
    TimeNs at = 0;  // the frame it became readable at
    std::size_t count = 0;
    std::array<std::uint8_t, kMaxReportData> bytes{};
  };

  TimeNs Arrival(const Burst& burst, std::size_t index) const;
  std::size_t ArrivedIn(const Burst& burst, TimeNs t) const;
  // The frame at which the next report forms, kNever when no byte is coming.
  TimeNs NextFormAt() const;
  void DropFinishedBursts();

  std::uint32_t m_nBaud;
  std::size_t m_nQueueReports;
  std::deque<Burst> m_bursts;
  std::deque<Report> m_queue;          // what the system holds for the program
  std::uint64_t m_nFinishedBytes = 0;  // bytes of bursts already dropped
  std::uint64_t m_nDroppedReports = 0;
  TimeNs m_lineFreeAt = 0;
};

}  // namespace dotlink::sim
