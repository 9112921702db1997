// SPDX-License-Identifier: GPL-3.0-or-later
// dotlink-cli as a whole: the command line in, the exit status out. The
// program's main only calls this.
#pragma once

namespace dotlink {

int RunDotlinkCli(int argc, const char* const* argv);

}  // namespace dotlink
