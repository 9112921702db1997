#include "cli/operations.h"

#include <sys/stat.h>

#include "base/atomic_file.h"
#include "cli/cli_paths.h"
#include "cli/estimate.h"
#include "link/device_path.h"
#include "worker/device_messages.h"

namespace dotlink {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The folder a local file is to be written into; "." for a bare name.
std::string LocalFolderOf(const std::string& localFile) {
  const std::size_t slash = localFile.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return localFile.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

Outcome ListDirectory(CSession& session, const std::string& directory,
                      std::vector<ListingRow>* rows) {
  const std::uint8_t* buffer = nullptr;
  const std::int32_t value = session.Request(
      WM_DEV_LIST, reinterpret_cast<WPARAM>(directory.c_str()), 0, WM_DEV_LISTED, &buffer);
  // The window shows a connection lost during a listing as "Not Open!".
  const EOutcome outcome = ListingOutcome(value);
  if (outcome == EOutcome::Lost) return {outcome, kStatusNotOpen};
  // The worker reports a top level without storages like a failed listing.
  if (outcome == EOutcome::Failed) return {outcome, kStatusNoContent};
  if (directory == "\\") {
    *rows = StorageRows(value);
    return {EOutcome::Done, ""};
  }
  *rows = DecodeListing(buffer, static_cast<std::size_t>(value));
  // Every sub-directory lists at least "..": a listing without a single
  // record is the display's answer for a directory that is not there. Only
  // a storage's own top can be empty.
  std::string wire;
  if (rows->empty() && (!WirePath(directory, &wire) || wire != "\\"))
    return {EOutcome::Failed, kStatusNoContent};
  return {EOutcome::Done, ""};
}

Outcome CopyFile(CSession& session, const std::string& deviceFile, const std::string& localFile) {
  // A file that could not be written would be fetched for nothing.
  if (!IsFolder(LocalFolderOf(localFile))) return {EOutcome::Failed, kCreateFileError};
  const std::uint8_t* buffer = nullptr;
  const std::int32_t value = session.Request(
      WM_DEV_COPY, reinterpret_cast<WPARAM>(deviceFile.c_str()), 0, WM_DEV_COPIED, &buffer);
  const CopiedFile file = CopyOutcome(value, buffer);
  if (file.kind == EOutcome::Lost) return {file.kind, kStatusClosed};
  if (file.kind == EOutcome::Failed) return {file.kind, kCopyError};
  if (!WriteFileAtomically(localFile, file.content, file.size))
    return {EOutcome::Failed, kCreateFileError};
  return {EOutcome::Done, kCopySucceeded};
}

Outcome PasteFile(CSession& session, const std::string& localFile,
                  const std::string& deviceDirectory) {
  const std::string_view name = LocalFileName(localFile);
  if (name.empty() || !PasteNameFits(name)) return {EOutcome::Failed, kCantPaste};
  if (!IsRegularFile(localFile)) return {EOutcome::Failed, kPasteError};
  const std::int32_t value =
      session.Request(WM_DEV_PASTE, reinterpret_cast<WPARAM>(localFile.c_str()),
                      reinterpret_cast<LPARAM>(deviceDirectory.c_str()), WM_DEV_PASTED);
  const EOutcome outcome = PasteOutcome(value);
  if (outcome == EOutcome::Lost) return {outcome, kStatusClosed};
  if (outcome == EOutcome::Failed) return {outcome, kPasteError};
  return {outcome, kPasteSucceeded};
}

}  // namespace dotlink
