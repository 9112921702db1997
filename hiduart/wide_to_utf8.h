// SPDX-License-Identifier: GPL-3.0-or-later
// hidapi hands device strings over as wchar_t (UTF-32 on Linux); the rest
// of Dotlink works in UTF-8.
#pragma once

#include <string>

namespace dotlink {

// Converts a NUL-terminated wide string; null gives "". Values that are no
// Unicode scalar value (surrogates, beyond U+10FFFF) become U+FFFD.
std::string WideToUtf8(const wchar_t* text);

}  // namespace dotlink
