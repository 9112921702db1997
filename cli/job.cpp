#include "cli/job.h"

#include <sys/stat.h>

#include "cli/cli_paths.h"
#include "cli/estimate.h"
#include "link/device_path.h"
#include "worker/device_thread.h"

namespace dotlink {

Job MakeFolderJob(const std::string& localFolder) {
  Job job;
  job.source = localFolder;
  return job;
}

Job CopyJob(const std::string& deviceFile, const std::string& localFile) {
  Job job;
  job.kind = Job::EKind::Copy;
  job.source = deviceFile;
  job.target = localFile;
  std::string wire;
  if (WirePath(deviceFile, &wire)) job.floor = CopyFloor(wire.size());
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
  // The same refusals as the paste itself and the worker's, which send
  // nothing: a name that does not fit, not a regular file, a path the
  // length byte cannot carry, content that does not fit the buffer.
  const std::string_view name = LocalFileName(localFile);
  std::string wire;
  if (!regular || name.empty() || !PasteNameFits(name) || !WirePath(deviceDirectory, &wire))
    return job;
  const std::size_t pathBytes = wire.size() + name.size();
  if (pathBytes > kMaxWritePath) return job;
  const std::uint64_t room = kTransferBufferSize - (kCodeLength + 1 + pathBytes);
  const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
  if (size <= room && size <= kReplyMax) job.floor = PasteFloor(pathBytes, size);
  return job;
}

}  // namespace dotlink
