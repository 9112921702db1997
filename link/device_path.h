// Device paths as the window keeps them (\U Disk\BOOKS\A.TXT, \ for the top
// level) and as they go on the wire (the storage name stripped).
#pragma once

#include <string>
#include <string_view>

namespace dotlink {

enum class EStorage { None, UDisk, SDCard };

// Which storage a path names once its leading backslash is removed: the
// flash drive when it begins with "U Disk", the memory card with "SD Card"
// (exact case; the flash drive is tested first).
EStorage StorageOf(std::string_view pathWithoutLead);

// Removes characters from the front until the path begins with a backslash
// or is empty: "U Disk\BOOKS\" becomes "\BOOKS\".
void StripStorageName(std::string& path);

// Upper-cases ASCII letters only, so bytes of a multibyte locale encoding
// (0x80 and above) pass unchanged.
void UpperCaseAscii(std::string& text);

// The part of a local (POSIX) path after its last '/', or all of it.
std::string_view LocalFileName(std::string_view localPath);

}  // namespace dotlink
