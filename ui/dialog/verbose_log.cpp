// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/verbose_log.h"

#include <cstdio>
#include <utility>

namespace {

// Set once at start-up (or by a test) before the dialog runs; used on the
// window's thread only.
VerboseSink& Sink() {
  static VerboseSink sink;
  return sink;
}

}  // namespace

void SetVerboseSink(VerboseSink sink) { Sink() = std::move(sink); }

VerboseSink StandardErrorSink() {
  return [](const std::string& line) { std::fprintf(stderr, "dotlink: %s\n", line.c_str()); };
}

void VerboseLog(const std::string& line) {
  if (Sink()) Sink()(line);
}
