// SPDX-License-Identifier: GPL-3.0-or-later
// One request to the display in the command line's terms: what became of
// it and the line that tells the user: the window's texts, followed by the
// reason where the system gave one.
#pragma once

#include <string>
#include <vector>

#include "cli/session.h"
#include "link/listing_records.h"
#include "worker/request_outcome.h"

namespace dotlink {

struct Outcome {
  EOutcome kind;
  std::string text;  // "" for a listing that succeeded
};

// Lists a directory in the window's form (\U Disk\BOOKS\, \ for the
// storages). "no content" when it failed, "Not Open!" when the connection
// was lost.
Outcome ListDirectory(IDisplaySession& session, const std::string& directory,
                      std::vector<ListingRow>* rows);

// Copies a display file into `localFile`, which is written whole or not at
// all (an existing file stays as it was on failure). Whether the file can be
// written is checked before anything is fetched. An empty reply is checked
// against the listing of the file's directory: a file that is not there is
// an error, not an empty file.
Outcome CopyFile(IDisplaySession& session, const std::string& deviceFile,
                 const std::string& localFile);

// Pastes a local file into a display directory under its own name. What the
// worker would refuse (a name that does not fit 8.3, anything but a regular
// file: a FIFO would hold the worker forever, a path or content the request
// cannot carry) is refused here first, with its reason.
Outcome PasteFile(IDisplaySession& session, const std::string& localFile,
                  const std::string& deviceDirectory);

}  // namespace dotlink
