// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/paste_rules.h"

#include <gtest/gtest.h>

#include <string>

// The display keeps 8.3 names: a name that does not fit would be stored cut,
// under another name than the user gave.
TEST(PasteRules, OnlyNamesThatFitEightDotThreeCanBePasted) {
  struct Case {
    std::string name;
    bool fits;
  };
  const Case cases[] = {
      {"LONGNAME.txt", true},
      {"A.B", true},
      {"SHORT", true},
      {"EIGHTCHR", true},
      {"NAME.", true},  // an empty extension: the display keeps NAME
      {"LONGNAME1.txt", false},
      {"NINECHARS.T", false},  // 11 bytes in all, but 9 before the dot
      {"NINECHARS", false},
      {"NOTES.TEXT", false},
      {"a.b.c", false},
      {"A..B", false},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.TXT", true},  // 8 bytes before the dot
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9X.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dotlink::PasteNameFits(c.name), c.fits) << c.name;
}
