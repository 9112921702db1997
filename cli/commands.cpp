// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include <cstdint>
#include <cstdio>

#include "base/translation.h"
#include "cli/cli_paths.h"
#include "cli/display_names.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/report.h"
#include "cli/transfer.h"
#include "worker/request_outcome.h"
#include "worker/transfer_batch.h"

namespace dotlink {

int RunList(IDisplaySession& session, const std::string& typedDirectory) {
  const std::string directory = DeviceDirectory(typedDirectory);
  const std::uint8_t* reply = nullptr;
  // List fills `reply`, and ListingResult reads the returned value and reply together to give the
  // outcome and rows.
  const std::int32_t value = session.List(directory, &reply);
  const Listing listing = ListingResult(directory, value, reply);
  if (listing.kind == EOutcome::Lost) {
    // The window shows a connection lost during a listing as "Not Open!".
    std::fprintf(stderr, "%s\n", Tr(kStatusNotOpen));
    return kExitNoDisplay;
  }
  // Any outcome other than Done or Lost gives the no-content message and a failed exit status.
  if (listing.kind != EOutcome::Done) {
    std::fprintf(stderr, "%s\n", Tr(kStatusNoContent));
    return kExitFailed;
  }
  for (const ListingRow& row : listing.rows)
    std::printf("%s\t%s\n", row.kind.c_str(), Shown(row.name, stdout).c_str());
  // The listing had come; it is shown, but the exit status says Ctrl+C.
  return InterruptRequested() ? Interrupted() : kExitOk;
}

int RunGet(IDisplaySession& session, const std::string& typedFile, const std::string& localFile,
           EReplace replace, const CProgress& progress) {
  // ParseCommandLine has already turned away text ending in a separator, so DeviceFile names a
  // file here.
  CTransferBatch batch = CTransferBatch::CopyFile(DeviceFile(typedFile), localFile, true);
  // The third argument is true for get -r and for a put of more than one file, and false for a
  // single get.
  return RunTransfer(session, batch, false, replace, progress);
}

int RunGetTree(IDisplaySession& session, const std::string& typedDirectory,
               const std::string& localFolder, EReplace replace, const CProgress& progress) {
  CTransferBatch batch = CTransferBatch::CopyTree(DeviceDirectory(typedDirectory), localFolder);
  return RunTransfer(session, batch, true, replace, progress);
}

int RunPut(IDisplaySession& session, const std::vector<std::string>& operands, EReplace replace,
           const CProgress& progress) {
  const std::string directory = DeviceDirectory(operands.back());
  // Every operand but the last is a local file; the parser's demand for two or more operands keeps
  // this list from being empty.
  const std::vector<std::string> files(operands.begin(), operands.end() - 1);
  // Replacing needs no names; asking or skipping needs the directory's.
  CTransferBatch batch = replace == EReplace::Always
                             ? CTransferBatch::Paste(files, directory, {})
                             : CTransferBatch::PasteListingFirst(files, directory);
  // A put of one file runs with the same false as a single get.
  return RunTransfer(session, batch, files.size() > 1, replace, progress);
}

}  // namespace dotlink
