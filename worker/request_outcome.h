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

#include "base/translation.h"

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

// "Create file error! (Permission denied)": an outcome's text (one of the
// constants below) in the user's language followed by its reason, the
// system's words for an errno value or our own.
std::string WithReason(const char* text, int error);
std::string WithReason(const char* text, const std::string& reason);

// The texts, in English; shown through Tr().
// Row 0's status texts. The busy ones also tell that a request is out.
constexpr const char* kStatusOpening = N_("Opening...");
constexpr const char* kStatusNotOpen = N_("Not Open!");
constexpr const char* kStatusClosed = N_("Closed!");
constexpr const char* kStatusNoContent = N_("no content");
constexpr const char* kStatusCopying = N_("Copying...");
constexpr const char* kStatusPasting = N_("pasting...");
constexpr const char* kStatusClipCopying = N_("Copying to Clipboard...");

// Transfers: the outcomes and the questions.
constexpr const char* kCaptionSuccessful = N_("successful");
constexpr const char* kCaptionError = N_("error");
constexpr const char* kCopySucceeded = N_("Copy file successfully!");
constexpr const char* kCreateFileError = N_("Create file error!");
constexpr const char* kCopyError = N_("Copy file error!");
constexpr const char* kPasteSucceeded = N_("Paste file successfully!");
constexpr const char* kPasteError = N_("Paste file error!");
constexpr const char* kCantPaste = N_("Can't paste this file.");
constexpr const char* kReplaceQuestion = N_("Still replace the existed file?");
constexpr const char* kReplaceCaption = N_("please choice");
constexpr const char* kClipCopySucceeded = N_("Copy to clipboard successfully!");
constexpr const char* kClipCopyError = N_("Copy to Clipboard error!");
constexpr const char* kNoClipFile = N_("Can't find file or file too large.");
constexpr const char* kCreateFolderError = N_("Create folder error!");

}  // namespace dotlink
