// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/wide_to_utf8.h"

#include <cstdint>

namespace dotlink {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

void Append(std::string* out, std::uint32_t cp) {
  // Surrogates and values past U+10FFFF become U+FFFD first, so no ill-formed sequence is ever
  // written. U+00E9 then gives 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 | 0x29).
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    // Here cp is at most 0x10FFFF, so cp >> 18 is at most 4 and the lead byte at most 0xF4.
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Here cp is at most 0x10FFFF, so cp >> 18 is at most 4 and the lead byte at most 0xF4.
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string WideToUtf8(const wchar_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (; *text != L'\0'; ++text) {
    // wchar_t may be signed; a negative value is no code point either.
    const auto value = static_cast<std::int64_t>(*text);
    // Each wchar_t is taken as a whole code point, so a lone surrogate unit is replaced rather
    // than paired with the next.
    Append(&out, value < 0 ? kReplacement : static_cast<std::uint32_t>(value));
  }
  return out;
}

}  // namespace dotlink
