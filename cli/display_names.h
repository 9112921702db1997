// SPDX-License-Identifier: GPL-3.0-or-later
// Names that come from the display as the command line shows them on a
// terminal. (The name a display file gets on the PC, and the name the
// display matches a request by, live with the device paths.)
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "link/device_path.h"

namespace dotlink {

// `text` with the bytes a terminal would act on written as `ls -b` writes
// them: control characters as \a \b \t \n \v \f \r or \ooo (ESC is \033),
// DEL as \177, the C1 controls (U+0080 to U+009F in UTF-8, and a byte 0x80
// to 0x9F that no UTF-8 character holds) as octal bytes. Everything else
// passes unchanged, the backslash too: it separates a device path's names
// and no display name holds one.
std::string EscapedForTerminal(std::string_view text);

// `text` escaped when `stream` is a terminal, as it is; unchanged otherwise,
// so a script reads the exact bytes.
std::string Shown(std::string_view text, std::FILE* stream);

}  // namespace dotlink
