// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/request_outcome.h"

#include "base/local_file.h"
#include "link/protocol.h"

namespace dotlink {

EOutcome ListingOutcome(std::int32_t value) {
  if (value == -1) return EOutcome::Lost;
  return value == 0 ? EOutcome::Failed : EOutcome::Done;
}

CopiedFile CopyOutcome(std::int32_t value, const std::uint8_t* reply) {
  CopiedFile file;
  if (value == -1) {
    file.kind = EOutcome::Lost;
  } else if (reply != nullptr && value >= static_cast<std::int32_t>(kReplyHeaderBytes)) {
    file.kind = EOutcome::Done;
    file.content = reply + kReplyHeaderBytes;
    file.size = static_cast<std::size_t>(value) - kReplyHeaderBytes;
  }
  return file;
}

std::string WithReason(const char* text, const std::string& reason) {
  return std::string(text) + " (" + reason + ")";
}

std::string WithReason(const char* text, int error) { return WithReason(text, ErrorText(error)); }

EOutcome PasteOutcome(std::int32_t value) {
  if (value == -1) return EOutcome::Lost;
  return value == kWriteStored ? EOutcome::Done : EOutcome::Failed;
}

std::string TreeStoppedText(std::size_t listings) {
  return "stopped after listing " + std::to_string(listings) +
         " directories; this and the rest left out";
}

namespace {

std::string BatchRowText(const char* verb, std::size_t position, std::size_t total,
                         const std::string& name, int percent) {
  return std::string(verb) + " " + std::to_string(position) + " of " + std::to_string(total) +
         ": " + name + " " + std::to_string(percent) + "%";
}

std::string Files(std::size_t count, const char* what) {
  return std::to_string(count) + (count == 1 ? " file " : " files ") + what;
}

std::string Listed(const std::vector<NamedReason>& items) {
  std::string text;
  for (const NamedReason& item : items) {
    if (!text.empty()) text += ", ";
    text += item.name + " (" + item.reason + ")";
  }
  return text;
}

}  // namespace

std::string BatchPastingText(std::size_t position, std::size_t total, const std::string& name,
                             int percent) {
  return BatchRowText("Pasting", position, total, name, percent);
}

std::string BatchCopyingText(std::size_t position, std::size_t total, const std::string& name,
                             int percent) {
  return BatchRowText("Copying", position, total, name, percent);
}

std::string BatchStoppingText(const std::string& name) { return "Stopping after " + name + "..."; }

std::string BatchReplaceQuestion(const std::string& name) {
  return name + " exists already. Replace it?";
}

std::string FilesPastedText(std::size_t count) { return Files(count, "pasted"); }
std::string FilesCopiedText(std::size_t count) { return Files(count, "copied"); }
std::string FilesSkippedText(std::size_t count) { return std::to_string(count) + " skipped"; }
std::string FilesFailedText(std::size_t count) { return std::to_string(count) + " failed"; }
std::string FilesNotStartedText(std::size_t count) {
  return "stopped, " + std::to_string(count) + " not started";
}

std::string BatchSummaryText(bool paste, std::size_t done, const std::vector<NamedReason>& skipped,
                             const std::vector<NamedReason>& failed, std::size_t notStarted) {
  std::string text = paste ? FilesPastedText(done) : FilesCopiedText(done);
  // The groups after the count: the first after a comma, the others after
  // a semicolon, as the names within a group are separated by commas.
  const char* separator = ", ";
  const auto add = [&](const std::string& group) {
    text += separator + group;
    separator = "; ";
  };
  if (!skipped.empty()) add(FilesSkippedText(skipped.size()) + ": " + Listed(skipped));
  if (!failed.empty()) add(FilesFailedText(failed.size()) + ": " + Listed(failed));
  if (notStarted != 0) add(FilesNotStartedText(notStarted));
  return text + ".";
}

}  // namespace dotlink
