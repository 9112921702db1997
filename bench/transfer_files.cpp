// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/transfer_files.h"

#include <cstdint>
#include <vector>

namespace bench {

dotlink::sim::CMemoryStorage& AddTransferFiles(dotlink::sim::CEmulatedBridge& display) {
  // The U Disk's reference is kept for the return; the SD Card gets its one-byte file straight
  // from the call.
  dotlink::sim::CMemoryStorage& udisk = display.UseMemoryStorage(dotlink::sim::StorageId::UDisk);
  display.UseMemoryStorage(dotlink::sim::StorageId::SdCard).AddFile("\\A.TXT", "a");
  // The wire path lacks the "\U Disk" part that kCopyPath carries, since the file is added to the
  // U Disk's own storage.
  udisk.AddFile(kCopyWirePath, std::vector<std::uint8_t>(kCopySize, 0x5A));
  return udisk;
}

}  // namespace bench
