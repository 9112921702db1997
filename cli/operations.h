// One request to the display in the command line's terms: what became of
// it and the text that tells the user, the window's texts throughout.
#pragma once

#include <string>
#include <vector>

#include "cli/session.h"
#include "link/listing_records.h"
#include "worker/request_outcome.h"

namespace dotlink {

struct Outcome {
  EOutcome kind;
  const char* text;  // "" for a listing that succeeded
};

// Lists a directory in the window's form (\U Disk\BOOKS\, \ for the
// storages). "no content" when it failed, "Not Open!" when the connection
// was lost.
Outcome ListDirectory(CSession& session, const std::string& directory,
                      std::vector<ListingRow>* rows);

// Copies a display file into `localFile`, which is written whole or not at
// all (an existing file stays as it was on failure).
Outcome CopyFile(CSession& session, const std::string& deviceFile, const std::string& localFile);

// Pastes a local file into a display directory under its own name. A name
// that does not fit 8.3 and anything but a regular file are refused before
// the request: a FIFO would hold the worker forever.
Outcome PasteFile(CSession& session, const std::string& localFile,
                  const std::string& deviceDirectory);

}  // namespace dotlink
