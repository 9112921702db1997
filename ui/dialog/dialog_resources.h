// The dialogs' resources: control ids, command ids and the fixed texts the
// user reads. Ids double as the controls' object names ("1000" and so on),
// so tests and the accessibility tree find each control by its id.
#pragma once

#include "link/paste_rules.h"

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

constexpr const char* kMainCaption = "Dotlink v1.0";

// Row 0's status texts. The busy ones also tell that a request is out.
constexpr const char* kStatusOpening = "Opening...";
constexpr const char* kStatusNotOpen = "Not Open!";
constexpr const char* kStatusClosed = "Closed!";
constexpr const char* kStatusNoContent = "no content";
constexpr const char* kStatusCopying = "Copying...";
constexpr const char* kStatusPasting = "pasting...";
constexpr const char* kStatusClipCopying = "Copying to Clipboard...";
// Busy too: a close or a disconnect waits for the paste under way, because
// the display would store a file cut off mid-request under its name.
constexpr const char* kStatusClosingAfterPaste = "Dotlink closes when the file is written.";
constexpr const char* kStatusDisconnectingAfterPaste =
    "The connection closes when the file is written.";

// Row kinds in column 0.
constexpr const char* kKindDirectory = "directory";
constexpr const char* kKindFile = "file";

// Closing the window.
constexpr const char* kExitQuestion = "Are you sure to exit?";
constexpr const char* kExitCaption = "Please choice";

// The About box (dialog 100).
constexpr const char* kAboutCaption = "About Dotlink";
constexpr const char* kAboutVersion = "Dotlink Version 1.0";
constexpr const char* kAboutLine2 = "Files for braille displays";

// Transfers: the outcomes and the questions.
constexpr const char* kCaptionSuccessful = "successful";
constexpr const char* kCaptionError = "error";
constexpr const char* kCopySucceeded = "Copy file successfully!";
constexpr const char* kCreateFileError = "Create file error!";
constexpr const char* kCopyError = "Copy file error!";
constexpr const char* kPasteSucceeded = "Paste file successfully!";
constexpr const char* kPasteError = "Paste file error!";
constexpr const char* kCantPaste = dotlink::kCantPasteText;  // a name that does not fit 8.3
constexpr const char* kReplaceQuestion = "Still replace the existed file?";
constexpr const char* kReplaceCaption = "please choice";
constexpr const char* kClipCopySucceeded = "Copy to clipboard successfully!";
constexpr const char* kClipCopyError = "Copy to Clipboard error!";
constexpr const char* kNoClipFile = "Can't find file or file too large.";

// The progress timers' ids, and their common period.
constexpr int kCopyTimer = 2;
constexpr int kPasteTimer = 3;
constexpr int kClipCopyTimer = 4;
constexpr int kProgressPeriodMs = 1500;
