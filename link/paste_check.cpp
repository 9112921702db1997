// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/paste_check.h"

#include "link/paste_limits.h"
#include "link/paste_rules.h"

namespace dotlink {

// The first failing check sets the refusal, and storage stays None; only a paste that passes every
// check gets its storage. A name refusal returns before `wire` is filled, while a path or size
// refusal leaves the wire path in it.
PasteCheck CheckPaste(std::string_view deviceDirectory, std::string_view localFileName,
                      std::string* wire, std::optional<std::uint64_t> contentBytes) {
  wire->clear();
  PasteCheck check;
  if (localFileName.empty() || !PasteNameFits(localFileName)) {
    check.refusal = EPasteRefusal::NameNot83;
    return check;
  }
  const EStorage storage = PasteWirePath(deviceDirectory, localFileName, wire);
  if (storage == EStorage::None)
    check.refusal = EPasteRefusal::NoStorage;
  else if (PastePathTooLong(wire->size()))
    check.refusal = EPasteRefusal::PathTooLong;
  else if (contentBytes.has_value() && PasteContentTooLarge(wire->size(), *contentBytes))
    check.refusal = EPasteRefusal::TooLarge;
  else
    check.storage = storage;
  return check;
}

}  // namespace dotlink
