// SPDX-License-Identifier: GPL-3.0-or-later
// The message contract between the window (or the command line) and the
// device worker. Requests are thread messages to the worker; each one
// produces exactly one result message to the window that g_pMainWnd points at.
//
// Result values (lParam): -1 the port was not open (no display answered, for
// WM_DEV_OPENED), 0 failure, otherwise per message: the storage summary 0..3
// at the top level or the listing reply's length, the file-content reply's
// length, 5 stored / 6 not stored for a paste. Paths travel as pointers to
// NUL-terminated strings owned by the sender, unchanged until the result.
#pragma once

#include "worker/window_target.h"

enum : UINT {
  WM_DEV_OPEN = 1238,        // wParam 0
  WM_DEV_OPENED = 1239,      // lParam 0 connected, -1 no display answered
  WM_DEV_LIST = 1242,        // wParam directory path
  WM_DEV_LISTED = 1243,      // wParam transfer buffer, lParam listing value
  WM_DEV_COPY = 1244,        // wParam device file path
  WM_DEV_COPIED = 1245,      // wParam transfer buffer, lParam copy value
  WM_DEV_PASTE = 1246,       // wParam local file path, lParam directory path
  WM_DEV_PASTED = 1247,      // wParam transfer buffer, lParam paste value
  WM_DEV_CLIPCOPY = 1248,    // wParam device file path
  WM_DEV_CLIPCOPIED = 1249,  // wParam transfer buffer, lParam copy value
  // Not a result: posted during WM_DEV_OPEN, before WM_DEV_OPENED, when the
  // worker asks BRLTTY to lend it the display BRLTTY holds.
  WM_DEV_BORROWING = 1250,
};

// Where the worker posts its results: the address of the window's handle
// member, null while there is no window. Set before the worker starts.
extern HWND* g_pMainWnd;
