// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/memory_storage.h"

namespace dotlink::sim {

template <class TNode>
TNode* CMemoryStorage::FindChild(TNode& directory, std::string_view name) {
  for (TNode& child : directory.children) {
    // Matching ignores case, and the first match in insertion order wins.
    if (EqualsIgnoringCase(child.name, name)) return &child;
  }
  return nullptr;
}

template <class TNode>
TNode* CMemoryStorage::Find(TNode& root, const DevicePath& path) {
  TNode* node = &root;
  for (const std::string& name : path) {
    // A file part-way through the path makes the whole path missing.
    if (!node->isDirectory) return nullptr;
    node = FindChild(*node, name);
    if (node == nullptr) return nullptr;
  }
  // An empty path yields the root itself.
  return node;
}

CMemoryStorage::Node* CMemoryStorage::MakeDirectories(const DevicePath& path) {
  Node* node = &m_root;
  for (const std::string& name : path) {
    Node* next = FindChild(*node, name);
    if (next == nullptr) {
      // A new directory keeps the name's spelling and goes last, so listings stay in insertion
      // order.
      node->children.push_back(Node{name, true, {}, {}});
      // A pointer into `children` stays valid until that same vector grows. The walk only grows
      // the vector it is currently in, then moves below it.
      next = &node->children.back();
    }
    // A file in the way fails the call. Directories created before it on this path stay.
    if (!next->isDirectory) return nullptr;
    node = next;
  }
  return node;
}

bool CMemoryStorage::AddDirectory(std::string_view path) {
  DevicePath parts;
  return SplitDevicePath(path, &parts) && MakeDirectories(parts) != nullptr;
}

bool CMemoryStorage::AddFile(std::string_view path, std::string_view content) {
  return AddFile(path, std::vector<std::uint8_t>(content.begin(), content.end()));
}

bool CMemoryStorage::AddFile(std::string_view path, const std::vector<std::uint8_t>& content) {
  DevicePath parts;
  // An empty path has no file name, so it fails.
  if (!SplitDevicePath(path, &parts) || parts.empty()) return false;
  const std::string name = parts.back();
  parts.pop_back();
  Node* directory = MakeDirectories(parts);
  // WriteFile looks the directory up again from the root and checks the name. If it fails,
  // directories made above still stay.
  return directory != nullptr && WriteFile(parts, name, content.data(), content.size());
}

bool CMemoryStorage::List(const DevicePath& directory, std::vector<StorageEntry>* entries) const {
  entries->clear();
  const Node* node = Find(m_root, directory);
  // A path naming a file cannot be listed.
  if (node == nullptr || !node->isDirectory) return false;
  for (const Node& child : node->children) entries->push_back({child.name, child.isDirectory});
  return true;
}

bool CMemoryStorage::ReadFile(const DevicePath& file, std::vector<std::uint8_t>* content) const {
  // The empty path is the root directory, so it is rejected as a file.
  const Node* node = file.empty() ? nullptr : Find(m_root, file);
  if (node == nullptr || node->isDirectory) return false;
  *content = node->content;
  return true;
}

bool CMemoryStorage::WriteFile(const DevicePath& directory, const std::string& name,
                               const std::uint8_t* data, std::size_t length) {
  if (!IsShortName(name)) return false;
  Node* parent = Find(m_root, directory);
  if (parent == nullptr || !parent->isDirectory) return false;
  Node* file = FindChild(*parent, name);
  if (file == nullptr) {
    // A new file is appended at the end. An existing file keeps its place and the spelling it was
    // added with.
    parent->children.push_back(Node{name, false, {}, {}});
    file = &parent->children.back();
  }
  // A directory whose name matches ignoring case blocks the write.
  if (file->isDirectory) return false;
  // The whole content is replaced; a length of 0 empties the file.
  file->content.assign(data, data + length);
  return true;
}

}  // namespace dotlink::sim
