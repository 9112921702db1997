// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated braille display: hears bytes off the line, frames them into
// requests, answers each one as the protocol lays it out, and counts what
// it saw. It does not keep time itself: the bridge hands it every byte with
// the time it completed and calls it back at its deadline.
#pragma once

#include <memory>
#include <vector>

#include "sim/bridge_faults.h"
#include "sim/display_counters.h"
#include "sim/display_responder.h"
#include "sim/reply_shaping.h"
#include "sim/request_framer.h"

namespace dotlink::sim {

class CEmulatedDisplay {
 public:
  void SetFaults(const BridgeFaults& faults);
  void SetBusyPolls(int polls) { m_responder.SetBusyPolls(polls); }
  void SetStorage(StorageId id, std::unique_ptr<IStorage> storage) {
    m_responder.SetStorage(id, std::move(storage));
  }
  IStorage* Storage(StorageId id) const { return m_responder.Storage(id); }

  // One byte complete at `t`; `understood` is false when the line's settings
  // are not the display's. Appends the reply it starts, if any.
  void OnByte(std::uint8_t value, bool understood, TimeNs t, std::vector<ReplyPiece>* reply);
  // See CRequestFramer.
  TimeNs Deadline() const { return m_framer.Deadline(); }
  void OnDeadline(std::vector<ReplyPiece>* reply);

  // Power cycle: forgets the request in progress, the kept result and the
  // busy polls. Files and counters stay.
  void Restart();

  const DisplayCounters& Counters() const { return m_counters; }
  void ResetCounters() { m_counters = DisplayCounters(); }

 private:
  void Handle(const DisplayRequest& request, std::vector<ReplyPiece>* reply);

  CRequestFramer m_framer;
  CDisplayResponder m_responder;
  BridgeFaults m_faults;
  DisplayCounters m_counters;
};

}  // namespace dotlink::sim
