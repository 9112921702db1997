// SPDX-License-Identifier: GPL-3.0-or-later
// Which local files can be pasted onto the display under their own name.
// The display keeps FAT short names: a base of at most eight characters and
// an extension of at most three. A longer name would be stored cut, under
// another name than the user gave, and be reported as pasted; so it is
// refused before anything is sent.
#pragma once

#include <string_view>

namespace dotlink {

// True when `fileName` (the local name, without any folder) fits the
// display's 8.3 form: at most one dot, at most 8 bytes before it and at most
// 3 after it. Bytes are counted in the local encoding, as they go on the
// wire. A name that does not fit is answered with "Can't paste this file."
bool PasteNameFits(std::string_view fileName);

}  // namespace dotlink
