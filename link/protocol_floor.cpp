// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/protocol_floor.h"

#include <algorithm>

#include "hiduart/hid_device.h"
#include "hiduart/hiduart.h"
#include "hiduart/usb_hid_device.h"

namespace dotlink {

namespace {

constexpr std::int64_t kTxFifo = static_cast<std::int64_t>(kBridgeFifoBytes);
constexpr TimeNs kRequestIdleGap = Ms(kRequestIdleGapMs);
constexpr TimeNs kCodePacing = 2 * Ms(kHeaderPauseMs);  // after each of the first two bytes
constexpr TimeNs kReadPause = Ms(kReplyPauseMs);
constexpr TimeNs kReplySilence = Ms(kPortTimeoutMs);
constexpr TimeNs kFrame = Ms(1);

TimeNs UpToFrame(TimeNs t) { return (t + kFrame - 1) / kFrame * kFrame; }
TimeNs UpTo(TimeNs t, TimeNs step) { return (t + step - 1) / step * step; }

// How long the read lets a streaming reply's reports gather, by what the
// transport keeps for the program.
TimeNs Gather(ETransport transport) {
  return Ms(
      HidUartGatherMs(transport == ETransport::Usb ? kUsbInTransfers : kSystemInputQueueReports));
}

// When the last write of a request returns.
TimeNs WriteDone(std::int64_t afterPacing, ETransport transport) {
  // Queued ahead of the line (over 2 s of it): the write's return never
  // decides when the pause ends, the line's end does.
  if (transport == ETransport::Usb) return kCodePacing;
  // Once the bridge's send buffer can take the rest: when all but 480 bytes
  // have started on the line (byte j starts at LineTime(j)).
  return kCodePacing + (afterPacing > kTxFifo ? LineTime(afterPacing - kTxFifo - 1) : 0);
}

}  // namespace

TimeNs LineTime(std::int64_t bytes) { return bytes * kLineBitsPerByte * 1'000'000'000 / kLineBaud; }

TimeNs ExchangeFloor(std::int64_t requestBytes, std::int64_t replyBytes, ETransport transport) {
  const std::int64_t afterPacing = requestBytes - 2;  // the third byte on, back to back
  // Over USB the chip takes one report a frame: the code's third byte goes
  // in a report of its own, and the rest follows on the next frame.
  const TimeNs requestOnLine = transport == ETransport::Usb && afterPacing > 1
                                   ? kCodePacing + kFrame + LineTime(afterPacing - 1)
                                   : kCodePacing + LineTime(afterPacing);
  // The display hears the request's end only once the line has sent it.
  const TimeNs pauseEnd = std::max(WriteDone(afterPacing, transport) + kReadPause, requestOnLine);
  const TimeNs replyStart =
      requestBytes > kCodeBytes ? requestOnLine + kRequestIdleGap : requestOnLine;
  // A report per frame from the one with the first byte to the one with the
  // last; the read is waiting when the first comes and from then on takes
  // a batch every gathering.
  const TimeNs firstIn = UpToFrame(replyStart + LineTime(1));
  const TimeNs lastIn = UpToFrame(replyStart + LineTime(replyBytes));
  const TimeNs lastTaken = firstIn + UpTo(lastIn - firstIn, Gather(transport));
  return std::max(UpToFrame(pauseEnd), lastTaken) + kReplySilence;
}

TimeNs ChainFloor(std::int64_t requestBytes, std::int64_t resultReplyBytes, ETransport transport) {
  return ExchangeFloor(requestBytes, kCodeBytes, transport) +
         ExchangeFloor(kCodeBytes, kCodeBytes, transport) +
         ExchangeFloor(kCodeBytes, resultReplyBytes, transport);
}

}  // namespace dotlink
