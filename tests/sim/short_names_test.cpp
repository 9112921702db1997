// SPDX-License-Identifier: GPL-3.0-or-later
// 8.3 names and the paths that carry them.
#include "sim/short_names.h"

#include <gtest/gtest.h>

#include "sim/line_timing.h"

namespace dotlink::sim {
namespace {

// Each row pairs a name with whether IsShortName accepts it. Lower case passes, as do the
// punctuation marks in the first rows. Rejected are: empty and dot-only names, an empty base or
// extension, a ninth base or fourth extension character, a second dot, and the blank, plus, slash,
// backslash and asterisk.
TEST(ShortNamesTest, TellsShortNames) {
  const struct {
    const char* name;
    bool isShort;
  } cases[] = {
      {"A", true},
      {"BOOK.TXT", true},
      {"book.txt", true},
      {"ABCDEFGH.IJK", true},
      {"README", true},
      {"A.B", true},
      {"!#$%&'()", true},
      {"-@^_`{}~.X1", true},
      {"", false},
      {".", false},
      {"..", false},
      {".TXT", false},
      {"ABCDEFGHI", false},
      {"ABCDEFGH.IJKL", false},
      {"A.", false},
      {"A.B.C", false},
      {"A B.TXT", false},
      {"A+B.TXT", false},
      {"A\\B", false},
      {"A/B", false},
      {"CAF\xC3\x89", false},
      {"A*.TXT", false},
  };
  // Streaming the name into the failure message tells which row failed, since every row reports
  // from this one line.
  for (const auto& c : cases) EXPECT_EQ(IsShortName(c.name), c.isShort) << c.name;
}

// A file record name is upper-cased, with the base padded to eight and the extension to three and
// no dot, so "A.B" gives A, seven blanks, B and two blanks: eleven characters. A directory record
// name is only padded to eight, and its dot stays an ordinary character, so "MY.DIR" keeps six
// characters and gains two blanks.
TEST(ShortNamesTest, PadsRecordNames) {
  EXPECT_EQ(FileRecordName("book.txt"), "BOOK    TXT");
  EXPECT_EQ(FileRecordName("ABCDEFGH.IJK"), "ABCDEFGHIJK");
  EXPECT_EQ(FileRecordName("README"), "README     ");
  EXPECT_EQ(FileRecordName("A.B"), "A       B  ");
  EXPECT_EQ(DirectoryRecordName("books"), "BOOKS   ");
  EXPECT_EQ(DirectoryRecordName("ABCDEFGH"), "ABCDEFGH");
  EXPECT_EQ(DirectoryRecordName("MY.DIR"), "MY.DIR  ");
}

// A path must start with a backslash and hold short names separated by single backslashes; "\"
// alone is the root with no parts. Blanks padding a base or an extension and a trailing dot are
// dropped before the name is checked, but a leading or inner blank or a name left empty is
// refused.
TEST(ShortNamesTest, SplitsOnlyWellFormedPaths) {
  const struct {
    const char* text;
    bool ok;
    DevicePath parts;
  } cases[] = {
      {"\\", true, {}},
      {"\\BOOKS", true, {"BOOKS"}},
      {"\\BOOKS\\A.TXT", true, {"BOOKS", "A.TXT"}},
      {"", false, {}},
      {"BOOKS", false, {}},
      {"\\BOOKS\\", false, {}},
      {"\\\\", false, {}},
      {"\\BOOKS\\\\A.TXT", false, {}},
      {"\\..", false, {}},
      {"\\.\\A.TXT", false, {}},
      {"\\BOOKS/A.TXT", false, {}},
      {"\\LONGERNAME.TXT", false, {}},
      // Names are looked up as FAT does: the blanks that pad the base or the
      // extension and the dot of an empty extension are not part of them.
      {"\\NOEXT.   ", true, {"NOEXT"}},
      {"\\NOEXT.", true, {"NOEXT"}},
      {"\\NOEXT   ", true, {"NOEXT"}},
      {"\\BOOK    .TXT", true, {"BOOK.TXT"}},
      {"\\BOOKS   \\A.B  ", true, {"BOOKS", "A.B"}},
      {"\\ BOOK.TXT", false, {}},
      {"\\A B.TXT", false, {}},
      {"\\.   ", false, {}},
      {"\\..  ", false, {}},
      {"\\   ", false, {}},
      {"\\A..", false, {}},
  };
  for (const auto& c : cases) {
    // Starting every case from a non-empty value checks that SplitDevicePath replaces the output
    // on success and clears it on failure, instead of appending or leaving it untouched.
    DevicePath parts{"left over"};
    EXPECT_EQ(SplitDevicePath(c.text, &parts), c.ok) << c.text;
    EXPECT_EQ(parts, c.parts) << c.text;
  }
}

// ByteDoneOffset(i, baud) is when byte i finishes, and BytesDoneAfter(t, total, baud) counts the
// bytes finished by t, capped at total. Each pair must invert exactly: one nanosecond before byte
// i's offset, i bytes are done, and at it, i + 1. The final check fixes the scale: byte 1,048,575
// at 230400 baud ends at 45,511,111,111 ns, that is 1,048,576 bytes of ten bits each.
TEST(LineTimingTest, ByteCountsAndCompletionTimesAgree) {
  for (std::uint32_t baud : {300u, 9600u, 115200u, 230400u, 921600u, 1'000'000u}) {
    for (std::uint64_t i : {0ull, 1ull, 2ull, 22ull, 479ull, 4095ull, 1'048'578ull}) {
      const TimeNs done = ByteDoneOffset(i, baud);
      EXPECT_EQ(BytesDoneAfter(done - 1, i + 5, baud), i) << baud << " " << i;
      EXPECT_EQ(BytesDoneAfter(done, i + 5, baud), i + 1) << baud << " " << i;
    }
    // Before time zero no byte is done, and a second after the tenth byte the count stays at the
    // total of ten.
    EXPECT_EQ(BytesDoneAfter(-1, 10, baud), 0u);
    EXPECT_EQ(BytesDoneAfter(ByteDoneOffset(9, baud) + Ms(1000), 10, baud), 10u);
  }
  // Rounding never adds up over a burst: 1 MiB at 230400 baud.
  EXPECT_EQ(ByteDoneOffset(1'048'575, 230400), 45'511'111'111);
}

// FrameAtOrAfter rounds a time up to the next whole millisecond and keeps a time already on one. A
// negative time rounds toward zero, so -1 ns gives 0 and one nanosecond before -1 ms gives -1 ms.
TEST(LineTimingTest, FrameBoundaries) {
  EXPECT_EQ(FrameAtOrAfter(0), 0);
  EXPECT_EQ(FrameAtOrAfter(1), Ms(1));
  EXPECT_EQ(FrameAtOrAfter(Ms(7)), Ms(7));
  EXPECT_EQ(FrameAtOrAfter(Ms(7) + 1), Ms(8));
  EXPECT_EQ(FrameAtOrAfter(-1), 0);
  EXPECT_EQ(FrameAtOrAfter(-Ms(1) - 1), -Ms(1));
}

}  // namespace
}  // namespace dotlink::sim
