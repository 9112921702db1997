// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated display's request framing and answers on any byte stream:
// each input byte pair is a gap (in milliseconds) and a byte on the line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/emulated_display.h"
#include "sim/memory_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dotlink::sim;
  CEmulatedDisplay display;
  auto udisk = std::make_unique<CMemoryStorage>();
  udisk->AddDirectory("\\BOOKS");
  udisk->AddFile("\\BOOKS\\A.TXT", "hello");
  udisk->AddFile("\\README.TXT", "read me");
  display.SetStorage(StorageId::UDisk, std::move(udisk));
  display.SetStorage(StorageId::SdCard, std::make_unique<CMemoryStorage>());
  std::vector<ReplyPiece> reply;
  dotlink::TimeNs t = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    t += dotlink::Ms(data[i] % 64);
    if (display.Deadline() <= t) display.OnDeadline(&reply);
    display.OnByte(data[i + 1], true, t, &reply);
  }
  display.OnDeadline(&reply);
  return 0;
}
