// SPDX-License-Identifier: GPL-3.0-or-later
// dotlink: the window program.
#include "ui/automation/dotlink_app.h"

int main(int argc, char** argv) {
  CDotlinkApp theApp;
  return theApp.Run(argc, argv);
}
