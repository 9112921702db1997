// SPDX-License-Identifier: GPL-3.0-or-later
// The display's command codes: 16 pairs of three-byte codes. Code 2k is the
// request of pair k, code 2k+1 the acknowledgement that begins the display's
// reply to it. Shared by the device worker and the emulated display.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
  CMD_CONNECT = 0,
  CMD_READY = 1,
  CMD_LIST_ROOT = 2,
  CMD_ROOT_RESULT = 3,
  CMD_LIST_UDISK = 4,
  CMD_UDISK_LIST_RESULT = 5,
  CMD_LIST_SD = 6,
  CMD_SD_LIST_RESULT = 7,
  CMD_READ_UDISK = 8,
  CMD_UDISK_READ_RESULT = 9,
  CMD_READ_SD = 10,
  CMD_SD_READ_RESULT = 11,
  CMD_WRITE_UDISK = 12,
  CMD_UDISK_WRITE_RESULT = 13,
  CMD_WRITE_SD = 14,
  CMD_SD_WRITE_RESULT = 15,
};

constexpr int kCommandPairs = 16;
constexpr int kCommandCodes = 2 * kCommandPairs;
constexpr std::size_t kCodeLength = 3;

// The 32 codes in order: FF FF then B1..BE, C1..CE, D1..D4 (BF, C0, CF and
// D0 are never used).
extern const std::uint8_t g_commandCodes[kCommandCodes][kCodeLength];

// Pair whose request code is `code` (three bytes), or -1.
int PairOfRequestCode(const std::uint8_t* code);
