// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/request_outcome.h"

#include "base/local_file.h"
#include "link/device_path.h"
#include "link/protocol.h"

namespace dotlink {

EOutcome ListingOutcome(std::int32_t value) {
  if (value == -1) return EOutcome::Lost;
  if (value == kResultHeldUp) return EOutcome::HeldUp;
  return value <= 0 ? EOutcome::Failed : EOutcome::Done;
}

Listing ListingResult(const std::string& directory, std::int32_t value, const std::uint8_t* reply) {
  Listing listing;
  listing.kind = ListingOutcome(value);
  if (listing.kind != EOutcome::Done) return listing;
  if (directory == "\\") {
    listing.rows = StorageRows(value);
    return listing;
  }
  if (reply != nullptr && value > 0)
    listing.rows = DecodeListing(reply, static_cast<std::size_t>(value));
  // Every sub-directory lists at least "..".
  std::string wire;
  if (listing.rows.empty() && (FileWirePath(directory, &wire) == EStorage::None || wire != "\\"))
    listing.kind = EOutcome::Failed;
  return listing;
}

CopiedFile CopyOutcome(std::int32_t value, const std::uint8_t* reply) {
  CopiedFile file;
  if (value == -1) {
    file.kind = EOutcome::Lost;
  } else if (value == kResultHeldUp) {
    file.kind = EOutcome::HeldUp;
  } else if (reply != nullptr && value >= static_cast<std::int32_t>(kReplyHeaderBytes)) {
    file.kind = EOutcome::Done;
    file.content = reply + kReplyHeaderBytes;
    file.size = static_cast<std::size_t>(value) - kReplyHeaderBytes;
  }
  return file;
}

std::string WithReason(const char* text, const std::string& reason) {
  // TRANSLATORS: a result and, in parentheses, why: "Paste file error!
  // (Permission denied)".
  return Format(Tr("%s (%s)"), Tr(text), reason.c_str());
}

std::string WithReason(const char* text, int error) { return WithReason(text, ErrorText(error)); }

EOutcome PasteOutcome(std::int32_t value) {
  if (value == -1) return EOutcome::Lost;
  if (value == kResultHeldUp) return EOutcome::HeldUp;
  return value == kWriteStored ? EOutcome::Done : EOutcome::Failed;
}

std::string PasteHeldUpText(const std::string& name) {
  // TRANSLATORS: a paste whose every try was cut because the computer kept
  // the program from the line (busy, stopped, swapping); %s is the file.
  return Format(Tr("The computer held Dotlink up too long; the display may hold an incomplete %s. "
                   "Paste it again."),
                name.c_str());
}

std::string CopyHeldUpText(const std::string& name) {
  // TRANSLATORS: a copy whose every try lost bytes because the computer kept
  // the program from the line; nothing was written on the PC. %s is the file.
  return Format(Tr("The computer held Dotlink up too long; %s was not copied. Copy it again."),
                name.c_str());
}

std::string NoSuchFileText(std::string_view name) {
  return Format(Tr("No such file on the display: %.*s"), static_cast<int>(name.size()),
                name.data());
}

std::string SameDisplayNameText(std::string_view stored, const std::string& earlier) {
  std::string upper(stored);
  UpperCaseAscii(upper);
  return Format(Tr("the display would store it as %s like %s"), upper.c_str(), earlier.c_str());
}

std::string TreeStoppedText(std::size_t listings) {
  return Format(Tr("stopped after listing %zu directories; this and the rest left out"), listings);
}

namespace {

// Names with their reasons, "A.TXT (too large), B.TXT (not replaced)". The
// reasons are kept in English by the batch and shown here in the user's words.
std::string Listed(const std::vector<NamedReason>& items) {
  std::string text;
  for (const NamedReason& item : items) {
    // TRANSLATORS: a file of several and, in parentheses, why it did not go.
    const std::string named = Format(Tr("%s (%s)"), item.name.c_str(), Tr(item.reason.c_str()));
    // TRANSLATORS: the next item of a list.
    text = text.empty() ? named : Format(Tr("%s, %s"), text.c_str(), named.c_str());
  }
  return text;
}

}  // namespace

std::string BatchPastingText(std::size_t position, std::size_t total, const std::string& name,
                             int percent, EWords words) {
  // TRANSLATORS: the status row while the 2nd of 5 files is written to the
  // display: "Pasting 2 of 5: NOTES.TXT 40%".
  const char* format = N_("Pasting %zu of %zu: %s %d%%");
  return Format(words == EWords::User ? Tr(format) : format, position, total, name.c_str(),
                percent);
}

std::string BatchCopyingText(std::size_t position, std::size_t total, const std::string& name,
                             int percent, EWords words) {
  // TRANSLATORS: the status row while the 1st of 3 files is read from the
  // display: "Copying 1 of 3: STORY.BRL 0%".
  const char* format = N_("Copying %zu of %zu: %s %d%%");
  return Format(words == EWords::User ? Tr(format) : format, position, total, name.c_str(),
                percent);
}

std::string BatchStoppingText(const std::string& name, EWords words) {
  // TRANSLATORS: the status row after Escape, until the file under way is done.
  const char* format = N_("Stopping after %s...");
  return Format(words == EWords::User ? Tr(format) : format, name.c_str());
}

std::string BatchReplaceQuestion(const std::string& name) {
  return Format(Tr("%s exists already. Replace it?"), name.c_str());
}

std::string FilesPastedText(std::size_t count) {
  return Format(TrN("%zu file pasted", "%zu files pasted", count), count);
}
std::string FilesCopiedText(std::size_t count) {
  return Format(TrN("%zu file copied", "%zu files copied", count), count);
}
std::string FilesSkippedText(std::size_t count) {
  // TRANSLATORS: files of a batch that did not go, "1 skipped", "3 skipped".
  return Format(TrN("%zu skipped", "%zu skipped", count), count);
}
std::string FilesFailedText(std::size_t count) {
  // TRANSLATORS: files of a batch that went wrong, "1 failed", "3 failed".
  return Format(TrN("%zu failed", "%zu failed", count), count);
}
std::string FilesNotStartedText(std::size_t count) {
  // TRANSLATORS: after Escape, the files of a batch that were never started.
  return Format(TrN("stopped, %zu not started", "stopped, %zu not started", count), count);
}

std::string FilesNotDoneText(std::size_t count) {
  // TRANSLATORS: files of a batch never tried, "2 not done".
  return Format(TrN("%zu not done", "%zu not done", count), count);
}

std::string BatchSummaryText(bool paste, std::size_t done, const std::vector<NamedReason>& skipped,
                             const std::vector<NamedReason>& failed, std::size_t notStarted) {
  std::string text = paste ? FilesPastedText(done) : FilesCopiedText(done);
  // The groups after the count: the first after a comma, the others after
  // a semicolon, as the names within a group are separated by commas.
  bool first = true;
  const auto add = [&](const std::string& group) {
    // TRANSLATORS: "4 files pasted" and the first group after it, "1 skipped: ...".
    text = first ? Format(Tr("%s, %s"), text.c_str(), group.c_str())
                 // TRANSLATORS: a further group of a batch's summary.
                 : Format(Tr("%s; %s"), text.c_str(), group.c_str());
    first = false;
  };
  // TRANSLATORS: a count of files and the files it names, "1 skipped: A.TXT (too large)".
  const char* named = Tr("%s: %s");
  if (!skipped.empty())
    add(Format(named, FilesSkippedText(skipped.size()).c_str(), Listed(skipped).c_str()));
  if (!failed.empty())
    add(Format(named, FilesFailedText(failed.size()).c_str(), Listed(failed).c_str()));
  if (notStarted != 0) add(FilesNotStartedText(notStarted));
  // TRANSLATORS: the end of a batch's summary sentence.
  return Format(Tr("%s."), text.c_str());
}

}  // namespace dotlink
