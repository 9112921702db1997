// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule for whether a local file can be pasted where, and the path
// its request carries. The name table lives in paste_rules_test.cpp and the
// bare limits in wire_path_test.cpp; this checks them together, in order,
// at the boundaries where a request would be cut.
#include "link/paste_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using dotlink::EPasteRefusal;
using dotlink::EStorage;

// A U Disk directory whose wire path, with "\A.TXT" after it, is
// `wireBytes` long: "\" + D... + "\A.TXT".
std::string DirectoryForWire(std::size_t wireBytes) {
  return "\\U Disk\\" + std::string(wireBytes - 7, 'D') + "\\";
}

// The transfer buffer holds code (3), length byte (1), path, then content.
constexpr std::uint64_t kBuffer = 0x100001;
constexpr std::uint64_t RoomAfter(std::uint64_t wireBytes) { return kBuffer - 4 - wireBytes; }

TEST(PasteCheck, RefusesInOrderNameStoragePathThenContent) {
  struct Case {
    const char* what;
    std::string directory;
    std::string name;
    std::optional<std::uint64_t> size;
    EPasteRefusal refusal;
    EStorage storage;
    std::string wire;  // checked when the paste can go
  };
  const std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
  const std::string longest = DirectoryForWire(255);
  const std::string tooDeep = DirectoryForWire(256);
  const Case cases[] = {
      {"a directory of the flash drive", "\\U Disk\\BOOKS\\", "New.txt", std::nullopt,
       EPasteRefusal::None, EStorage::UDisk, "\\BOOKS\\NEW.TXT"},
      {"the memory card's root", "\\SD Card\\", "Story.brl", 5000, EPasteRefusal::None,
       EStorage::SDCard, "\\STORY.BRL"},
      {"an empty file", "\\U Disk\\", "A.TXT", 0, EPasteRefusal::None, EStorage::UDisk, "\\A.TXT"},
      {"a name that does not fit 8.3", "\\U Disk\\", "LONGNAME1.TXT", 10, EPasteRefusal::NameNot83,
       EStorage::None, ""},
      {"no name at all", "\\U Disk\\", "", std::nullopt, EPasteRefusal::NameNot83, EStorage::None,
       ""},
      {"the name before the storage", "\\", "NOTES.TEXT", std::nullopt, EPasteRefusal::NameNot83,
       EStorage::None, ""},
      {"the top level", "\\", "A.TXT", std::nullopt, EPasteRefusal::NoStorage, EStorage::None, ""},
      {"an empty directory", "", "A.TXT", std::nullopt, EPasteRefusal::NoStorage, EStorage::None,
       ""},
      {"the storage before the size", "\\Other\\", "A.TXT", kHuge, EPasteRefusal::NoStorage,
       EStorage::None, ""},
      {"a lower-case storage name", "\\u disk\\", "A.TXT", std::nullopt, EPasteRefusal::NoStorage,
       EStorage::None, ""},
      {"the longest path", longest, "a.txt", std::nullopt, EPasteRefusal::None, EStorage::UDisk,
       std::string(longest).erase(0, 7) + "A.TXT"},
      {"one byte of path too many", tooDeep, "A.TXT", std::nullopt, EPasteRefusal::PathTooLong,
       EStorage::None, ""},
      {"the path before the size", tooDeep, "A.TXT", kHuge, EPasteRefusal::PathTooLong,
       EStorage::None, ""},
      {"content filling the buffer", "\\U Disk\\", "A.TXT", RoomAfter(6), EPasteRefusal::None,
       EStorage::UDisk, "\\A.TXT"},
      {"one content byte too many", "\\U Disk\\", "A.TXT", RoomAfter(6) + 1,
       EPasteRefusal::TooLarge, EStorage::None, ""},
      // The room is what the whole path leaves, not what the directory leaves.
      {"the longest path, full", longest, "A.TXT", RoomAfter(255), EPasteRefusal::None,
       EStorage::UDisk, std::string(longest).erase(0, 7) + "A.TXT"},
      {"the longest path, one byte over", longest, "A.TXT", RoomAfter(255) + 1,
       EPasteRefusal::TooLarge, EStorage::None, ""},
      {"a size no file has", "\\SD Card\\", "A.TXT", kHuge, EPasteRefusal::TooLarge, EStorage::None,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string wire = "\\FROM\\AN\\EARLIER.TXT";
    const dotlink::PasteCheck check = dotlink::CheckPaste(c.directory, c.name, &wire, c.size);
    EXPECT_EQ(check.refusal, c.refusal);
    EXPECT_EQ(check.CanGo(), c.refusal == EPasteRefusal::None);
    EXPECT_EQ(check.storage, c.storage);
    if (check.CanGo()) {
      EXPECT_EQ(wire, c.wire);
    } else {
      EXPECT_TRUE(wire.find("EARLIER") == std::string::npos) << "left in the path: " << wire;
    }
  }
}

}  // namespace
