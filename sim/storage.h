// SPDX-License-Identifier: GPL-3.0-or-later
// What the emulated display keeps its files on: one small interface with
// two sources behind it, an in-memory tree (tests) and a host folder (the
// demo, where two program runs see each other's writes).
//
// Paths are already split and checked (see short_names.h); every name in
// them is a short name. Names match without regard to ASCII case, as on
// FAT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/short_names.h"

namespace dotlink::sim {

// The display's two storages, in the order the PC names them.
enum class StorageId { UDisk = 0, SdCard = 1 };
constexpr int kStorageCount = 2;

struct StorageEntry {
  std::string name;  // a short name, in the case the storage keeps it
  bool isDirectory = false;
};

class IStorage {
 public:
  virtual ~IStorage() = default;
  // False when the storage is not inserted: the display does not report it.
  virtual bool IsPresent() const = 0;
  // The entries of a directory in the storage's own order; false when the
  // directory does not exist.
  virtual bool List(const DevicePath& directory, std::vector<StorageEntry>* entries) const = 0;
  virtual bool ReadFile(const DevicePath& file, std::vector<std::uint8_t>* content) const = 0;
  // Creates or replaces file `name` in an existing `directory`. False when
  // the directory is missing or `name` is a directory there.
  virtual bool WriteFile(const DevicePath& directory, const std::string& name,
                         const std::uint8_t* data, std::size_t length) = 0;
};

}  // namespace dotlink::sim
