// SPDX-License-Identifier: GPL-3.0-or-later
// Window paths to the paths requests carry, and what a paste request can
// carry.
#include <gtest/gtest.h>

#include <string>

#include "link/device_path.h"
#include "link/paste_limits.h"

namespace {

using dotlink::EStorage;

TEST(WirePath, EachRequestCarriesThePathWithoutItsStorage) {
  enum class EKind { File, Listing, Paste };
  struct Case {
    EKind kind;
    const char* path;
    const char* localName;  // for a paste
    EStorage storage;
    const char* wire;  // when a storage is named
  };
  const Case cases[] = {
      {EKind::File, "\\U Disk\\BOOKS\\A.TXT", "", EStorage::UDisk, "\\BOOKS\\A.TXT"},
      {EKind::File, "\\SD Card\\A.TXT", "", EStorage::SDCard, "\\A.TXT"},
      {EKind::File, "\\Other\\A.TXT", "", EStorage::None, ""},
      {EKind::File, "", "", EStorage::None, ""},
      {EKind::File, "\\", "", EStorage::None, ""},
      // The window's prefix rule: a storage name the path begins with.
      {EKind::File, "\\U Disk2\\A.TXT", "", EStorage::UDisk, "\\A.TXT"},
      {EKind::Listing, "\\U Disk\\", "", EStorage::UDisk, "\\"},
      {EKind::Listing, "\\SD Card\\BOOKS\\", "", EStorage::SDCard, "\\BOOKS"},
      {EKind::Listing, "\\SD Card\\BOOKS\\OLD\\", "", EStorage::SDCard, "\\BOOKS\\OLD"},
      {EKind::Listing, "\\Other\\", "", EStorage::None, ""},
      {EKind::Paste, "\\U Disk\\BOOKS\\", "New.txt", EStorage::UDisk, "\\BOOKS\\NEW.TXT"},
      {EKind::Paste, "\\SD Card\\", "Story.brl", EStorage::SDCard, "\\STORY.BRL"},
      {EKind::Paste, "\\", "A.TXT", EStorage::None, ""},
      {EKind::Paste, "\\Other\\", "A.TXT", EStorage::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string wire = "old";
    const EStorage storage = c.kind == EKind::File ? dotlink::FileWirePath(c.path, &wire)
                             : c.kind == EKind::Listing
                                 ? dotlink::ListingWirePath(c.path, &wire)
                                 : dotlink::PasteWirePath(c.path, c.localName, &wire);
    EXPECT_EQ(storage, c.storage);
    if (storage != EStorage::None) {
      EXPECT_EQ(wire, c.wire);
    }
  }
}

TEST(WirePath, StorageNamesMatchOnlyExactly) {
  EXPECT_EQ(dotlink::StorageNamed("U Disk"), EStorage::UDisk);
  EXPECT_EQ(dotlink::StorageNamed("SD Card"), EStorage::SDCard);
  for (const char* other : {"U Disk2", "U Diskette", "u disk", "SD", "", "U Disk "})
    EXPECT_EQ(dotlink::StorageNamed(other), EStorage::None) << other;
}

TEST(PasteLimits, ThePathAndTheContentMustFitTheRequest) {
  EXPECT_FALSE(dotlink::PastePathTooLong(255));
  EXPECT_TRUE(dotlink::PastePathTooLong(256));
  // The buffer holds 0x100001 bytes: code (3), length byte, path, content.
  EXPECT_EQ(dotlink::PasteContentRoom(9), 0x100001u - 13u);
  EXPECT_FALSE(dotlink::PasteContentTooLarge(9, 0x100001u - 13u));
  EXPECT_TRUE(dotlink::PasteContentTooLarge(9, 0x100001u - 12u));
  // Never more than the longest reply, however short the path.
  EXPECT_EQ(dotlink::PasteContentRoom(0), dotlink::kReplyMax - 3u);
  EXPECT_EQ(dotlink::PasteContentRoom(0x100000), 0u);
}

}  // namespace
