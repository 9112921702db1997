// SPDX-License-Identifier: GPL-3.0-or-later
// One Dotlink program per bridge. A program holds an exclusive advisory
// lock (flock) on the file that stands for a bridge from before it opens
// the bridge until it has closed it; a second program that finds the lock
// taken leaves the bridge alone: it never purges, probes or writes it.
//
// The lock is on an open file, so the system drops it when its holder ends
// in any way, a crash included, and it holds between users: the file is the
// bridge's own hidraw node, which everyone who may use the bridge can open,
// or, for an emulated bridge, the folder its display keeps its storages in.
#pragma once

#include <string>

#include "base/file_descriptor.h"
#include "base/file_lock.h"
#include "hiduart/hid_device.h"

namespace dotlink {

class CBridgeLock {
 public:
  // Takes the lock on `path` without waiting. An empty path stands for a
  // bridge no other program can reach (an emulated one kept in memory):
  // Held, with nothing to lock. On Failed, *error (may be null) says why
  // the file could not be opened, as an open of the bridge would.
  ELockResult Acquire(const std::string& path, HidOpenError* error);
  // True while a file is locked (false for a bridge with nothing to lock).
  bool IsHeld() const { return m_file.IsOpen(); }
  void Release();

 private:
  CFileDescriptor m_file;  // the only descriptor of the locked open file
};

}  // namespace dotlink
