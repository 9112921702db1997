// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a local file so that a failure never leaves a partial or truncated
// file where the user asked for one. Every file Dotlink writes goes through
// here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dotlink {

enum class ENewFileMode {
  FromUmask,  // what a new file of the user's gets (0666 less the umask)
  Private,    // 0600 whatever the umask, replaced or new
};

// Writes `size` bytes to a new temporary file beside `target`, checks every
// write, syncs and closes it, renames it over `target` and syncs the folder,
// so the new content is on the disk under the name once this returns true.
// A file that is replaced keeps its permission bits (with FromUmask). A
// symbolic link at `target` is replaced, never followed. First checks
// CanWriteFile: a write-protected file or a folder it may not write into is
// refused. On any failure the temporary file is removed, `target` is left as
// it was, false is returned and the reason (an errno value, see ErrorText)
// goes to `error` (may be null).
bool WriteFileAtomically(const std::string& target, const std::uint8_t* data, std::size_t size,
                         int* error = nullptr, ENewFileMode mode = ENewFileMode::FromUmask);

}  // namespace dotlink
