// SPDX-License-Identifier: GPL-3.0-or-later
// dotlink-cli: lists, copies and pastes display files from a terminal. It is
// a client of the device worker exactly as the window is: it connects the
// same way and sends the same requests.
#include "base/translation.h"
#include "cli/program.h"

int main(int argc, char** argv) {
  dotlink::SetUpTranslation();
  return dotlink::RunDotlinkCli(argc, argv);
}
