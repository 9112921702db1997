// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/device_path.h"

namespace dotlink {

EStorage StorageOf(std::string_view pathWithoutLead) {
  if (pathWithoutLead.starts_with(kUDiskName)) return EStorage::UDisk;
  if (pathWithoutLead.starts_with(kSDCardName)) return EStorage::SDCard;
  return EStorage::None;
}

EStorage StorageNamed(std::string_view name) {
  if (name == kUDiskName) return EStorage::UDisk;
  if (name == kSDCardName) return EStorage::SDCard;
  return EStorage::None;
}

void StripStorageName(std::string& path) {
  // With no backslash everything is erased, so "SD Card" alone becomes "". "SD Card\BOOKS\" loses
  // its first 7 characters and becomes "\BOOKS\".
  const std::size_t slash = path.find('\\');
  path.erase(0, slash == std::string::npos ? path.size() : slash);
}

void UpperCaseAscii(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

EStorage FileWirePath(std::string_view devicePath, std::string* wire) {
  if (devicePath.empty()) return EStorage::None;
  // The storage is read before StripStorageName removes its name. "\U Disk\BOOKS\A.TXT" drops its
  // lead to "U Disk\BOOKS\A.TXT", gives UDisk and leaves "\BOOKS\A.TXT"; `wire` is filled even
  // when the result is None.
  wire->assign(devicePath.substr(1));
  const EStorage storage = StorageOf(*wire);
  StripStorageName(*wire);
  return storage;
}

EStorage ListingWirePath(std::string_view directory, std::string* wire) {
  const EStorage storage = FileWirePath(directory, wire);
  // The size check keeps a root "\" whole: "\U Disk\" leaves "\", while "\SD Card\BOOKS\" leaves
  // "\BOOKS".
  if (wire->size() > 1 && wire->back() == '\\') wire->pop_back();
  return storage;
}

EStorage PasteWirePath(std::string_view directory, std::string_view localFileName,
                       std::string* wire) {
  // An empty directory or the top level "\" returns before `wire` is touched, so it keeps what it
  // held.
  if (directory.size() <= 1) return EStorage::None;
  const EStorage storage = FileWirePath(directory, wire);
  wire->append(localFileName);
  // The whole wire path is upper-cased, the directory part as well as the name.
  UpperCaseAscii(*wire);
  return storage;
}

std::string_view LocalFileName(std::string_view localPath) {
  const std::size_t slash = localPath.rfind('/');
  return slash == std::string_view::npos ? localPath : localPath.substr(slash + 1);
}

std::string PastedFileName(std::string_view localPath) {
  std::string name(LocalFileName(localPath));
  UpperCaseAscii(name);
  return name;
}

std::string_view DisplayFileName(std::string_view devicePath) {
  const std::size_t slash = devicePath.rfind('\\');
  return slash == std::string_view::npos ? devicePath : devicePath.substr(slash + 1);
}

std::string LocalNameFor(std::string_view displayName) {
  std::size_t end = displayName.size();
  while (end > 0 && (displayName[end - 1] == ' ' || displayName[end - 1] == '.')) --end;
  return std::string(displayName.substr(0, end));
}

bool SameDisplayName(std::string_view a, std::string_view b) {
  const std::string left = LocalNameFor(a), right = LocalNameFor(b);
  // Different trimmed lengths can never match after case folding, and this check lets the loop
  // index both strings.
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    char x = left[i], y = right[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace dotlink
