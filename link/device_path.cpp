#include "link/device_path.h"

namespace dotlink {

EStorage StorageOf(std::string_view pathWithoutLead) {
  if (pathWithoutLead.starts_with("U Disk")) return EStorage::UDisk;
  if (pathWithoutLead.starts_with("SD Card")) return EStorage::SDCard;
  return EStorage::None;
}

void StripStorageName(std::string& path) {
  const std::size_t slash = path.find('\\');
  path.erase(0, slash == std::string::npos ? path.size() : slash);
}

void UpperCaseAscii(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string_view LocalFileName(std::string_view localPath) {
  const std::size_t slash = localPath.rfind('/');
  return slash == std::string_view::npos ? localPath : localPath.substr(slash + 1);
}

}  // namespace dotlink
