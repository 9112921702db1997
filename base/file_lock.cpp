// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace dotlink {

ELockResult TryLockExclusive(int fd, int* error) {
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return ELockResult::Held;
  // With LOCK_NB, a lock held by another open file shows up as EWOULDBLOCK. Any other errno
  // becomes Failed.
  if (errno == EWOULDBLOCK) return ELockResult::InUse;
  if (error != nullptr) *error = errno;
  return ELockResult::Failed;
}

}  // namespace dotlink
