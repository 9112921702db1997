// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs' resources: control ids, command ids and the fixed texts the
// user reads (in English; shown through QTr()). Ids double as the controls' object names ("1000"
// and so on), so tests and the accessibility tree find each control by its id.
#pragma once

#include "base/clock.h"
#include "base/translation.h"
#include "link/paste_rules.h"
#include "worker/request_outcome.h"

// Main dialog (102) controls, in tab order.
constexpr int IDC_CONNECT = 1000;
constexpr int IDC_GOBACK = 1001;
constexpr int IDC_COPYTOPC = 1002;
constexpr int IDC_PASTEFROMPC = 1003;
constexpr int IDC_CURDIR = 1005;
constexpr int IDC_LISTFILES = 1006;
constexpr int IDC_CLOSE = 1007;
constexpr int IDC_PROGRESS = 1008;
constexpr int IDC_CANCEL = 1009;

// Dialog results and message-box answers; IDOK is also the About box's
// OK button.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The About command of the window menu (the context menu here); its text
// is string 101 (kStrAboutBox).
constexpr unsigned IDM_ABOUTBOX = 0x0010;

constexpr const char* kMainCaption = N_("Dotlink v1.0");

// Row 0's status texts and the transfers' outcomes and questions, shared
// with the command line.
using dotlink::kStatusClipCopying;
using dotlink::kStatusClosed;
using dotlink::kStatusCopying;
using dotlink::kStatusNoContent;
using dotlink::kStatusNotOpen;
using dotlink::kStatusOpening;
using dotlink::kStatusPasting;
// Busy too: a close or a disconnect waits for the paste under way, because
// the display would store a file cut off mid-request under its name.
constexpr const char* kStatusClosingAfterPaste = N_("Dotlink closes when the file is written.");
constexpr const char* kStatusDisconnectingAfterPaste =
    N_("The connection closes when the file is written.");

// Row kinds in column 0, as the listing names them.
constexpr const char* kKindDirectory = N_("directory");
constexpr const char* kKindFile = N_("file");

// What the screen reader hears about the focused row's selection after
// Ctrl+Space, Shift+Up and Shift+Down.
// TRANSLATORS: said of a row of the list, after the row itself.
constexpr const char* kNewsSelected = N_("selected");
// TRANSLATORS: said of a row of the list, after the row itself.
constexpr const char* kNewsNotSelected = N_("not selected");

// Closing the window.
constexpr const char* kExitQuestion = N_("Are you sure to exit?");
constexpr const char* kExitCaption = N_("Please choice");

// The About box (dialog 100).
constexpr const char* kAboutCaption = N_("About Dotlink");
constexpr const char* kAboutVersion = N_("Dotlink Version 1.0");
constexpr const char* kAboutLine2 = N_("Files for braille displays");

using dotlink::kCantPaste;
using dotlink::kCaptionError;
using dotlink::kCaptionSuccessful;
using dotlink::kClipCopyError;
using dotlink::kClipCopySucceeded;
using dotlink::kCopyError;
using dotlink::kCopySucceeded;
using dotlink::kCreateFileError;
using dotlink::kNoClipFile;
using dotlink::kPasteError;
using dotlink::kPasteSucceeded;
using dotlink::kReplaceCaption;
using dotlink::kReplaceQuestion;

// The progress timers' ids, and their common period.
constexpr int kCopyTimer = 2;
constexpr int kPasteTimer = 3;
constexpr int kClipCopyTimer = 4;
constexpr int kProgressPeriodMs = 1500;
// The bridge watch: a look at the attached bridges every second, to connect
// to a display plugged in and to notice one pulled out. Where plug events
// are told, a look every ten seconds stays, in case they stop coming (a
// sandbox where libusb starts but the system's events do not reach it).
constexpr int kBridgeWatchTimer = 5;
constexpr int kBridgeWatchPeriodMs = 1000;
constexpr int kBridgeWatchBesideEventsMs = 10000;
// The list's focus has rested on a row this long: the window lists ahead
// (timer 6).
constexpr int kListAheadTimer = 6;
constexpr int kListAheadRestMs = 300;
// A transfer expected to take longer than this tells its time left with its
// progress; a shorter one is over before the user would hear it.
constexpr dotlink::TimeNs kTimeLeftToldAfter = dotlink::Ms(10000);
// A transfer that took longer than this, ended while the user works in
// another window, is told by a desktop notification as well.
constexpr dotlink::TimeNs kNotifyAfter = dotlink::Ms(10000);
