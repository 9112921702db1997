// SPDX-License-Identifier: GPL-3.0-or-later
// How long a transfer takes at least, from the display's fixed pace alone
// (link/protocol_floor.h), and how that time reads on a terminal.
//
// A paste's request carries the whole file, so its time is known before it
// starts. A copy's reply carries the file, whose size no listing gives, so
// only the fixed part is known: the time with an empty file.
#pragma once

#include <cstdint>
#include <string>

#include "base/clock.h"

namespace dotlink {

// A copy whose request carries `wirePathBytes` of path, with an empty file.
TimeNs CopyFloor(std::size_t wirePathBytes);
// A paste of `contentBytes` stored under a path of `wirePathBytes`.
TimeNs PasteFloor(std::size_t wirePathBytes, std::uint64_t contentBytes);

// "2.4 s" below a minute, "3 min 5 s" from there on; cut to the tenth or
// the second shown.
std::string DurationText(TimeNs duration);

}  // namespace dotlink
