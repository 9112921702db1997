// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/result_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/command_codes.h"

namespace {

constexpr std::int32_t kUntouched = 77;

TEST(ResultDecoder, DecodesEachResultReply) {
  struct Case {
    int pair;
    std::vector<std::uint8_t> reply;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      // Storage summaries.
      {CMD_ROOT_RESULT, {0xFF, 0xFF, 0xB8, 0x02}, true, 3},
      {CMD_ROOT_RESULT, {0xFF, 0xFF, 0xB8, 0x01, 0x75}, true, 2},
      {CMD_ROOT_RESULT, {0xFF, 0xFF, 0xB8, 0x01, 0x73}, true, 1},
      {CMD_ROOT_RESULT, {0xFF, 0xFF, 0xB8, 0x01, 0x78}, true, 0},
      {CMD_ROOT_RESULT, {0xFF, 0xFF, 0xB8, 0x01}, true, 0},  // count 1 without its letter
      {CMD_ROOT_RESULT, {0xFF, 0xFF, 0xB8, 0x00}, true, 0},
      {CMD_ROOT_RESULT, {0xFF, 0xFF, 0xB8, 0x05}, false, 0},
      {CMD_ROOT_RESULT, {0xFF, 0xFF, 0xB8}, false, 0},
      // Write statuses.
      {CMD_UDISK_WRITE_RESULT, {0xFF, 0xFF, 0xCE, 0x01}, true, 5},
      {CMD_UDISK_WRITE_RESULT, {0xFF, 0xFF, 0xCE, 0x00}, true, 6},
      {CMD_UDISK_WRITE_RESULT, {0xFF, 0xFF, 0xCE}, true, 6},
      {CMD_SD_WRITE_RESULT, {0xFF, 0xFF, 0xD4, 0x07}, true, 5},
      // Listings and contents count the acknowledgement.
      {CMD_UDISK_LIST_RESULT, {0xFF, 0xFF, 0xBC}, true, 3},
      {CMD_SD_READ_RESULT, {0xFF, 0xFF, 0xCA, 'h', 'i'}, true, 5},
      // Failures leave the value alone.
      {CMD_UDISK_LIST_RESULT, {0xFF, 0xFF, 0xC2}, false, kUntouched},  // another pair's ack
      {CMD_UDISK_READ_RESULT, {0xFF, 0xFF}, false, kUntouched},
      {CMD_UDISK_READ_RESULT, {}, false, kUntouched},
      {CMD_READY, {0xFF, 0xFF, 0xB4}, false, kUntouched},  // not a result pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pair " << c.pair << ", " << c.reply.size() << " bytes");
    // An exact-size copy, so reading past the reply is caught by ASan.
    std::vector<std::uint8_t> exact(c.reply);
    std::int32_t value = kUntouched;
    EXPECT_EQ(dotlink::DecodeResult(c.pair, exact.data(), static_cast<std::uint32_t>(exact.size()),
                                    g_commandCodes[2 * c.pair + 1], value),
              c.ok);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
