// SPDX-License-Identifier: GPL-3.0-or-later
// The result decoders (storage summary, listing and content lengths, write
// status) on any reply; the first input byte picks the pair.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/command_codes.h"
#include "link/result_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int pair = data[0] % kCommandPairs;
  // An exact-size copy, so reading past the reply is caught.
  const std::vector<std::uint8_t> reply(data + 1, data + size);
  std::int32_t value = -77;
  const bool ok =
      dotlink::DecodeResult(pair, reply.data(), static_cast<std::uint32_t>(reply.size()),
                            g_commandCodes[2 * pair + 1], value);
  if (!ok && value != -77 && pair != CMD_ROOT_RESULT) __builtin_trap();  // untouched on failure
  if (ok && pair == CMD_ROOT_RESULT && (value < 0 || value > 3)) __builtin_trap();
  return 0;
}
