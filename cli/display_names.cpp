// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/display_names.h"

#include <unistd.h>

namespace dotlink {

namespace {

std::string Octal(unsigned char byte) {
  const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                         static_cast<char>('0' + ((byte >> 3) & 7)),
                         static_cast<char>('0' + (byte & 7))};
  return std::string(digits, sizeof digits);
}

}  // namespace

std::string EscapedForTerminal(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const char* named = nullptr;
    switch (byte) {
      case '\a':
        named = "\\a";
        break;
      case '\b':
        named = "\\b";
        break;
      case '\t':
        named = "\\t";
        break;
      case '\n':
        named = "\\n";
        break;
      case '\v':
        named = "\\v";
        break;
      case '\f':
        named = "\\f";
        break;
      case '\r':
        named = "\\r";
        break;
      default:
        break;
    }
    if (named != nullptr) {
      shown += named;
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += Octal(byte);
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // A C1 control in UTF-8: terminals in UTF-8 mode act on it as on ESC [.
      shown += Octal(byte) + Octal(static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else if (byte >= 0x80 && byte <= 0x9F &&
               (i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80)) {
      // Not inside a UTF-8 character: a terminal in an 8-bit mode would
      // take it as a C1 control.
      shown += Octal(byte);
    } else {
      shown.push_back(static_cast<char>(byte));
    }
  }
  return shown;
}

std::string Shown(std::string_view text, std::FILE* stream) {
  if (::isatty(::fileno(stream)) == 1) return EscapedForTerminal(text);
  return std::string(text);
}

}  // namespace dotlink
