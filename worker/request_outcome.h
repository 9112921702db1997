// SPDX-License-Identifier: GPL-3.0-or-later
// What became of one request to the display, read from the value the worker
// posted, and the texts that tell the user. The window and the command line
// both read results through these, so a value means the same thing and is
// told in the same words everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/listing_records.h"

namespace dotlink {

enum class EOutcome {
  Done,
  Failed,  // this one failed; the next request may still succeed
  Lost,    // the connection is gone: nothing more can be sent
};

// A listing: -1 lost, 0 failed (also a top level without storages), else
// the storage summary or the reply's length.
EOutcome ListingOutcome(std::int32_t value);

// A listing of `directory` as the rows it shows: the storages for the top
// level ("\"), the reply's records below it. Rows only when it is done.
struct Listing {
  EOutcome kind = EOutcome::Failed;
  std::vector<ListingRow> rows;
};
Listing ListingResult(const std::string& directory, std::int32_t value, const std::uint8_t* reply);

// A copy: the file's content follows the reply's acknowledgement bytes. A
// reply too short for them, or no buffer, carries no file, not even an empty
// one, so it is a failure and never a success with a made-up file.
struct CopiedFile {
  EOutcome kind = EOutcome::Failed;
  const std::uint8_t* content = nullptr;
  std::size_t size = 0;
};
CopiedFile CopyOutcome(std::int32_t value, const std::uint8_t* reply);

// A paste is done only when the display said it stored the file.
EOutcome PasteOutcome(std::int32_t value);

// "Create file error! (Permission denied)": an outcome's text followed by
// its reason, the system's words for an errno value or our own.
std::string WithReason(const char* text, int error);
std::string WithReason(const char* text, const std::string& reason);

// Row 0's status texts. The busy ones also tell that a request is out.
constexpr const char* kStatusOpening = "Opening...";
constexpr const char* kStatusNotOpen = "Not Open!";
constexpr const char* kStatusClosed = "Closed!";
constexpr const char* kStatusNoContent = "no content";
constexpr const char* kStatusCopying = "Copying...";
constexpr const char* kStatusPasting = "pasting...";
constexpr const char* kStatusClipCopying = "Copying to Clipboard...";

// Transfers: the outcomes and the questions.
constexpr const char* kCaptionSuccessful = "successful";
constexpr const char* kCaptionError = "error";
constexpr const char* kCopySucceeded = "Copy file successfully!";
constexpr const char* kCreateFileError = "Create file error!";
constexpr const char* kCopyError = "Copy file error!";
constexpr const char* kPasteSucceeded = "Paste file successfully!";
constexpr const char* kPasteError = "Paste file error!";
constexpr const char* kCantPaste = "Can't paste this file.";
constexpr const char* kReplaceQuestion = "Still replace the existed file?";
constexpr const char* kReplaceCaption = "please choice";
constexpr const char* kClipCopySucceeded = "Copy to clipboard successfully!";
constexpr const char* kClipCopyError = "Copy to Clipboard error!";
constexpr const char* kNoClipFile = "Can't find file or file too large.";
constexpr const char* kCreateFolderError = "Create folder error!";

}  // namespace dotlink
