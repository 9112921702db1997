// SPDX-License-Identifier: GPL-3.0-or-later
#include "hiduart/hid_trace_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

namespace dotlink {

namespace {

// Room for the longest line of a report (64 bytes in hex and the words
// before them) and an enumeration of a few bridges, so lines do not allocate.
constexpr std::size_t kLineReserve = 1024;

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& text, std::uint8_t byte) {
  text += kHexDigits[byte >> 4];
  text += kHexDigits[byte & 0x0f];
}

// Writes all of `text`, as far as the system takes it: a line the disk
// refuses is lost, and the transfer goes on.
void WriteWhole(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

bool CHidTraceWriter::Open(const std::string& path, int* error) {
  CFileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  struct stat status {};
  // An existing file keeps its mode through open(2); one others could read
  // is made private before a byte goes in. A terminal or a pipe is left as
  // it is.
  if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 ||
      (S_ISREG(status.st_mode) && (status.st_mode & 077) != 0 && ::fchmod(file.Get(), 0600) != 0)) {
    if (error != nullptr) *error = errno;
    return false;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_file = std::move(file);
  m_start = Clock().Now();
  m_line.reserve(kLineReserve);
  m_line = kHidTraceHeader;
  WriteWhole(m_file.Get(), m_line);
  return true;
}

CHidTraceWriter::CLine::CLine(CHidTraceWriter& writer, std::string_view transport,
                              std::string_view event)
    : m_lock(writer.m_mutex), m_text(writer.m_line), m_fd(writer.m_file.Get()) {
  // Taken under the lock, so the file's times never go back.
  const TimeNs elapsed = Clock().Now() - writer.m_start;
  const std::int64_t us = (elapsed < 0 ? -elapsed : elapsed) / 1000;
  char time[32];
  std::snprintf(time, sizeof time, "%s%" PRId64 ".%03" PRId64, elapsed < 0 ? "-" : "", us / 1000,
                us % 1000);
  m_text.assign(time);
  m_text += ' ';
  m_text.append(transport);
  m_text += ' ';
  m_text.append(event);
}

CHidTraceWriter::CLine::~CLine() {
  m_text += '\n';
  if (m_fd >= 0) WriteWhole(m_fd, m_text);
}

CHidTraceWriter::CLine& CHidTraceWriter::CLine::Word(std::string_view word) {
  m_text += ' ';
  m_text.append(word);
  return *this;
}

CHidTraceWriter::CLine& CHidTraceWriter::CLine::Path(std::string_view path) {
  m_text += ' ';
  for (const char c : path) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte <= ' ' || byte >= 0x7f || byte == '%') {
      m_text += '%';
      AppendHexByte(m_text, byte);
    } else {
      m_text += c;
    }
  }
  return *this;
}

CHidTraceWriter::CLine& CHidTraceWriter::CLine::Number(std::uint64_t number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, " %" PRIu64, number);
  m_text.append(digits);
  return *this;
}

CHidTraceWriter::CLine& CHidTraceWriter::CLine::Ids(std::uint16_t vendorId,
                                                    std::uint16_t productId) {
  char ids[16];
  std::snprintf(ids, sizeof ids, " %04x:%04x", vendorId, productId);
  m_text.append(ids);
  return *this;
}

CHidTraceWriter::CLine& CHidTraceWriter::CLine::Hex(const std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    m_text += ' ';
    AppendHexByte(m_text, bytes[i]);
  }
  return *this;
}

CHidTraceWriter::CLine& CHidTraceWriter::CLine::Rest(std::string_view text) {
  m_text += ' ';
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < ' ' || byte == 0x7f || byte == '%') {
      m_text += '%';
      AppendHexByte(m_text, byte);
    } else {
      m_text += c;
    }
  }
  return *this;
}

}  // namespace dotlink
