// SPDX-License-Identifier: GPL-3.0-or-later
// The application's own strings, by their resource numbers.
#pragma once

#include "base/translation.h"

// Shown when the program was started as an automation server and cannot reach
// the session bus (the text names the library the program was first built on).
constexpr int IDP_OLE_INIT_FAILED = 100;
inline constexpr char kStrOleInitFailed[] =
    N_("OLE initialization failed.  Make sure that the OLE libraries are the correct version.");

// The About command of the main dialog's menu.
constexpr int IDS_ABOUTBOX = 101;
inline constexpr char kStrAboutBox[] = N_("&About Dotlink...");
