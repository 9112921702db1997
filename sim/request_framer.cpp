// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/request_framer.h"

#include <utility>

#include "link/command_codes.h"
#include "sim/line_timing.h"

namespace dotlink::sim {

// Only listing, reading and writing carry bytes after their code. Every other request is complete
// with its three-byte code.
bool RequestCarriesPayload(int pair) {
  return pair == CMD_LIST_UDISK || pair == CMD_LIST_SD || pair == CMD_READ_UDISK ||
         pair == CMD_READ_SD || pair == CMD_WRITE_UDISK || pair == CMD_WRITE_SD;
}

bool CRequestFramer::OnByte(std::uint8_t value, TimeNs t, DisplayRequest* request) {
  // While collecting, every byte is payload, FF included, so a code inside a payload starts
  // nothing. Only the idle deadline ends the request.
  if (m_nCollectingPair >= 0) {
    m_collected.push_back(value);
    m_lastByteAt = t;
    return false;
  }
  if (value == 0xFF) {
    // FF FF FF still ends in a possible start of a code.
    if (m_nHeaderBytes < 2) ++m_nHeaderBytes;
    return false;
  }
  const bool afterHeader = m_nHeaderBytes == 2;
  m_nHeaderBytes = 0;
  // Any other byte resets the header count, so a code byte counts only right after two FFs.
  if (!afterHeader) return false;
  const std::uint8_t code[kCodeLength] = {0xFF, 0xFF, value};
  const int pair = PairOfRequestCode(code);
  // Unknown codes are dropped, and the framer waits for a new header.
  if (pair < 0) return false;
  if (RequestCarriesPayload(pair)) {
    m_nCollectingPair = pair;
    m_collected.assign(code, code + kCodeLength);
    // Stamping the code byte's time starts the idle deadline even if no payload byte ever follows.
    m_lastByteAt = t;
    return false;
  }
  request->pair = pair;
  request->bytes.assign(code, code + kCodeLength);
  return true;
}

TimeNs CRequestFramer::Deadline() const {
  // Every payload byte moves the deadline: a byte completing at t sets it to t + kRequestIdle.
  return m_nCollectingPair >= 0 ? m_lastByteAt + kRequestIdle : kNever;
}

bool CRequestFramer::OnDeadline(DisplayRequest* request) {
  if (m_nCollectingPair < 0) return false;
  request->pair = m_nCollectingPair;
  request->bytes = std::move(m_collected);
  // Reset after the move leaves the framer waiting for a fresh FF FF header.
  Reset();
  return true;
}

void CRequestFramer::Reset() {
  m_nHeaderBytes = 0;
  m_nCollectingPair = -1;
  m_collected.clear();
}

}  // namespace dotlink::sim
