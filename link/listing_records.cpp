// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/listing_records.h"

#include <strings.h>

#include <cstring>

namespace dotlink {

// Summary 3 gives the U Disk row before the SD Card row, and the rows are shown in that order.
std::vector<ListingRow> StorageRows(int summary) {
  switch (summary) {
    case 1:
      return {{"directory", "SD Card"}};
    case 2:
      return {{"directory", "U Disk"}};
    case 3:
      return {{"directory", "U Disk"}, {"directory", "SD Card"}};
    default:
      return {};
  }
}

std::string FileNameFromRecord(std::string name) {
  // The last three characters are the extension. For example, "BOOK    TXT" (11 bytes) gets its
  // dot at 8, giving "BOOK    .TXT". The loop below then drops the space at size minus 5 until 'K'
  // sits there, leaving "BOOK.TXT". A name under three bytes gets the dot in front.
  const std::size_t dot = name.size() < 3 ? 0 : name.size() - 3;
  name.insert(dot, 1, '.');
  // Drop the base name's padding: the spaces just before the dot.
  while (name.size() >= 5 && name[name.size() - 5] == ' ') name.erase(name.size() - 5, 1);
  return name;
}

std::vector<ListingRow> DecodeListing(const std::uint8_t* reply, std::size_t length) {
  std::vector<ListingRow> rows;
  // Records start after the three acknowledgement bytes, so a reply of three bytes or fewer gives
  // no rows.
  std::size_t pos = 3;
  while (pos < length) {
    const std::uint8_t type = reply[pos];
    if (pos + 1 >= length) break;  // no length byte
    // The length byte is read as signed, so a byte of 0x80 or more stops the decoding and a name
    // is at most 127 bytes long.
    const auto nameLength = static_cast<std::int8_t>(reply[pos + 1]);
    if (nameLength < 0) break;
    const std::size_t nameStart = pos + 2;
    const std::size_t next = nameStart + static_cast<std::size_t>(nameLength);
    if (next > length) break;  // the record runs past the reply
    // A record of any other type gives no row but is still stepped over through `next`.
    if (type == kRecordDirectory || type == kRecordFile) {
      // A name ends at its first zero byte, if it has one.
      const void* zero = std::memchr(reply + nameStart, 0, static_cast<std::size_t>(nameLength));
      const std::size_t usable =
          zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) -
                                                     (reply + nameStart))
                          : static_cast<std::size_t>(nameLength);
      std::string name(reinterpret_cast<const char*>(reply + nameStart), usable);
      if (type == kRecordDirectory) {
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (strcasecmp(name.c_str(), ".") != 0) rows.push_back({"directory", std::move(name)});
      } else {
        rows.push_back({"file", FileNameFromRecord(std::move(name))});
      }
    }
    pos = next;
  }
  return rows;
}

}  // namespace dotlink
