// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/listing_records.h"

#include <gtest/gtest.h>

#include <string>

using dotlink::DecodeListing;
using dotlink::ListingRow;

namespace {

// A listing reply: the acknowledgement FF FF BC, then the given record bytes.
std::string Reply(const std::string& records) { return std::string("\xFF\xFF\xBC", 3) + records; }
// A record is one type byte, one length byte holding the name's size, then the name; names here
// stay under 128 bytes, so the length byte stays below 0x80.
std::string Record(char type, const std::string& name) {
  return std::string(1, type) + static_cast<char>(name.size()) + name;
}

// Hands the string's bytes to DecodeListing as an unsigned byte pointer plus size, so each case
// can be written as text.
std::vector<ListingRow> Decode(const std::string& reply) {
  return DecodeListing(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
}

TEST(ListingRecords, DecodesTheDisplaysRecords) {
  struct Case {
    const char* what;
    std::string reply;
    std::vector<ListingRow> rows;
  };
  // Per these cases, a file name's first eight bytes are its base with trailing spaces trimmed,
  // and the rest is its extension kept as is; for example, "README     " becomes "README." plus
  // three spaces.
  const Case cases[] = {
      {"no records", Reply(""), {}},
      {"8.3 file and padded directory",
       Reply(Record(0x10, "BOOKS   ") + Record(0x20, "BOOK    TXT")),
       {{"directory", "BOOKS"}, {"file", "BOOK.TXT"}}},
      {"dot is hidden, dot-dot is shown",
       Reply(Record(0x10, ".       ") + Record(0x10, "..      ") + Record(0x20, "A       BRL")),
       {{"directory", ".."}, {"file", "A.BRL"}}},
      {"other record types are skipped whole",
       Reply(Record(0x30, "ABCD") + Record(0x20, "NEXT    TXT")),
       {{"file", "NEXT.TXT"}}},
      {"a file without extension keeps its padding after the dot",
       Reply(Record(0x20, "README     ")),
       {{"file", "README.   "}}},
      {"padding inside the extension stays",
       Reply(Record(0x20, "A       B  ")),
       {{"file", "A.B  "}}},
      {"a name shorter than three gets a leading dot",
       Reply(Record(0x20, "AB")),
       {{"file", ".AB"}}},
      {"a name ends at a zero byte",
       Reply(Record(0x20, std::string("X\0YZ    TXT", 11))),
       {{"file", ".X"}}},
      {"the order of the reply is kept",
       Reply(Record(0x20, "Z       TXT") + Record(0x10, "A       ")),
       {{"file", "Z.TXT"}, {"directory", "A"}}},
  };
  for (const Case& c : cases) {
    // All cases share one expectation, so the trace names which case failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.reply), c.rows);
  }
}

// Malformed records end the decoding without reading past the reply; the
// rows before them stand.
TEST(ListingRecords, StopsSafelyAtMalformedRecords) {
  // A valid record comes before each malformed tail, so each case also checks that rows decoded
  // before the fault survive.
  const std::string good = Record(0x20, "GOOD    TXT");
  struct Case {
    const char* what;
    std::string tail;
  };
  // Length bytes 0x80 and 0xFF count as negative; 0x0B claims 11 name bytes where only 5 follow.
  const Case cases[] = {
      {"negative length", std::string("\x20\x80", 2) + "ABC"},
      {"negative length on a skipped record", std::string("\x30\xFF", 2)},
      {"name runs past the end", std::string("\x20\x0B", 2) + "SHORT"},
      {"type byte without a length byte", std::string("\x20", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string reply = Reply(good + c.tail);
    // Decode from a buffer of exactly the reply's size so ASan sees any overread.
    std::vector<std::uint8_t> exact(reply.begin(), reply.end());
    // The vector holds exactly the reply's bytes and nothing after them.
    const auto rows = DecodeListing(exact.data(), exact.size());
    EXPECT_EQ(rows, (std::vector<ListingRow>{{"file", "GOOD.TXT"}}));
  }
}

// 127 is the largest length below the 0x80 that counts as negative, so this is the longest name;
// adding its dot makes 128 bytes.
TEST(ListingRecords, AMaximalNameBecomesOneLongerWithItsDot) {
  const std::string name(127, 'N');
  const auto rows = Decode(Reply(Record(0x20, name)));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name.size(), 128u);
}

// Summary 1 lists SD Card, 2 lists U Disk, and 3 lists both with U Disk first; 0 and 7 list
// nothing.
TEST(StorageRows, ListTheStoragesOfTheSummary) {
  EXPECT_EQ(dotlink::StorageRows(1), (std::vector<ListingRow>{{"directory", "SD Card"}}));
  EXPECT_EQ(dotlink::StorageRows(2), (std::vector<ListingRow>{{"directory", "U Disk"}}));
  EXPECT_EQ(dotlink::StorageRows(3),
            (std::vector<ListingRow>{{"directory", "U Disk"}, {"directory", "SD Card"}}));
  EXPECT_TRUE(dotlink::StorageRows(0).empty());
  EXPECT_TRUE(dotlink::StorageRows(7).empty());
}

}  // namespace
