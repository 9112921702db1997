// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/bridge_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "hiduart/hidapi_backend.h"

namespace dotlink {

CBridgeLock& CBridgeLock::operator=(CBridgeLock&& other) noexcept {
  if (this != &other) {
    Release();
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

ELockResult CBridgeLock::Acquire(const std::string& path, HidOpenError* error) {
  HidOpenError unused = HidOpenError::None;
  if (error == nullptr) error = &unused;
  *error = HidOpenError::None;
  Release();
  if (path.empty()) return ELockResult::Held;
  // Read-only is enough for flock and is all a hidraw node or a folder
  // needs; non-blocking, so no kind of file can hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = OpenErrorFromErrno(errno);
    return ELockResult::Failed;
  }
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int lockErrno = errno;
    ::close(fd);
    if (lockErrno == EWOULDBLOCK) return ELockResult::InUse;
    *error = HidOpenError::Other;
    return ELockResult::Failed;
  }
  m_fd = fd;
  return ELockResult::Held;
}

void CBridgeLock::Release() {
  if (m_fd < 0) return;
  // Closing the only descriptor of this open file drops the lock.
  ::close(m_fd);
  m_fd = -1;
}

}  // namespace dotlink
