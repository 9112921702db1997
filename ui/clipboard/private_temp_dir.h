// SPDX-License-Identifier: GPL-3.0-or-later
// The user's private temporary folder, where a file copied to the clipboard
// is kept for as long as the clipboard points at it.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR/dotlink when XDG_RUNTIME_DIR is an absolute path, else
// dotlink-<uid> in the system temporary folder ($TMPDIR when absolute, else
// /tmp). Creates it 0700 when missing. Stores the path with a trailing '/' in
// `dir` and returns true; returns false, leaving `dir` alone, when it cannot
// be created or is not a folder of this user's that only the user can enter:
// a symbolic link, a file, another user's folder, any group or other
// permission bit set, or the user's own read, write or search bit missing. A folder with such bits
// is refused, never repaired: whatever others may have left in it is not to be trusted.
bool PrivateTempDir(std::string* dir);

// A new folder of its own inside `privateDir` (as PrivateTempDir gives it),
// 0700, for one copy of several files: what an earlier copy left there
// cannot mix with it. Stores its path with a trailing '/' in `folder`.
bool NewPrivateFolder(const std::string& privateDir, std::string* folder);
