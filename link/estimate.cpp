// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/estimate.h"

#include <cstdio>

#include "base/translation.h"
#include "link/device_path.h"
#include "link/paste_check.h"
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

TimeNs CopyFileFloor(std::string_view deviceFile) {
  std::string wire;
  return FileWirePath(deviceFile, &wire) != EStorage::None ? CopyFloor(wire.size()) : 0;
}

TimeNs PasteFileFloor(std::string_view name, std::string_view deviceDirectory,
                      std::uint64_t contentBytes) {
  std::string wire;
  if (!CheckPaste(deviceDirectory, name, &wire, contentBytes).CanGo()) return 0;
  return PasteFloor(wire.size(), contentBytes);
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

std::string SecondsText(TimeNs duration) {
  const long long seconds = static_cast<long long>(duration / Ms(1000));
  if (seconds >= 60) return DurationText(duration);
  // TRANSLATORS: whole seconds, "29 s".
  return Format(Tr("%lld s"), seconds);
}

std::string EstimateText(TimeNs time, bool exact) {
  return Format(exact ? Tr("about %s") : Tr("at least %s"), DurationText(time).c_str());
}

std::string WithTimeLeft(const std::string& progress, TimeNs left, bool exact) {
  const std::string time = SecondsText(left);
  // TRANSLATORS: the first %s is the progress row ("Copying...40%",
  // "Pasting 2 of 5: NOTES.TXT 40%"), the second the time left ("30 s").
  return Format(exact ? Tr("%s, about %s left") : Tr("%s, at least %s left"), progress.c_str(),
                time.c_str());
}

}  // namespace dotlink
