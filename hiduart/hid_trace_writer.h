// SPDX-License-Identifier: GPL-3.0-or-later
// The trace file: one line per event at the HID-device seam, so a user whose
// display misbehaves can send us what went to and from it. The format is
// stable (the manual pages document it) and plain enough for grep:
//
//   # dotlink trace 1
//   1.250 default enumerate 10c4:ea80 1 /dev/hidraw3
//   3.004 hidraw claim /dev/hidraw3
//   3.117 hidraw set-feature 41 01
//   812.406 hidraw out 04 55 aa 01 00
//   813.522 hidraw in 02 ff ff
//
// The first line names the format and its version. Every other line is
// TIME TRANSPORT EVENT FIELDS..., one space apart: TIME is milliseconds
// since the trace began, to the microsecond, on dotlink::Clock() (so a test
// in virtual time gets exact figures); TRANSPORT is the door the device is
// reached through ("hidraw", "usb"), or on lines about the bus rather than
// one device what DOTLINK_TRANSPORT asked for ("hidraw", "usb", "default").
// A report is written in two-digit hex, its report id first; for the
// chip's data reports (ids 01 to 3f) the id is the count of bytes after
// it. Paths are one field each, a byte that is a space, not printable ASCII
// or '%' written as %XX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/file_descriptor.h"

namespace dotlink {

constexpr const char* kHidTraceHeader = "# dotlink trace 1\n";

class CHidTraceWriter {
 public:
  // Creates or truncates `path` and writes the first line; the trace's time
  // starts now. The file is the user's alone (0600), an existing regular
  // file made so too: it will hold every byte of the user's files. False
  // with the errno value in `error` (may be null).
  bool Open(const std::string& path, int* error);

  // One line, written when it goes out of scope. Holds the writer's lock
  // meanwhile, so lines from the worker and the window's thread never mix;
  // each line is one write(2), so a crash loses no line written before it,
  // and none waits for the disk (no fsync).
  class CLine {
   public:
    CLine(CHidTraceWriter& writer, std::string_view transport, std::string_view event);
    ~CLine();
    CLine(const CLine&) = delete;
    CLine& operator=(const CLine&) = delete;

    // " word" as it is: the writer's own words.
    CLine& Word(std::string_view word);
    // " path", escaped to one field.
    CLine& Path(std::string_view path);
    CLine& Number(std::uint64_t number);
    // " vvvv:pppp".
    CLine& Ids(std::uint16_t vendorId, std::uint16_t productId);
    // " 3f 41 42 ...".
    CLine& Hex(const std::uint8_t* bytes, std::size_t length);
    // " text" to the end of the line as it is, but for control characters
    // and '%' (escaped as %XX): free words that may hold spaces.
    CLine& Rest(std::string_view text);

   private:
    std::lock_guard<std::mutex> m_lock;
    std::string& m_text;
    int m_fd;
  };

 private:
  std::mutex m_mutex;
  CFileDescriptor m_file;
  TimeNs m_start = 0;
  std::string m_line;  // reused by every line
};

}  // namespace dotlink
