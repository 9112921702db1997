// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts the byte stream the display hears into requests.
//
// It hunts for FF FF and a request code byte, starting over on anything
// else. A request that carries nothing is complete with its code. One that
// carries a path or content (pairs 4, 6, 8, 10, 12, 14) takes every
// following byte, whatever its value, until the line has been idle for
// kRequestIdle.
#pragma once

#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "link/protocol.h"

namespace dotlink::sim {

// How long the line stays quiet before the display takes a request that
// carries a path or content as complete.
constexpr TimeNs kRequestIdle = Ms(kRequestIdleGapMs);

struct DisplayRequest {
  int pair = -1;
  std::vector<std::uint8_t> bytes;  // the code and everything after it
};

// True for the pairs whose requests carry a path or content.
bool RequestCarriesPayload(int pair);

class CRequestFramer {
 public:
  // One byte, complete at time `t`. True with `*request` filled when it
  // completes a request.
  bool OnByte(std::uint8_t value, TimeNs t, DisplayRequest* request);
  // When a request being collected is complete if no byte comes first;
  // kNever when none is.
  TimeNs Deadline() const;
  // Completes the request being collected (call at its deadline).
  bool OnDeadline(DisplayRequest* request);
  // Drops whatever was heard so far and hunts afresh.
  void Reset();

 private:
  int m_nHeaderBytes = 0;  // FF bytes in a row while hunting, at most 2
  int m_nCollectingPair = -1;
  TimeNs m_lastByteAt = 0;
  std::vector<std::uint8_t> m_collected;
};

}  // namespace dotlink::sim
