// SPDX-License-Identifier: GPL-3.0-or-later
// What became of one request to the display, read from the value the worker
// posted, and the texts that tell the user. The window and the command line
// both read results through these, so a value means the same thing and is
// told in the same words everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/translation.h"
#include "link/listing_records.h"

namespace dotlink {

enum class EOutcome {
  Done,
  Failed,  // this one failed; the next request may still succeed
  Lost,    // the connection is gone: nothing more can be sent
  // The computer held the worker up so long, try after try, that no try went
  // through whole: a paste may have left an incomplete file on the display,
  // a copy or listing brought nothing. The next request may succeed.
  HeldUp,
};

// The value the worker posts for a request whose every try was held up.
constexpr std::int32_t kResultHeldUp = -2;

// A listing: -1 lost, 0 failed (also a top level without storages),
// kResultHeldUp held up, else the storage summary or the reply's length.
EOutcome ListingOutcome(std::int32_t value);

// A listing of `directory` as the rows it shows: the storages for the top
// level ("\"), the reply's records below it. Rows only when it is done. A
// sub-directory without a single record (not even "..") is the display's
// answer for a directory that is not there: failed. Only a storage's own top
// can be empty.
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

// A transfer whose every try was held up, with the file's name: what the
// display or the PC is left with, and what to do.
std::string PasteHeldUpText(const std::string& name);
std::string CopyHeldUpText(const std::string& name);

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

// Walking a display tree: why a directory is left out.
constexpr const char* kTreeTooDeep = N_("too deep, left out");
constexpr const char* kTreeLoop = N_("lists the same as a directory above it (a loop), left out");
constexpr const char* kNotUsableName = N_("not a usable name");
// A file of a copied tree whose local folder could not be made.
constexpr const char* kReasonFolderNotMade = N_("its folder was not made");
// "stopped after listing 4096 directories; this and the rest left out"
std::string TreeStoppedText(std::size_t listings);

// Batches of several files in the window. Texts with a count come from one
// function each that takes the count, so a catalogue with plural forms can
// give every count its own words.
//
// In the user's words, or in English: the key a row keeps, which code may
// compare with whatever language is shown.
enum class EWords { User, English };
// Row 0 while a file of a batch is under way: "Pasting 2 of 5: NOTES.TXT
// 40%", "Copying 1 of 3: STORY.BRL 0%".
std::string BatchPastingText(std::size_t position, std::size_t total, const std::string& name,
                             int percent, EWords words = EWords::User);
std::string BatchCopyingText(std::size_t position, std::size_t total, const std::string& name,
                             int percent, EWords words = EWords::User);
// Row 0 after Escape, until the request under way has ended.
std::string BatchStoppingText(const std::string& name, EWords words = EWords::User);
// The question about a name that exists where a file of a batch goes, and
// its four answers.
std::string BatchReplaceQuestion(const std::string& name);
constexpr const char* kReplaceAnswer = N_("Replace");
constexpr const char* kSkipAnswer = N_("Skip");
constexpr const char* kReplaceAllAnswer = N_("Replace all");
constexpr const char* kSkipAllAnswer = N_("Skip all");
// Why a file of a batch did not go, after its name in the summary.
constexpr const char* kReasonNot83 = N_("name does not fit 8.3");
constexpr const char* kReasonFolder = N_("a folder: the display cannot make folders");
constexpr const char* kReasonTooLarge = N_("too large");
constexpr const char* kReasonPathTooLong = N_("path too long");
constexpr const char* kReasonNoStorage = N_("no storage to paste into");
constexpr const char* kReasonNotReplaced = N_("not replaced");
constexpr const char* kReasonNotStored = N_("the display did not store it");
constexpr const char* kReasonNotSent = N_("the display did not send it");
constexpr const char* kReasonPasteHeldUp =
    N_("the computer held Dotlink up too long; the display may hold an incomplete copy");
constexpr const char* kReasonCopyHeldUp = N_("the computer held Dotlink up too long; not copied");
// TRANSLATORS: a copied file that the display answered empty and does not
// list: it is not there.
constexpr const char* kReasonNotOnDisplay = N_("not on the display");
// "No such file on the display: NAME"
std::string NoSuchFileText(std::string_view name);
// A later file of one paste that the display would store under the name of
// an earlier one: "the display would store it as MEMO.TXT like a/MEMO.TXT".
std::string SameDisplayNameText(std::string_view stored, const std::string& earlier);
// The summary's parts, and the summary: "4 files pasted, 1 skipped:
// LONGNAME1.TXT (name does not fit 8.3)."
std::string FilesPastedText(std::size_t count);
std::string FilesCopiedText(std::size_t count);
std::string FilesSkippedText(std::size_t count);
std::string FilesFailedText(std::size_t count);
std::string FilesNotStartedText(std::size_t count);
std::string FilesNotDoneText(std::size_t count);
struct NamedReason {
  std::string name;
  std::string reason;
};
std::string BatchSummaryText(bool paste, std::size_t done, const std::vector<NamedReason>& skipped,
                             const std::vector<NamedReason>& failed, std::size_t notStarted);

}  // namespace dotlink
