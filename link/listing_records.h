// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the display's replies into the rows the user sees: the storages at
// the top level, and the directory and file records of a listing. Shared by
// the window and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace dotlink {

struct ListingRow {
  std::string kind;  // "directory" or "file"
  std::string name;
  bool operator==(const ListingRow&) const = default;
};

// Rows for a top-level storage summary: 1 memory card, 2 flash drive,
// 3 both (flash drive first). Any other value gives no rows.
std::vector<ListingRow> StorageRows(int summary);

// Decodes the records of a listing reply of `length` bytes (three
// acknowledgement bytes first). A malformed record - a negative length byte,
// or one that runs past the end of the reply - ends the decoding; the rows
// decoded before it stand. "." is never listed.
std::vector<ListingRow> DecodeListing(const std::uint8_t* reply, std::size_t length);

// A file name in the display's 8.3 directory form ("BOOK    TXT") as the user
// reads it ("BOOK.TXT").
std::string FileNameFromRecord(std::string name);

}  // namespace dotlink
