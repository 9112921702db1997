// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/request_outcome.h"

#include "base/local_file.h"
#include "link/protocol.h"

namespace dotlink {

EOutcome ListingOutcome(std::int32_t value) {
  if (value == -1) return EOutcome::Lost;
  return value == 0 ? EOutcome::Failed : EOutcome::Done;
}

Listing ListingResult(const std::string& directory, std::int32_t value, const std::uint8_t* reply) {
  Listing listing;
  listing.kind = ListingOutcome(value);
  if (listing.kind != EOutcome::Done) return listing;
  if (directory == "\\") {
    listing.rows = StorageRows(value);
  } else if (reply != nullptr && value > 0) {
    listing.rows = DecodeListing(reply, static_cast<std::size_t>(value));
  }
  return listing;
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

std::string WithReason(const char* text, const std::string& reason) {
  // TRANSLATORS: a result and, in parentheses, why: "Paste file error!
  // (Permission denied)".
  return Format(Tr("%s (%s)"), Tr(text), reason.c_str());
}

std::string WithReason(const char* text, int error) { return WithReason(text, ErrorText(error)); }

EOutcome PasteOutcome(std::int32_t value) {
  if (value == -1) return EOutcome::Lost;
  return value == kWriteStored ? EOutcome::Done : EOutcome::Failed;
}

}  // namespace dotlink
