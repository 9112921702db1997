// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/job.h"

#include <sys/stat.h>

#include "cli/cli_paths.h"
#include "link/device_path.h"
#include "link/estimate.h"

namespace dotlink {

// Only the source and `named` are set; the job keeps the MakeFolder kind, an empty target, a floor
// of 0 and contentBytes of -1.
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
  // The floor depends only on the display path, since a copy's size is unknown until its reply
  // arrives.
  job.floor = CopyFileFloor(deviceFile);
  return job;
}

Job PasteJob(const std::string& localFile, const std::string& deviceDirectory) {
  Job job;
  job.kind = Job::EKind::Paste;
  job.source = localFile;
  job.target = deviceDirectory;
  struct stat status {};
  // stat follows symbolic links. A missing file or anything but a regular file keeps contentBytes
  // at -1 and the floor at 0.
  const bool regular = ::stat(localFile.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  if (regular) job.contentBytes = status.st_size;
  // A paste that will be refused sends nothing and takes no time.
  if (regular)
    job.floor = PasteFileFloor(LocalFileName(localFile), deviceDirectory,
                               static_cast<std::uint64_t>(status.st_size));
  return job;
}

}  // namespace dotlink
