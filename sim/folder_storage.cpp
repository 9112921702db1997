// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/folder_storage.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace dotlink::sim {

namespace fs = std::filesystem;

namespace {

// Written next to the target and renamed over it; its name is no short name,
// so it never shows in a listing.
constexpr const char* kTemporaryName = ".dotlink-sim-write.tmp";

}  // namespace

CFolderStorage::CFolderStorage(fs::path folder) : m_folder(std::move(folder)) {}

// The error_code overload keeps a missing or unreadable folder from throwing. Any error counts as
// absent.
bool CFolderStorage::IsPresent() const {
  std::error_code error;
  return fs::is_directory(m_folder, error);
}

bool CFolderStorage::ReadHostDirectory(const fs::path& directory, std::vector<HostEntry>* shown,
                                       std::vector<fs::path>* leftOut) {
  // `shown` is cleared, but `leftOut` is only appended to and then sorted as a whole.
  shown->clear();
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return false;
  std::vector<HostEntry> candidates;
  // The error_code overloads turn a failure part-way through into a stopped loop. The whole read
  // then reports failure.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::path& hostPath = it->path();
    std::error_code statusError;
    // symlink_status looks at the entry itself, not a link's target. A link is therefore neither
    // directory nor regular file and is left out.
    const fs::file_status status = it->symlink_status(statusError);
    const bool isDirectory = fs::is_directory(status);
    const std::string name = hostPath.filename().string();
    // Entries whose status cannot be read, special files and names that are not short names all go
    // to `leftOut`.
    if (statusError || !(isDirectory || fs::is_regular_file(status)) || !IsShortName(name)) {
      if (leftOut != nullptr) leftOut->push_back(hostPath);
      continue;
    }
    candidates.push_back({name, hostPath, isDirectory});
  }
  if (error) return false;
  // Sorting by the upper-cased name puts names that differ only in case next to each other. Ties
  // fall back to the raw bytes, where an upper-case letter sorts before its lower-case one, so the
  // order is fixed.
  std::sort(candidates.begin(), candidates.end(), [](const HostEntry& a, const HostEntry& b) {
    const std::string upperA = UpperAscii(a.name);
    const std::string upperB = UpperAscii(b.name);
    return upperA != upperB ? upperA < upperB : a.name < b.name;
  });
  // FAT holds one entry per name; of names that differ only in case the
  // first in order is shown.
  for (HostEntry& entry : candidates) {
    // Case variants are adjacent after the sort, so comparing with the last shown entry is enough
    // to drop every later variant.
    if (!shown->empty() && EqualsIgnoringCase(shown->back().name, entry.name)) {
      if (leftOut != nullptr) leftOut->push_back(entry.hostPath);
      continue;
    }
    shown->push_back(std::move(entry));
  }
  // Skipped entries and dropped case variants end up together in one host-path order.
  if (leftOut != nullptr) std::sort(leftOut->begin(), leftOut->end());
  return true;
}

const CFolderStorage::HostEntry* CFolderStorage::FindEntry(const std::vector<HostEntry>& entries,
                                                           std::string_view name) {
  for (const HostEntry& entry : entries) {
    if (EqualsIgnoringCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool CFolderStorage::Resolve(const DevicePath& path, fs::path* hostPath, bool* isDirectory) const {
  // With the folder gone, every path fails to resolve, including the empty one.
  if (!IsPresent()) return false;
  // An empty path resolves to the folder itself, as a directory.
  fs::path current = m_folder;
  bool currentIsDirectory = true;
  std::vector<HostEntry> entries;
  for (const std::string& name : path) {
    // Only names found in the listing are followed, never the wire's text.
    if (!currentIsDirectory || !ReadHostDirectory(current, &entries, nullptr)) return false;
    // Each step reads the directory afresh, so host changes made between calls are seen. A
    // case-insensitive match yields the host's own spelling.
    const HostEntry* entry = FindEntry(entries, name);
    if (entry == nullptr) return false;
    current = entry->hostPath;
    // A file part-way through the path stops the next step, since only directories are read.
    currentIsDirectory = entry->isDirectory;
  }
  *hostPath = current;
  *isDirectory = currentIsDirectory;
  return true;
}

bool CFolderStorage::List(const DevicePath& directory, std::vector<StorageEntry>* entries) const {
  entries->clear();
  fs::path hostPath;
  bool isDirectory = false;
  std::vector<HostEntry> shown;
  if (!Resolve(directory, &hostPath, &isDirectory) || !isDirectory ||
      !ReadHostDirectory(hostPath, &shown, nullptr)) {
    return false;
  }
  for (const HostEntry& entry : shown) entries->push_back({entry.name, entry.isDirectory});
  return true;
}

bool CFolderStorage::ReadFile(const DevicePath& file, std::vector<std::uint8_t>* content) const {
  fs::path hostPath;
  bool isDirectory = true;
  // The empty path names the root directory, so it is rejected before resolving.
  if (file.empty() || !Resolve(file, &hostPath, &isDirectory) || isDirectory) return false;
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  // Reaching end of file is expected here, so only a bad stream counts as a failed read.
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool CFolderStorage::WriteFile(const DevicePath& directory, const std::string& name,
                               const std::uint8_t* data, std::size_t length) {
  // The name is checked before anything is touched, so an invalid name never creates a file.
  if (!IsShortName(name)) return false;
  fs::path hostDirectory;
  bool isDirectory = false;
  std::vector<HostEntry> entries;
  if (!Resolve(directory, &hostDirectory, &isDirectory) || !isDirectory ||
      !ReadHostDirectory(hostDirectory, &entries, nullptr)) {
    return false;
  }
  const HostEntry* existing = FindEntry(entries, name);
  // A directory whose name matches ignoring case blocks the write.
  if (existing != nullptr && existing->isDirectory) return false;
  // An existing file is written at its host path, keeping its host spelling. A new one gets the
  // name as given.
  const fs::path target = existing != nullptr ? existing->hostPath : hostDirectory / name;
  // The temporary file sits in the target's own directory, so the rename stays within one
  // directory.
  const fs::path temporary = hostDirectory / kTemporaryName;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // A zero length skips the write, and `data` is not read. The truncating open still makes an
    // empty file.
    if (length != 0)
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    out.close();
    // Close flushes, so checking the stream afterwards catches failures of open, write and flush
    // alike. The partial temporary file is then removed.
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  // The rename replaces an existing target in place. On failure the target is untouched and the
  // temporary file is removed.
  fs::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

void CFolderStorage::CollectLeftOut(const fs::path& directory,
                                    std::vector<std::string>* paths) const {
  std::vector<HostEntry> shown;
  std::vector<fs::path> leftOut;
  // An unreadable directory is skipped without error, so the list covers only what could be read.
  if (!ReadHostDirectory(directory, &shown, &leftOut)) return;
  for (const fs::path& path : leftOut) paths->push_back(path.string());
  for (const HostEntry& entry : shown) {
    // Recursion enters only shown directories. Symbolic links and left-out directories are never
    // walked into.
    if (entry.isDirectory) CollectLeftOut(entry.hostPath, paths);
  }
}

std::vector<std::string> CFolderStorage::LeftOutPaths() const {
  std::vector<std::string> paths;
  if (IsPresent()) CollectLeftOut(m_folder, &paths);
  return paths;
}

}  // namespace dotlink::sim
