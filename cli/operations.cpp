// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/operations.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/atomic_file.h"
#include "base/local_file.h"
#include "base/translation.h"
#include "cli/cli_paths.h"
#include "cli/display_names.h"
#include "link/device_path.h"
#include "link/paste_limits.h"
#include "link/result_decoder.h"

namespace dotlink {

namespace {

// The display's directory holding `deviceFile`: \U Disk\BOOKS\ for
// \U Disk\BOOKS\A.TXT.
std::string DirectoryOf(const std::string& deviceFile) {
  return deviceFile.substr(0, deviceFile.rfind('\\') + 1);
}

// After an empty reply: Done when the directory lists the file (it is
// empty), Failed when it does not, Lost when the connection went.
Outcome CheckListed(IDisplaySession& session, const std::string& deviceFile) {
  std::vector<ListingRow> rows;
  const Outcome listed = ListDirectory(session, DirectoryOf(deviceFile), &rows);
  if (listed.kind == EOutcome::Lost) return {EOutcome::Lost, Tr(kStatusClosed)};
  const std::string_view name = DeviceFileName(deviceFile);
  for (const ListingRow& row : rows)
    if (row.kind == "file" && SameDisplayName(row.name, name)) return {EOutcome::Done, ""};
  return {EOutcome::Failed, Format(Tr("No such file on the display: %.*s"),
                                   static_cast<int>(name.size()), name.data())};
}

}  // namespace

Outcome ListDirectory(IDisplaySession& session, const std::string& directory,
                      std::vector<ListingRow>* rows) {
  const std::uint8_t* reply = nullptr;
  const std::int32_t value = session.List(directory, &reply);
  // The window shows a connection lost during a listing as "Not Open!".
  const EOutcome outcome = ListingOutcome(value);
  if (outcome == EOutcome::Lost) return {outcome, Tr(kStatusNotOpen)};
  // The worker reports a top level without storages like a failed listing.
  if (outcome == EOutcome::Failed || outcome == EOutcome::HeldUp)
    return {EOutcome::Failed, Tr(kStatusNoContent)};
  if (directory == "\\") {
    *rows = StorageRows(value);
    return {EOutcome::Done, ""};
  }
  *rows = DecodeListing(reply, static_cast<std::size_t>(value));
  // Every sub-directory lists at least "..": a listing without a single
  // record is the display's answer for a directory that is not there. Only
  // a storage's own top can be empty.
  std::string wire;
  if (rows->empty() && (FileWirePath(directory, &wire) == EStorage::None || wire != "\\"))
    return {EOutcome::Failed, Tr(kStatusNoContent)};
  return {EOutcome::Done, ""};
}

Outcome CopyFile(IDisplaySession& session, const std::string& deviceFile,
                 const std::string& localFile) {
  // A file that cannot be written would be fetched for nothing.
  int error = 0;
  if (!CanWriteFile(localFile, &error))
    return {EOutcome::Failed, WithReason(kCreateFileError, error)};
  const std::uint8_t* reply = nullptr;
  const std::int32_t value = session.Copy(deviceFile, &reply);
  const CopiedFile file = CopyOutcome(value, reply);
  if (file.kind == EOutcome::Lost) return {file.kind, Tr(kStatusClosed)};
  if (file.kind == EOutcome::Failed) return {file.kind, Tr(kCopyError)};
  if (file.kind == EOutcome::HeldUp)
    return {file.kind, CopyHeldUpText(std::string(DeviceFileName(deviceFile)))};
  if (file.size == 0) {
    // The display answers a file it does not have with an empty one. (The
    // listing reuses the reply's buffer, which holds nothing more here.)
    const Outcome listed = CheckListed(session, deviceFile);
    if (listed.kind != EOutcome::Done) return listed;
  }
  if (!WriteFileAtomically(localFile, file.size == 0 ? nullptr : file.content, file.size, &error))
    return {EOutcome::Failed, WithReason(kCreateFileError, error)};
  return {EOutcome::Done, Tr(kCopySucceeded)};
}

Outcome PasteFile(IDisplaySession& session, const std::string& localFile,
                  const std::string& deviceDirectory) {
  const std::string_view name = LocalFileName(localFile);
  if (name.empty() || !PasteNameFits(name)) return {EOutcome::Failed, Tr(kCantPaste)};
  std::string wire;
  if (PasteWirePath(deviceDirectory, name, &wire) == EStorage::None)
    return {EOutcome::Failed, WithReason(kPasteError, Tr("no storage to paste into"))};
  if (PastePathTooLong(wire.size()))
    return {
        EOutcome::Failed,
        WithReason(kPasteError, Format(Tr("the path on the display would be longer than %zu bytes"),
                                       static_cast<std::size_t>(kMaxWritePath)))};
  {
    // The worker opens it again itself; this finds the reason first.
    int error = 0;
    const CFileDescriptor file = OpenForReading(localFile, &error);
    if (!file.IsOpen()) return {EOutcome::Failed, WithReason(kPasteError, error)};
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return {EOutcome::Failed, WithReason(kPasteError, errno)};
    if (PasteContentTooLarge(wire.size(), static_cast<std::uint64_t>(info.st_size)))
      return {
          EOutcome::Failed,
          WithReason(kPasteError, Format(Tr("larger than the %zu bytes one request carries"),
                                         static_cast<std::size_t>(PasteContentRoom(wire.size()))))};
  }  // closed, and its lock released, before the worker opens it
  const EOutcome outcome = PasteOutcome(session.Paste(localFile, deviceDirectory));
  if (outcome == EOutcome::Lost) return {outcome, Tr(kStatusClosed)};
  if (outcome == EOutcome::Failed) return {outcome, Tr(kPasteError)};
  if (outcome == EOutcome::HeldUp) return {outcome, PasteHeldUpText(PastedFileName(localFile))};
  return {outcome, Tr(kPasteSucceeded)};
}

}  // namespace dotlink
