// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/paste_limits.h"

#include "link/command_codes.h"

namespace dotlink {

std::size_t PasteContentRoom(std::size_t wirePathBytes) {
  // The request's head is the code, its one length byte and the path; a head that fills the whole
  // buffer leaves no room at all.
  const std::size_t head = kCodeLength + 1 + wirePathBytes;
  if (head >= kTransferBufferSize) return 0;
  const std::size_t room = kTransferBufferSize - head;
  return room < kReplyMax ? room : kReplyMax;
}

bool PasteContentTooLarge(std::size_t wirePathBytes, std::uint64_t contentBytes) {
  return contentBytes > PasteContentRoom(wirePathBytes);
}

}  // namespace dotlink
