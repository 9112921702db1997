// SPDX-License-Identifier: GPL-3.0-or-later
// --trace FILE: every call across the HID-device seam, passed on to the
// backend in force (the system's, or an emulated one a test or --simulate
// installed) and written to a file as it happens (hid_trace_writer.h has
// the line format). Its events:
//
//   enumerate VVVV:PPPP COUNT PATH...   a look for bridges and what it found
//   unlisted VVVV:PPPP COUNT [PATH DRIVER]...
//                                       bridges plugged in but not listed:
//                                       claimed by another program (usbfs)
//                                       or held by no driver (none)
//   claim PATH [HOW...]                 a device opened (its interface claimed)
//   release                             that device closed
//   out REPORT                          an output report written
//   in REPORT                           an input report read (time-outs are
//                                       not written: they carry nothing)
//   set-feature REPORT                  a feature report sent
//   get-feature REPORT                  a feature report got
//   drop-output                         output not yet taken by the chip dropped
//   plugs-changed                       a bridge may have come or gone
//   error open REASON PATH              an open that failed: not-found,
//                                       access-denied, busy or other
//   error out REPORT / error in /       a call that returned -1 (with the
//   error set-feature REPORT /          report it was given, or for
//   error get-feature ID                get-feature the id asked for)
//
// HOW is the rest of the device's transport name where it says more than
// the door, such as why a bridge runs over hidraw.
#pragma once

#include <string>

#include "hiduart/hid_device.h"

namespace dotlink {

// Starts tracing into `path` (see CHidTraceWriter::Open): from now on
// HidBackend() is the tracing one. Call it, as SetHidBackend, while no
// bridge call is under way, and after the clock the program runs on is
// installed: the trace's time starts here. False, tracing nothing, with
// the errno value in `error` (may be null).
bool StartHidTrace(const std::string& path, int* error = nullptr);
// Ends tracing, as SetHidBackend while no bridge call is under way. A device
// opened under the trace is traced until it is closed; the file is closed
// with the last of them.
void StopHidTrace();

// For HidBackend(): the tracing backend over `inner` while a trace runs,
// otherwise `inner` itself.
IHidBackend& TracedHidBackend(IHidBackend& inner);

// A trace for the life of a scope.
class CScopedHidTrace {
 public:
  CScopedHidTrace() = default;
  ~CScopedHidTrace() {
    if (m_bStarted) StopHidTrace();
  }
  CScopedHidTrace(const CScopedHidTrace&) = delete;
  CScopedHidTrace& operator=(const CScopedHidTrace&) = delete;

  bool Start(const std::string& path, int* error) {
    m_bStarted = StartHidTrace(path, error);
    return m_bStarted;
  }

 private:
  bool m_bStarted = false;
};

}  // namespace dotlink
