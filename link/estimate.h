// SPDX-License-Identifier: GPL-3.0-or-later
// How long a transfer takes at least, from the display's fixed pace alone
// (link/protocol_floor.h), and how that time reads. The command line and
// the window both tell the user with these.
//
// A paste's request carries the whole file, so its time is known before it
// starts. A copy's reply carries the file, whose size no listing gives, so
// only the fixed part is known: the time with an empty file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace dotlink {

// A copy whose request carries `wirePathBytes` of path, with an empty file.
TimeNs CopyFloor(std::size_t wirePathBytes);
// A paste of `contentBytes` stored under a path of `wirePathBytes`.
TimeNs PasteFloor(std::size_t wirePathBytes, std::uint64_t contentBytes);

// A copy of `deviceFile` (\U Disk\A.TXT); 0 for a path no storage holds.
TimeNs CopyFileFloor(std::string_view deviceFile);
// A paste of `contentBytes` from the local file called `name` into
// `deviceDirectory`; 0 when the paste would be refused before anything is
// sent (the name does not fit 8.3, no storage, the path or the content too
// long).
TimeNs PasteFileFloor(std::string_view name, std::string_view deviceDirectory,
                      std::uint64_t contentBytes);

// "2.4 s" below a minute, "3 min 5 s" from there on; cut to the tenth or
// the second shown.
std::string DurationText(TimeNs duration);
// "29 s", "3 min 5 s": whole seconds, cut, for a time that counts down.
std::string SecondsText(TimeNs duration);
// "about 2.5 s" for a known time, "at least 2.3 s" for a lower bound.
std::string EstimateText(TimeNs time, bool exact);
// A progress text followed by the time left, in whole seconds: "Pasting
// 2 of 5: NOTES.TXT 40%, about 30 s left", "... at least 12 s left".
std::string WithTimeLeft(const std::string& progress, TimeNs left, bool exact);

}  // namespace dotlink
