// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/estimate.h"

#include <cstdio>

#include "base/translation.h"
#include "link/protocol_floor.h"

namespace dotlink {

TimeNs CopyFloor(std::size_t wirePathBytes) {
  // The result reply holds at least its three acknowledgement bytes.
  return ChainFloor(PathRequestBytes(static_cast<std::int64_t>(wirePathBytes)), kCodeBytes);
}

TimeNs PasteFloor(std::size_t wirePathBytes, std::uint64_t contentBytes) {
  // The write result: three acknowledgement bytes and the status byte.
  return ChainFloor(WriteRequestBytes(static_cast<std::int64_t>(wirePathBytes),
                                      static_cast<std::int64_t>(contentBytes)),
                    kCodeBytes + 1);
}

std::string DurationText(TimeNs duration) {
  char text[48];
  // Cut, not rounded: "at least" must never claim more than the floor.
  const TimeNs tenths = duration / Ms(100);
  if (tenths < 600) {
    // TRANSLATORS: seconds with one decimal, "2.5 s".
    std::snprintf(text, sizeof text, Tr("%lld.%lld s"), static_cast<long long>(tenths / 10),
                  static_cast<long long>(tenths % 10));
  } else {
    const long long seconds = static_cast<long long>(duration / Ms(1000));
    std::snprintf(text, sizeof text, Tr("%lld min %lld s"), seconds / 60, seconds % 60);
  }
  return text;
}

}  // namespace dotlink
