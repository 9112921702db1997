// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a local file can be pasted into a display directory, and where it
// goes when it can: the one rule the batch checks before any request, the
// worker checks again before it sends one, and the estimate times. It knows
// names and sizes only; whoever opens the file tells the size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/device_path.h"

namespace dotlink {

// Why a paste cannot go, checked in this order.
enum class EPasteRefusal {
  None,         // it can go
  NameNot83,    // empty, or stored cut under another name
  NoStorage,    // the top level, or a directory no storage holds
  PathTooLong,  // the request's length byte cannot count the path
  TooLarge,     // the content does not fit the request after the path
};

struct PasteCheck {
  EPasteRefusal refusal = EPasteRefusal::None;
  // Where the request goes; None whenever the paste is refused.
  EStorage storage = EStorage::None;

  bool CanGo() const { return refusal == EPasteRefusal::None; }
};

// Checks a paste of the local file called `localFileName` (no folder) into
// `deviceDirectory` (\U Disk\BOOKS\). `wire` receives the path the request
// carries (\BOOKS\NEW.TXT) as soon as the storage is known; it is cleared
// first, so a refused name leaves nothing of an earlier paste in it.
// Without `contentBytes` the content is not judged: a reader that finds
// more than the room must still refuse it then.
PasteCheck CheckPaste(std::string_view deviceDirectory, std::string_view localFileName,
                      std::string* wire, std::optional<std::uint64_t> contentBytes = std::nullopt);

}  // namespace dotlink
