// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulated_display.h"

#include <utility>

#include "link/command_codes.h"

namespace dotlink::sim {

// Keeps the faults for reply shaping and silence, and hands the two faults that change what gets
// answered to the responder.
void CEmulatedDisplay::SetFaults(const BridgeFaults& faults) {
  m_faults = faults;
  m_responder.SetNeverReady(faults.neverReady);
  m_responder.SetRefusesWrites(faults.refusesWrites);
}

void CEmulatedDisplay::OnByte(std::uint8_t value, bool understood, TimeNs t,
                              std::vector<ReplyPiece>* reply) {
  if (!understood) {
    // A byte sent with other settings is noise; whatever it was part of is
    // lost.
    ++m_counters.bytesGarbled;
    // Clearing the framer drops any half-heard header or payload. The next request must start with
    // a fresh FF FF.
    m_framer.Reset();
    return;
  }
  ++m_counters.bytesReceived;
  DisplayRequest request;
  // The framer reports a request here only when its code byte completes it. Requests with a
  // payload finish later, through OnDeadline.
  if (m_framer.OnByte(value, t, &request)) Handle(request, reply);
}

void CEmulatedDisplay::OnDeadline(std::vector<ReplyPiece>* reply) {
  DisplayRequest request;
  // A payload request ends once no byte has arrived for the framer's idle time, and is answered
  // from here.
  if (m_framer.OnDeadline(&request)) Handle(request, reply);
}

void CEmulatedDisplay::Restart() {
  m_framer.Reset();
  m_responder.Restart();
}

void CEmulatedDisplay::Handle(const DisplayRequest& request, std::vector<ReplyPiece>* reply) {
  // Counting happens before the silent fault is checked, so requests are counted even when nothing
  // is sent back.
  ++m_counters.requests[request.pair];
  m_counters.lastRequest = request.bytes;
  m_counters.lastRequestOfPair[request.pair] = request.bytes;
  if ((request.pair == CMD_LIST_UDISK || request.pair == CMD_LIST_SD) &&
      request.bytes.size() >= kCodeLength) {
    // A listing is recorded as the storage's label followed by the raw bytes after the three-byte
    // code.
    m_counters.listings.push_back(
        (request.pair == CMD_LIST_UDISK ? "U Disk" : "SD Card") +
        std::string(request.bytes.begin() + kCodeLength, request.bytes.end()));
  }
  std::vector<std::uint8_t> answer;
  // With the silent fault the responder is not consulted at all, and the answer stays empty.
  if (!m_faults.silent) answer = m_responder.Answer(request.pair, request.bytes);
  if (request.pair == CMD_READY) {
    // A ready poll counts as unanswered whenever no bytes remain, whether from silence or from the
    // responder itself.
    ++(answer.empty() ? m_counters.pollsUnanswered : m_counters.pollsAnswered);
  }
  if (answer.empty()) return;
  std::vector<ReplyPiece> pieces = ShapeReply(request.pair, std::move(answer), m_faults);
  // Pieces are appended, so the caller's vector keeps any pieces already in it.
  for (ReplyPiece& piece : pieces) reply->push_back(std::move(piece));
}

}  // namespace dotlink::sim
