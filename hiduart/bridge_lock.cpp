// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/bridge_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "hiduart/hidapi_backend.h"

namespace dotlink {

ELockResult CBridgeLock::Acquire(const std::string& path, HidOpenError* error) {
  HidOpenError unused = HidOpenError::None;
  if (error == nullptr) error = &unused;
  *error = HidOpenError::None;
  Release();
  if (path.empty()) return ELockResult::Held;
  // Read-only is enough for flock and is all a hidraw node or a folder
  // needs; non-blocking, so no kind of file can hold the open.
  CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.IsOpen()) {
    *error = OpenErrorFromErrno(errno);
    return ELockResult::Failed;
  }
  const ELockResult locked = TryLockExclusive(file.Get());
  if (locked == ELockResult::Held) m_file = std::move(file);
  if (locked == ELockResult::Failed) *error = HidOpenError::Other;
  return locked;
}

// Closing the only descriptor of this open file drops the lock.
void CBridgeLock::Release() { m_file.Close(); }

}  // namespace dotlink
