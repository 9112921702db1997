// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/reply_shaping.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "link/command_codes.h"

namespace dotlink::sim {

// Since 37 and 80 share no factor, 80 consecutive indices give all 80 values. For example, index 0
// gives 0x30+11 = 0x3B and index 1 gives 0x30+48 = 0x60.
std::uint8_t GarbageByte(std::size_t index) {
  // 0x30..0x7F: never FF, so never the start of a command code.
  return static_cast<std::uint8_t>(0x30 + (index * 37 + 11) % 0x50);
}

std::vector<ReplyPiece> ShapeReply(int pair, std::vector<std::uint8_t> reply,
                                   const BridgeFaults& faults) {
  // Faults apply only when this pair's bit is set; for example, pair 3 needs bit value 8.
  if ((faults.replyFaultPairs >> pair & 1U) != 0) {
    if (faults.wrongAcknowledgement && reply.size() >= kCodeLength) {
      // The first three bytes are replaced with the g_commandCodes entry at 2 × next + 1. Here
      // `next` is the following pair, wrapping after the last one.
      const std::uint8_t* other = g_commandCodes[2 * ((pair + 1) % kCommandPairs) + 1];
      std::copy(other, other + kCodeLength, reply.begin());
    }
    if (faults.garbage) {
      // Garbage is applied after the wrong acknowledgement and overwrites it along with everything
      // else.
      for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = GarbageByte(i);
    }
    // Cutting follows garbage. A cut at 0 leaves nothing, and the pause check then fails, so no
    // pieces come back.
    if (faults.cutReplyAfter >= 0 &&
        static_cast<std::uint64_t>(faults.cutReplyAfter) < reply.size()) {
      reply.resize(static_cast<std::size_t>(faults.cutReplyAfter));
    }
    if (faults.pauseAfterBytes >= 0 &&
        static_cast<std::uint64_t>(faults.pauseAfterBytes) < reply.size()) {
      const auto split = reply.begin() + faults.pauseAfterBytes;
      std::vector<ReplyPiece> pieces;
      // A pause at 0 gives a single delayed piece instead of an empty first piece.
      if (split != reply.begin()) {
        pieces.push_back({0, std::vector<std::uint8_t>(reply.begin(), split)});
      }
      pieces.push_back({faults.pauseLength, std::vector<std::uint8_t>(split, reply.end())});
      return pieces;
    }
  }
  std::vector<ReplyPiece> pieces;
  // An empty reply yields no pieces, so no zero-byte piece is ever sent.
  if (!reply.empty()) pieces.push_back({0, std::move(reply)});
  return pieces;
}

}  // namespace dotlink::sim
