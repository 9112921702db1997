// SPDX-License-Identifier: GPL-3.0-or-later
// The device-path handling: the storage prefix rule, stripping, upper-casing
// and the paste path a local file name and a directory make.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/device_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The input splits at its first NUL: the directory before it, the local file after it; without a
  // NUL the local file is empty.
  const std::size_t split = input.find('\0');
  const std::string_view directory = input.substr(0, split);
  const std::string_view local =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  std::string path(directory);
  // The first byte is dropped, so a one-byte or empty directory is skipped.
  if (path.size() > 1) {
    path.erase(0, 1);
    const dotlink::EStorage storage = dotlink::StorageOf(path);
    dotlink::StripStorageName(path);
    if (!path.empty() && path.front() != '\\') __builtin_trap();
    // With no storage recognised, stripping must not make the path longer.
    if (storage == dotlink::EStorage::None && path.size() > directory.size()) __builtin_trap();
    const std::string_view name = dotlink::LocalFileName(local);
    if (name.find('/') != std::string_view::npos) __builtin_trap();
    path += name;
    const std::string before = path;
    dotlink::UpperCaseAscii(path);
    // Upper-casing keeps the length and leaves every byte from 0x80 up unchanged.
    if (path.size() != before.size()) __builtin_trap();
    for (std::size_t i = 0; i < path.size(); ++i)
      if (static_cast<unsigned char>(before[i]) >= 0x80 && path[i] != before[i]) __builtin_trap();
  }
  return 0;
}
