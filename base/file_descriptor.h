// SPDX-License-Identifier: GPL-3.0-or-later
// CFileDescriptor: owns one open file descriptor for the length of one
// operation and closes it when it goes.
#pragma once

namespace dotlink {

class CFileDescriptor {
 public:
  CFileDescriptor() = default;
  explicit CFileDescriptor(int fd) : m_fd(fd) {}
  ~CFileDescriptor() { Close(); }
  CFileDescriptor(CFileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  CFileDescriptor& operator=(CFileDescriptor&& other) noexcept;
  CFileDescriptor(const CFileDescriptor&) = delete;
  CFileDescriptor& operator=(const CFileDescriptor&) = delete;

  int Get() const { return m_fd; }
  bool IsOpen() const { return m_fd >= 0; }
  // Closes now and reports whether the close succeeded: a failed close can
  // mean that written bytes never reached the disk. False when nothing was
  // open.
  bool Close();

 private:
  int m_fd = -1;
};

}  // namespace dotlink
