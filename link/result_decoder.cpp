// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/result_decoder.h"

#include <cstring>

#include "link/command_codes.h"

namespace dotlink {

namespace {

// The count byte sits after the three-byte acknowledgement at reply[3]. value is reset first, so a
// reply too short for that byte returns false with kSummaryNone, and so does an unknown count.
bool DecodeSummary(const std::uint8_t* reply, std::uint32_t length, std::int32_t& value) {
  value = kSummaryNone;
  if (length < 4) return false;
  switch (reply[3]) {
    case 0:
      return true;
    case 1:
      // One storage, named by its letter. A reply without the letter names
      // none we know, like an unknown letter.
      if (length >= 5) {
        if (reply[4] == kSummaryLetterSdCard) value = kSummarySdCard;
        if (reply[4] == kSummaryLetterUDisk) value = kSummaryUDisk;
      }
      return true;
    case 2:
      value = kSummaryBoth;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DecodeResult(int pair, const std::uint8_t* reply, std::uint32_t length,
                  const std::uint8_t* ack, std::int32_t& value) {
  // At least the three acknowledgement bytes are needed. A short reply, or one whose code differs
  // from ack, returns false before value is touched.
  if (length <= 2 || std::memcmp(reply, ack, kCodeLength) != 0) return false;
  switch (pair) {
    case CMD_ROOT_RESULT:
      return DecodeSummary(reply, length, value);
    case CMD_UDISK_LIST_RESULT:
    case CMD_SD_LIST_RESULT:
    case CMD_UDISK_READ_RESULT:
    case CMD_SD_READ_RESULT:
      value = static_cast<std::int32_t>(length);
      return true;
    case CMD_UDISK_WRITE_RESULT:
    case CMD_SD_WRITE_RESULT:
      // A nonzero status byte after the acknowledgement counts as stored. A reply that is only the
      // acknowledgement counts as not stored.
      value = length > 3 && reply[3] != 0 ? kWriteStored : kWriteNotStored;
      return true;
    default:
      return false;
  }
}

}  // namespace dotlink
