// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/paste_refusal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "base/local_file.h"
#include "link/device_path.h"
#include "worker/request_outcome.h"

namespace dotlink {

const char* PasteRefusalReason(EPasteRefusal refusal) {
  switch (refusal) {
    case EPasteRefusal::NameNot83:
      return kReasonNot83;
    case EPasteRefusal::NoStorage:
      return kReasonNoStorage;
    case EPasteRefusal::PathTooLong:
      return kReasonPathTooLong;
    case EPasteRefusal::TooLarge:
      return kReasonTooLarge;
    case EPasteRefusal::None:
      break;
  }
  return "";
}

std::string PasteRefusal(const std::string& localFile, const std::string& deviceDirectory) {
  struct stat info {};
  // A folder fails the open too, as no regular file; this tells the user
  // why a folder cannot go at all.
  if (::stat(localFile.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kReasonFolder;
  const std::string_view name = LocalFileName(localFile);
  std::string wire;
  // The name, storage and path first: they need no file, so a missing file
  // with a name the display cannot keep is told about its name.
  const EPasteRefusal byName = CheckPaste(deviceDirectory, name, &wire).refusal;
  if (byName != EPasteRefusal::None) return PasteRefusalReason(byName);
  int error = 0;
  const CFileDescriptor file = OpenForReading(localFile, &error);
  if (!file.IsOpen()) return ErrorText(error);
  if (::fstat(file.Get(), &info) != 0) return ErrorText(errno);
  const EPasteRefusal bySize =
      CheckPaste(deviceDirectory, name, &wire, static_cast<std::uint64_t>(info.st_size)).refusal;
  return PasteRefusalReason(bySize);
}

}  // namespace dotlink
