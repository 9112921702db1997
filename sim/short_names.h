// SPDX-License-Identifier: GPL-3.0-or-later
// FAT short (8.3) names as the display keeps them, and the device paths the
// PC sends over the wire.
//
// Only ASCII is compared and upper-cased: the host's file names are UTF-8
// while the PC names files in its own code page, so a name with other
// characters could never be matched reliably and is not taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dotlink::sim {

// A device path split at its backslashes; empty for a storage's root.
using DevicePath = std::vector<std::string>;

// True for a name the display can keep: a base of 1..8 characters, then
// optionally a dot and an extension of 1..3, every character one FAT allows
// in a short name (letters of either case, digits, ! # $ % & ' ( ) - @ ^ _
// ` { } ~). "." and ".." are not names.
bool IsShortName(std::string_view name);

std::string UpperAscii(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The 11-byte form of a file name in a listing record: base padded with
// spaces to 8, extension padded to 3, no dot ("BOOK    TXT"). Upper case.
std::string FileRecordName(std::string_view name);
// A directory name in a listing record: upper case, padded with spaces to 8.
std::string DirectoryRecordName(std::string_view name);

// A name as the PC requested it, reduced to the name FAT looks up: the
// blanks that pad the base name or the extension and the dot of an empty
// extension dropped, so the row "NOEXT.   " (a file record "NOEXT" plus
// blanks) and "NOEXT." both name NOEXT, and "BOOK    .TXT" names BOOK.TXT.
// Case is left as it is: every comparison ignores it.
std::string RequestedName(std::string_view requested);

// Splits a path as the PC sends it: a backslash, then names separated by
// single backslashes, no trailing backslash; "\" alone is the root. Each
// name is taken as RequestedName reads it. False unless every name is then a
// short name, so no path can ever climb out of a storage ("..", "." and
// empty names are refused).
bool SplitDevicePath(const std::uint8_t* bytes, std::size_t length, DevicePath* path);
bool SplitDevicePath(std::string_view text, DevicePath* path);

}  // namespace dotlink::sim
