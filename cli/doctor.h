// SPDX-License-Identifier: GPL-3.0-or-later
// `dotlink-cli doctor`: one run that tells what this desk has, for the user
// and for whoever helps them, one fact per line on standard output in plain
// text, each line starting with a word a screen reader speaks first: "ok:",
// "problem:" (and what to do) or "note:" (neither, or a fact that cannot be
// known here). In order: the bridges plugged in, each with the driver that
// holds its interface (and which process, for usbfs) and whether this user
// may open its device nodes; the udev rule; BRLTTY; RealtimeKit; the
// transport; each bridge's chip; last, the connect probe.
#pragma once

#include <string>
#include <vector>

#include "cli/doctor_facts.h"

namespace dotlink {

// The report's lines, in the user's language, without newlines.
std::vector<std::string> DoctorReport(const DoctorFacts& facts);

// Gathers the facts, prints the report; kExitOk when a display answered the
// probe, kExitNoDisplay otherwise.
int RunDoctor(bool mayBorrow, bool verbose);

}  // namespace dotlink
