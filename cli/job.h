// SPDX-License-Identifier: GPL-3.0-or-later
// One step of a command that moves files: make a local folder, copy a
// display file, or paste a local file, with the least time the display's
// pace allows for it.
#pragma once

#include <cstdint>
#include <string>

#include "base/clock.h"

namespace dotlink {

struct Job {
  enum class EKind { MakeFolder, Copy, Paste };
  EKind kind = EKind::MakeFolder;
  // Copy: the display file and the local file. Paste: the local file and the
  // display directory. MakeFolder: the local folder, and nothing.
  std::string source;
  std::string target;
  // MakeFolder: the folder the user named, which may be a symbolic link
  // and is made with its missing parents. A folder below it is made only
  // where nothing, or a real folder, is.
  bool named = false;
  std::int64_t contentBytes = -1;  // a paste's file size; -1 when unknown
  TimeNs floor = 0;                // 0 when nothing will be sent
  std::string refusal;             // not "": refused with this line, nothing sent
};

Job MakeFolderJob(const std::string& localFolder, bool named);
// `deviceFile` and `deviceDirectory` in the window's form (\U Disk\A.TXT).
Job CopyJob(const std::string& deviceFile, const std::string& localFile);
Job PasteJob(const std::string& localFile, const std::string& deviceDirectory);

}  // namespace dotlink
