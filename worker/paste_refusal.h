// SPDX-License-Identifier: GPL-3.0-or-later
// Why a local file cannot be pasted into a display directory, in the words
// a batch's summary gives: the paste rule (link/paste_check.h) with what
// only the local file can tell, whether it is a folder, can be opened and
// how long it is.
#pragma once

#include <string>

#include "link/paste_check.h"

namespace dotlink {

// The reason the summary gives for `refusal` (an English constant of
// worker/request_outcome.h, for Tr()); "" for one that can go.
const char* PasteRefusalReason(EPasteRefusal refusal);

// Why `localFile` cannot be pasted into `deviceDirectory`, or "" when it
// can. Checked before anything is sent, so a file that cannot go costs no
// request; the file is closed again (its lock released) before the worker
// opens it, and the worker still refuses one that grew past the room since.
std::string PasteRefusal(const std::string& localFile, const std::string& deviceDirectory);

}  // namespace dotlink
