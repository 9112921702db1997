// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/device_path.h"

#include <gtest/gtest.h>

using dotlink::EStorage;

// Matching is case-sensitive and needs the whole storage name. "u disk\\" and "SD Car", one letter
// short, give None. "U Disk" with no trailing backslash still counts, and an empty path gives
// None.
TEST(DevicePath, StoragePrefixRuleIsExactAndFlashDriveFirst) {
  struct Case {
    const char* path;
    EStorage storage;
  };
  const Case cases[] = {{"U Disk\\BOOKS\\", EStorage::UDisk},
                        {"SD Card\\", EStorage::SDCard},
                        {"U Disk", EStorage::UDisk},
                        {"u disk\\", EStorage::None},
                        {"Other\\", EStorage::None},
                        {"", EStorage::None},
                        {"SD Car", EStorage::None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dotlink::StorageOf(c.path), c.storage);
  }
}

// The storage name goes and everything from the first backslash stays. A bare name leaves "", and
// a path that already starts with a backslash is unchanged.
TEST(DevicePath, StrippingLeavesThePathFromItsFirstBackslash) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"U Disk\\BOOKS\\", "\\BOOKS\\"}, {"SD Card\\", "\\"}, {"U Disk", ""}, {"\\A", "\\A"}};
  for (const Case& c : cases) {
    std::string path = c.in;
    dotlink::StripStorageName(path);
    EXPECT_EQ(path, c.out);
  }
}

TEST(DevicePath, UpperCasingTouchesAsciiLettersOnly) {
  // Only ASCII a-z are raised. The multi-byte non-ASCII sequences, digits, dot, dash and space
  // must pass through unchanged.
  std::string name = "\\books\\new-1.txt \xC3\xA9t\xC3\xA9";
  dotlink::UpperCaseAscii(name);
  EXPECT_EQ(name, "\\BOOKS\\NEW-1.TXT \xC3\xA9T\xC3\xA9");
}

// The result is the text after the last slash. A name without a slash comes back whole, and a
// trailing slash gives "".
TEST(DevicePath, LocalFileNameIsAfterTheLastSlash) {
  EXPECT_EQ(dotlink::LocalFileName("/tmp/x/Story.brl"), "Story.brl");
  EXPECT_EQ(dotlink::LocalFileName("Story.brl"), "Story.brl");
  EXPECT_EQ(dotlink::LocalFileName("/tmp/x/"), "");
}
