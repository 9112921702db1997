// SPDX-License-Identifier: GPL-3.0-or-later
// `dotlink --verbose`: what the window does with the bridge, on standard
// error, in plain words. Off unless the command line turns it on; tests
// install a sink that keeps the lines.
#pragma once

#include <functional>
#include <string>

using VerboseSink = std::function<void(const std::string& line)>;

// Where the lines go; an empty sink (the default) drops them.
void SetVerboseSink(VerboseSink sink);
// Standard error, each line prefixed with the program's name.
VerboseSink StandardErrorSink();
void VerboseLog(const std::string& line);
