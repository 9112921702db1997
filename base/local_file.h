// SPDX-License-Identifier: GPL-3.0-or-later
// Local files as Dotlink reads and checks them: the one way a file is opened
// for reading, the one test of a name that is to become a path component,
// the one check that a file may be written, and the words for why a file
// operation failed.
#pragma once

#include <string>
#include <string_view>

#include "base/file_descriptor.h"

namespace dotlink {

// Reasons of our own next to the system's errno values (all positive).
constexpr int kErrorNotRegularFile = -2;  // a FIFO, a device, a socket
constexpr int kErrorFileInUse = -3;       // another program holds its lock
constexpr int kErrorSymbolicLink = -4;    // a link where a folder was to be made

// Opens `path` for reading so that nothing can hang and nobody else holds
// it: read-only and non-blocking (a FIFO at the name cannot block the
// open), a regular file only (checked on the opened descriptor, so the name
// cannot be swapped between check and use), with an exclusive advisory lock
// taken without waiting. Not open on failure, with the reason in `error`
// (may be null).
CFileDescriptor OpenForReading(const std::string& path, int* error = nullptr);

// True when `name` can be one component of a local path inside a folder:
// not empty, not "." or "..", without '/' or NUL. Anything else could lead a
// write out of the folder it is meant for.
bool IsSafeFileName(std::string_view name);

// The folder a local file lives in: "." for a bare name, "/" at the root.
std::string FolderOf(const std::string& path);

// True when `target` may be written as a whole new file: its folder is a
// folder this user may write into, and `target` is not a folder and, when it
// is a file already, one this user may write (a write-protected file is not
// replaced, as cp refuses it). A symbolic link at `target` counts as absent:
// writing replaces the link and never follows it. False with the reason in
// `error` (may be null).
bool CanWriteFile(const std::string& target, int* error = nullptr);

// Makes the folder `path`; one that is there already will do. With
// `followLink`, `path` may be a symbolic link to a folder and missing
// folders above it are made too (a folder the user named). Without it,
// only a real folder will do and the folder above must exist: a symbolic
// link at `path` is refused (kErrorSymbolicLink) rather than followed, as
// `cp -r` refuses it, so nothing lands outside the folder the user named.
// False with the reason in `error` (may be null).
bool MakeFolder(const std::string& path, bool followLink, int* error = nullptr);

// The words for a reason from the functions above: the system's text for an
// errno value ("No space left on device"), our own for ours.
std::string ErrorText(int error);

}  // namespace dotlink
