// SPDX-License-Identifier: GPL-3.0-or-later
// Device paths as the window keeps them (\U Disk\BOOKS\A.TXT, \ for the top
// level) and as they go on the wire (the storage name stripped).
#pragma once

#include <string>
#include <string_view>

namespace dotlink {

enum class EStorage { None, UDisk, SDCard };

// The storages' names as the user reads and types them.
constexpr std::string_view kUDiskName = "U Disk";
constexpr std::string_view kSDCardName = "SD Card";

// Which storage a path names once its leading backslash is removed: the
// flash drive when it begins with "U Disk", the memory card with "SD Card"
// (exact case; the flash drive is tested first).
EStorage StorageOf(std::string_view pathWithoutLead);

// The storage whose name is exactly `name`; None for anything else.
EStorage StorageNamed(std::string_view name);

// Removes characters from the front until the path begins with a backslash
// or is empty: "U Disk\BOOKS\" becomes "\BOOKS\".
void StripStorageName(std::string& path);

// Upper-cases ASCII letters only, so bytes of a multibyte locale encoding
// (0x80 and above) pass unchanged.
void UpperCaseAscii(std::string& text);

// Window paths to wire paths. Each gives the storage the path names and
// the path its request carries; EStorage::None (no request can be sent)
// when it names neither storage.
//
// A file: the leading character removed and the storage name stripped, so
// \U Disk\BOOKS\A.TXT carries \BOOKS\A.TXT.
EStorage FileWirePath(std::string_view devicePath, std::string* wire);
// A directory to list: the same, then a trailing backslash removed, for the
// display names a storage's root "\" and other directories without one:
// \U Disk\ carries \ and \SD Card\BOOKS\ carries \BOOKS. (The top level
// "\" is no storage's: it has a request of its own.)
EStorage ListingWirePath(std::string_view directory, std::string* wire);
// A paste of the local file named `localFileName` into `directory`: the
// directory's wire path and the name, upper-cased as the display keeps
// names. \U Disk\BOOKS\ and New.txt carry \BOOKS\NEW.TXT. Nothing can be
// pasted at the top level.
EStorage PasteWirePath(std::string_view directory, std::string_view localFileName,
                       std::string* wire);

// The part of a local (POSIX) path after its last '/', or all of it.
std::string_view LocalFileName(std::string_view localPath);
// The name a pasted local file has on the display: upper-cased.
std::string PastedFileName(std::string_view localPath);
// The part of a display path after its last backslash, or all of it.
std::string_view DisplayFileName(std::string_view devicePath);

// The local name of a display file or folder: its name without trailing
// blanks and dots, as FAT itself ignores them. A record without an
// extension reads "NOEXT.   " and is saved as "NOEXT". Other bytes stay as
// they are.
std::string LocalNameFor(std::string_view displayName);

// Two names the display takes for one: equal once trailing blanks and dots
// are dropped and ASCII letters upper-cased (as FAT matches names).
bool SameDisplayName(std::string_view a, std::string_view b);

}  // namespace dotlink
