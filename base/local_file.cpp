// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/file_lock.h"
#include "base/translation.h"

namespace dotlink {

CFileDescriptor& CFileDescriptor::operator=(CFileDescriptor&& other) noexcept {
  if (this != &other) {
    // The own descriptor is closed before the other's is taken. The self-move check keeps a
    // descriptor from being closed under itself.
    Close();
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

bool CFileDescriptor::Close() {
  const int fd = m_fd;
  // m_fd is cleared before close, so the destructor or a second Close never closes the same number
  // again, even when close fails.
  m_fd = -1;
  return fd >= 0 && ::close(fd) == 0;
}

namespace {

void SetError(int* error, int value) {
  if (error != nullptr) *error = value;
}

// access() for the effective user, as open() itself decides.
bool MayWrite(const std::string& path, int mode, int* error) {
  // AT_EACCESS checks with the effective user and group IDs rather than the real ones.
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return true;
  SetError(error, errno);
  return false;
}

}  // namespace

CFileDescriptor OpenForReading(const std::string& path, int* error) {
  CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.IsOpen()) {
    SetError(error, errno);
    return file;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    SetError(error, errno);
    return CFileDescriptor();
  }
  if (!S_ISREG(info.st_mode)) {
    // A folder gets EISDIR; every other non-regular kind gets kErrorNotRegularFile.
    SetError(error, S_ISDIR(info.st_mode) ? EISDIR : kErrorNotRegularFile);
    return CFileDescriptor();
  }
  // The errno reaches `error` only on Failed. InUse gets the code of our own below.
  const ELockResult lock = TryLockExclusive(file.Get(), error);
  if (lock == ELockResult::Held) return file;
  if (lock == ELockResult::InUse) SetError(error, kErrorFileInUse);
  // The opened descriptor is closed as `file` leaves scope, so nothing stays open on failure.
  return CFileDescriptor();
}

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string FolderOf(const std::string& path) {
  // For example, "a/b.txt" gives "a", "/x" gives "/" and "x" gives ".". A trailing slash, as in
  // "a/", gives "a".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool CanWriteFile(const std::string& target, int* error) {
  const std::string folder = FolderOf(target);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    SetError(error, errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    SetError(error, ENOTDIR);
    return false;
  }
  if (!MayWrite(folder, W_OK | X_OK, error)) return false;
  // lstat judges a link as itself, so a dangling link, or one pointing at a folder, does not stop
  // the write.
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    SetError(error, errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    SetError(error, EISDIR);
    return false;
  }
  // Links, FIFOs and other non-regular entries pass without a check of their write permission.
  return !S_ISREG(info.st_mode) || MayWrite(target, W_OK, error);
}

bool MakeFolder(const std::string& path, bool followLink, int* error) {
  struct stat info {};
  if (followLink) {
    std::error_code ignored;  // the stat below says whether it worked
    // Errors are dropped here because the stat below decides; it follows a link at `path`.
    std::filesystem::create_directories(path, ignored);
    if (::stat(path.c_str(), &info) != 0) {
      SetError(error, errno);
      return false;
    }
  } else if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    SetError(error, errno);
    return false;
  } else if (::lstat(path.c_str(), &info) != 0) {
    SetError(error, errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) return true;
  // With followLink, stat has already followed any link, so a non-folder always gets ENOTDIR.
  SetError(error, S_ISLNK(info.st_mode) ? kErrorSymbolicLink : ENOTDIR);
  return false;
}

std::string ErrorText(int error) {
  switch (error) {
    case kErrorSymbolicLink:
      return Tr("A symbolic link, not followed");
    case kErrorNotRegularFile:
      return Tr("Not a regular file");
    case kErrorFileInUse:
      return Tr("In use by another program");
    default:
      break;
  }
  char buffer[128];
  // The GNU strerror_r: returns the text, in `buffer` or a static string.
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace dotlink
