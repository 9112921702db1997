// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/protocol_floor.h"

#include <algorithm>

namespace dotlink {

namespace {

constexpr std::int64_t kTxFifo = static_cast<std::int64_t>(kBridgeFifoBytes);
constexpr TimeNs kRequestIdleGap = Ms(kRequestIdleGapMs);
constexpr TimeNs kCodePacing = 2 * Ms(kHeaderPauseMs);  // after each of the first two bytes
constexpr TimeNs kReadPause = Ms(kReplyPauseMs);
constexpr TimeNs kReplySilence = Ms(kPortTimeoutMs);

TimeNs UpToFrame(TimeNs t) { return (t + Ms(1) - 1) / Ms(1) * Ms(1); }

}  // namespace

TimeNs LineTime(std::int64_t bytes) { return bytes * kLineBitsPerByte * 1'000'000'000 / kLineBaud; }

TimeNs ExchangeFloor(std::int64_t requestBytes, std::int64_t replyBytes) {
  const std::int64_t afterPacing = requestBytes - 2;  // the third byte on, back to back
  // The last write returns once the bridge's send buffer can take the rest:
  // when all but 480 bytes have started on the line (byte j starts at
  // LineTime(j)).
  const TimeNs writeDone =
      kCodePacing + (afterPacing > kTxFifo ? LineTime(afterPacing - kTxFifo - 1) : 0);
  const TimeNs requestOnLine = kCodePacing + LineTime(afterPacing);
  const TimeNs replyStart =
      requestBytes > kCodeBytes ? requestOnLine + kRequestIdleGap : requestOnLine;
  const TimeNs replyIn = UpToFrame(replyStart + LineTime(replyBytes));
  return std::max(writeDone + kReadPause, replyIn) + kReplySilence;
}

TimeNs ChainFloor(std::int64_t requestBytes, std::int64_t resultReplyBytes) {
  return ExchangeFloor(requestBytes, kCodeBytes) + ExchangeFloor(kCodeBytes, kCodeBytes) +
         ExchangeFloor(kCodeBytes, resultReplyBytes);
}

}  // namespace dotlink
