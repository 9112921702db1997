// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_paths.h"

#include <gtest/gtest.h>

#include <string>

// Slash or backslash, with or without a leading one, becomes backslashes under one leading
// backslash; a trailing separator or the bare root gives an empty file, as "/U Disk/BOOKS/" does.
TEST(CliPaths, TypedPathsBecomeTheWindowsForm) {
  struct Case {
    const char* typed;
    const char* directory;
    const char* file;
  };
  const Case cases[] = {
      {"/", "\\", ""},
      {"\\", "\\", ""},
      {"/U Disk", "\\U Disk\\", "\\U Disk"},
      {"/U Disk/BOOKS/", "\\U Disk\\BOOKS\\", ""},
      {"\\SD Card\\BOOKS", "\\SD Card\\BOOKS\\", "\\SD Card\\BOOKS"},
      {"U Disk/A.TXT", "\\U Disk\\A.TXT\\", "\\U Disk\\A.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every directory here ends in a backslash, even for a typed file such as "U Disk/A.TXT".
    EXPECT_EQ(dotlink::DeviceDirectory(c.typed), c.directory);
    EXPECT_EQ(dotlink::DeviceFile(c.typed), c.file);
  }
}
