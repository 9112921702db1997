// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/request_outcome.h"

#include "link/protocol.h"

namespace dotlink {

EOutcome ListingOutcome(std::int32_t value) {
  if (value == -1) return EOutcome::Lost;
  return value == 0 ? EOutcome::Failed : EOutcome::Done;
}

CopiedFile CopyOutcome(std::int32_t value, const std::uint8_t* reply) {
  CopiedFile file;
  if (value == -1) {
    file.kind = EOutcome::Lost;
  } else if (reply != nullptr && value >= static_cast<std::int32_t>(kReplyHeaderBytes)) {
    file.kind = EOutcome::Done;
    file.content = reply + kReplyHeaderBytes;
    file.size = static_cast<std::size_t>(value) - kReplyHeaderBytes;
  }
  return file;
}

EOutcome PasteOutcome(std::int32_t value) {
  if (value == -1) return EOutcome::Lost;
  return value == kWriteStored ? EOutcome::Done : EOutcome::Failed;
}

}  // namespace dotlink
