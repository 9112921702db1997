// SPDX-License-Identifier: GPL-3.0-or-later
// The local files of clipboard transfers: the file a clipboard copy leaves
// for other programs, and the check a pasted file must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file pasted from the clipboard must be below this many bytes (1 MiB).
inline constexpr std::uint64_t kClipboardPasteLimit = 0x100000;

// Writes `size` bytes as the file `name` in `dir` (a folder path ending in
// '/', as PrivateTempDir gives it) and stores dir + name in `path`. The
// bytes go to a new 0600 file beside the target, every write and the close
// are checked, and the file is then renamed into place: a link planted at
// the name is replaced, never followed, and a failure leaves whatever was
// there before untouched. False for an unsafe name or any failure. The file
// stays after the copy, for the clipboard points at it.
bool WriteClipboardFile(const std::string& dir, const std::string& name, const std::uint8_t* data,
                        std::size_t size, std::string* path);

// True when the file at `path` opens for reading with nobody else holding it
// (a non-blocking exclusive lock) and is a regular file below
// kClipboardPasteLimit bytes. The file is closed again before returning.
bool FileFitsForPaste(const std::string& path);
