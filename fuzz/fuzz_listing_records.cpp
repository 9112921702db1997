// SPDX-License-Identifier: GPL-3.0-or-later
// The listing-record decoder on any reply the display could send.
#include <cstddef>
#include <cstdint>

#include "link/listing_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto rows = dotlink::DecodeListing(data, size);
  for (const dotlink::ListingRow& row : rows) {
    // A name is at most 127 bytes, 128 with the dot of a file name.
    if (row.name.size() > 128) __builtin_trap();
  }
  return 0;
}
