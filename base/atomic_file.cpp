// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/file_descriptor.h"
#include "base/local_file.h"

namespace dotlink {

namespace {

// Keeps errno as the reason of a failed step.
bool Failed(int* reason) {
  *reason = errno;
  return false;
}

// Writes everything or sets `error`: a write that takes nothing is the disk
// refusing more.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int* error) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The permission bits the written file gets.
mode_t ModeFor(const std::string& target, ENewFileMode mode) {
  if (mode == ENewFileMode::Private) return 0600;
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself last: without it a crash can leave the folder
// naming the old file. A file system that cannot sync a folder (EINVAL)
// has nothing more to do.
bool SyncFolder(const std::string& folder, int* error) {
  CFileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.IsOpen() || (::fsync(dir.Get()) != 0 && errno != EINVAL)) return Failed(error);
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& target, const std::uint8_t* data, std::size_t size,
                         int* error, ENewFileMode mode) {
  int ignored = 0;
  int& reason = error != nullptr ? *error : ignored;
  if (size > 0 && data == nullptr) {
    reason = EINVAL;
    return false;
  }
  if (!CanWriteFile(target, &reason)) return false;
  std::vector<char> temp(target.begin(), target.end());
  const char suffix[] = ".dotlink-XXXXXX";
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);  // keeps the NUL
  // A fresh name made with O_EXCL, created 0600: nothing planted is opened
  // and nobody reads the bytes before they are whole.
  CFileDescriptor file(::mkostemp(temp.data(), O_CLOEXEC));
  if (!file.IsOpen()) return Failed(&reason);
  bool ok = WriteAll(file.Get(), data, size, &reason);
  if (ok && ::fchmod(file.Get(), ModeFor(target, mode)) != 0) ok = Failed(&reason);
  if (ok && ::fsync(file.Get()) != 0) ok = Failed(&reason);
  if (!file.Close() && ok) ok = Failed(&reason);
  if (ok && std::rename(temp.data(), target.c_str()) != 0) ok = Failed(&reason);
  if (!ok) {
    ::unlink(temp.data());
    return false;
  }
  return SyncFolder(FolderOf(target), &reason);
}

}  // namespace dotlink
