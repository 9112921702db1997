// SPDX-License-Identifier: GPL-3.0-or-later
// The files the transfer benchmarks move, so that the floor, the real-time
// runs, the hold-ups and the window's copy time the same transfers: a copy
// of 1 MiB - 4 bytes (its reply, with the acknowledgement, is 1 MiB - 1
// bytes) and a paste of 512 KiB.
#pragma once

#include <cstddef>

#include "sim/emulated_bridge.h"
#include "sim/memory_storage.h"

namespace bench {

constexpr std::size_t kCopySize = 0x100000 - 4;
constexpr std::size_t kPasteSize = 512 * 1024;

// The copied file, as the window names it and on the wire.
constexpr char kCopyPath[] = "\\U Disk\\COPY.BIN";
constexpr char kCopyWirePath[] = "\\COPY.BIN";
// The local file pasted, and the folder it goes to.
constexpr char kPasteName[] = "PASTE.BIN";
constexpr char kPasteFolder[] = "\\U Disk\\";

// Both storages in memory: the U Disk holds the copied file (kCopySize bytes
// of 0x5A), the SD Card a file of one byte. Returns the U Disk, for more
// files.
dotlink::sim::CMemoryStorage& AddTransferFiles(dotlink::sim::CEmulatedBridge& display);

}  // namespace bench
