// SPDX-License-Identifier: GPL-3.0-or-later
// A storage kept in a host folder: reads and writes go straight to the
// folder, so two program runs see each other's writes.
//
// The display shows only what FAT could hold: entries whose names are short
// names (upper-cased ASCII), one entry per name regardless of case, and only
// plain files and directories. Everything else is left out of listings and
// can never be reached from the wire; LeftOutPaths says which host paths
// those are. Symbolic links below the folder are left out too, so no path
// from the wire leads out of it.
#pragma once

#include <filesystem>

#include "sim/storage.h"

namespace dotlink::sim {

class CFolderStorage final : public IStorage {
 public:
  explicit CFolderStorage(std::filesystem::path folder);

  const std::filesystem::path& Folder() const { return m_folder; }
  // Host paths under the folder that the display does not show: each
  // folder's own, in name order, then those inside its shown
  // sub-directories.
  std::vector<std::string> LeftOutPaths() const;

  // Present while the folder exists.
  bool IsPresent() const override;
  // Entries in name order.
  bool List(const DevicePath& directory, std::vector<StorageEntry>* entries) const override;
  bool ReadFile(const DevicePath& file, std::vector<std::uint8_t>* content) const override;
  // Replaces a file through a temporary file and a rename, so a failed
  // write never leaves half a file behind. A new file takes the name as
  // given; an existing one keeps its host name.
  bool WriteFile(const DevicePath& directory, const std::string& name, const std::uint8_t* data,
                 std::size_t length) override;

 private:
  struct HostEntry {
    std::string name;
    std::filesystem::path hostPath;
    bool isDirectory = false;
  };

  // The entries of host directory `directory` the display shows, in name
  // order; those it leaves out go to `leftOut` when it is not null.
  static bool ReadHostDirectory(const std::filesystem::path& directory,
                                std::vector<HostEntry>* shown,
                                std::vector<std::filesystem::path>* leftOut);
  static const HostEntry* FindEntry(const std::vector<HostEntry>& entries, std::string_view name);
  // The host path of the directory or file at `path`.
  bool Resolve(const DevicePath& path, std::filesystem::path* hostPath, bool* isDirectory) const;
  void CollectLeftOut(const std::filesystem::path& directory,
                      std::vector<std::string>* paths) const;

  std::filesystem::path m_folder;
};

}  // namespace dotlink::sim
