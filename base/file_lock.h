// SPDX-License-Identifier: GPL-3.0-or-later
// The one way Dotlink claims a file against other programs: an exclusive
// advisory lock (flock) on an open file, taken without waiting. The lock
// belongs to the open file, not to the descriptor or the process: a second
// opening of the same file, even in this program, finds it taken, and the
// system drops it when the last descriptor of that opening closes.
#pragma once

namespace dotlink {

enum class ELockResult {
  Held,   // the caller's open file holds the lock now
  InUse,  // another open file holds it (another program, or another opening)
  Failed  // the lock cannot be had on this file; the reason is in *error
};

// Takes the lock on the open file `fd` without waiting. A signal that comes
// during the call says nothing about the lock, so the call is made again
// rather than taken as a failure. On Failed, *error (may be null) holds the
// system's reason (an errno value).
ELockResult TryLockExclusive(int fd, int* error = nullptr);

}  // namespace dotlink
