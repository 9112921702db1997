// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job.h"

#include <sys/stat.h>

#include "cli/cli_paths.h"
#include "cli/estimate.h"
#include "link/device_path.h"
#include "link/paste_limits.h"

namespace dotlink {

Job MakeFolderJob(const std::string& localFolder, bool named) {
  Job job;
  job.source = localFolder;
  job.named = named;
  return job;
}

Job CopyJob(const std::string& deviceFile, const std::string& localFile) {
  Job job;
  job.kind = Job::EKind::Copy;
  job.source = deviceFile;
  job.target = localFile;
  std::string wire;
  if (FileWirePath(deviceFile, &wire) != EStorage::None) job.floor = CopyFloor(wire.size());
  return job;
}

Job PasteJob(const std::string& localFile, const std::string& deviceDirectory) {
  Job job;
  job.kind = Job::EKind::Paste;
  job.source = localFile;
  job.target = deviceDirectory;
  struct stat status {};
  const bool regular = ::stat(localFile.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  if (regular) job.contentBytes = status.st_size;
  // A paste that will be refused sends nothing and takes no time.
  const std::string_view name = LocalFileName(localFile);
  std::string wire;
  if (!regular || name.empty() || !PasteNameFits(name) ||
      PasteWirePath(deviceDirectory, name, &wire) == EStorage::None ||
      PastePathTooLong(wire.size()) ||
      PasteContentTooLarge(wire.size(), static_cast<std::uint64_t>(status.st_size)))
    return job;
  job.floor = PasteFloor(wire.size(), static_cast<std::uint64_t>(status.st_size));
  return job;
}

}  // namespace dotlink
