// SPDX-License-Identifier: GPL-3.0-or-later
// A storage held in memory, for tests: a tree filled with AddDirectory and
// AddFile, listed in the order entries were added (as FAT lists them).
#pragma once

#include <string_view>

#include "sim/storage.h"

namespace dotlink::sim {

class CMemoryStorage final : public IStorage {
 public:
  // Paths in the display's form, "\BOOKS\NOVELS" or "\BOOKS\A.TXT"; missing
  // parent directories are created. False when a name is not a short name or
  // an existing entry of the other kind is in the way. AddFile replaces the
  // content of an existing file.
  bool AddDirectory(std::string_view path);
  bool AddFile(std::string_view path, std::string_view content);
  bool AddFile(std::string_view path, const std::vector<std::uint8_t>& content);

  bool IsPresent() const override { return true; }
  bool List(const DevicePath& directory, std::vector<StorageEntry>* entries) const override;
  bool ReadFile(const DevicePath& file, std::vector<std::uint8_t>* content) const override;
  bool WriteFile(const DevicePath& directory, const std::string& name, const std::uint8_t* data,
                 std::size_t length) override;

 private:
  struct Node {
    std::string name;
    bool isDirectory = true;
    std::vector<std::uint8_t> content;
    std::vector<Node> children;
  };

  // The child of `directory` or the node at `path` (null when missing),
  // for const and non-const trees alike.
  template <class TNode>
  static TNode* FindChild(TNode& directory, std::string_view name);
  template <class TNode>
  static TNode* Find(TNode& root, const DevicePath& path);
  // The directory at `path`, created with its parents when missing; null
  // when a file is in the way.
  Node* MakeDirectories(const DevicePath& path);

  Node m_root;
};

}  // namespace dotlink::sim
