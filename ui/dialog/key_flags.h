// SPDX-License-Identifier: GPL-3.0-or-later
// The key chords' state, shared by every key event of the dialog: which of
// Enter, Space, Ctrl and C/V went down in the list and are still counted as
// held. All false at start; only the user-interface thread touches them.
#pragma once

extern bool g_bEnterDown;   // Enter went down in the list
extern bool g_bSpaceDown;   // Space is held
extern bool g_bCtrlDown;    // Ctrl is held
extern bool g_bLetterDown;  // C or V is held
