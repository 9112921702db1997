// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/wide_to_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case pairs a wide string with the exact UTF-8 bytes expected back, covering one- to
// four-byte encodings and the boundary at 0x7F/0x80. A lone surrogate and a value past 0x10FFFF
// must each become the three-byte replacement character rather than be encoded.
struct Utf8Case {
  std::wstring wide;
  std::string utf8;
};

TEST(WideToUtf8, EncodesEveryLengthAndReplacesNonCharacters) {
  const Utf8Case cases[] = {
      {L"", ""},
      {L"CP2110", "CP2110"},
      {std::wstring{wchar_t(0xE9)}, "\xC3\xA9"},                     // two bytes
      {std::wstring{wchar_t(0x20AC)}, "\xE2\x82\xAC"},               // three bytes
      {std::wstring{wchar_t(0x1F600)}, "\xF0\x9F\x98\x80"},          // four bytes
      {std::wstring{wchar_t(0x7F), wchar_t(0x80)}, "\x7F\xC2\x80"},  // edge of one byte
      {std::wstring{wchar_t(0xD800)}, "\xEF\xBF\xBD"},               // lone surrogate
      {std::wstring{wchar_t(0x110000)}, "\xEF\xBF\xBD"},             // beyond Unicode
  };
  // Each case is converted through c_str(), so the function sees a null-terminated wide string.
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(dotlink::WideToUtf8(c.wide.c_str()), c.utf8);
  }
  // A null pointer must give an empty string.
  EXPECT_EQ(dotlink::WideToUtf8(nullptr), "");
}

}  // namespace
