// SPDX-License-Identifier: GPL-3.0-or-later
// What a paste request can carry: the limits of the transfer buffer and of
// the request's length byte, and the refusals that follow from them. The
// worker refuses such a paste without a byte to the display, and the command
// line tells the user before asking it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/protocol.h"

namespace dotlink {

// The display would store the file under a cut name: the length byte cannot
// count a longer path.
constexpr bool PastePathTooLong(std::size_t wirePathBytes) { return wirePathBytes > kMaxWritePath; }

// How many content bytes a write request with `wirePathBytes` of path has
// room for: what the buffer holds after the code, the length byte and the
// path, and never more than the longest reply.
std::size_t PasteContentRoom(std::size_t wirePathBytes);

// A file longer than the room would be cut, and a cut file the display
// reports as stored is a loss reported as success.
bool PasteContentTooLarge(std::size_t wirePathBytes, std::uint64_t contentBytes);

}  // namespace dotlink
