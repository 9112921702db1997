// The request handlers: each turns one request into a chain of exchanges
// (send the request, wait until the display is ready, fetch the result) and
// posts exactly one result message, whatever happens.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/device_path.h"
#include "worker/device_thread.h"

namespace {

// Owns a file descriptor for the length of one request.
class CFileHandle {
 public:
  explicit CFileHandle(int fd) : m_fd(fd) {}
  ~CFileHandle() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Opens a local file for reading so that nobody else holds it: read-only,
// with an exclusive advisory lock taken without waiting. -1 on failure.
int OpenExclusive(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until `size` bytes or the end of the file. -1 on a read error.
long ReadFully(int fd, std::uint8_t* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, into + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

}  // namespace

bool CDeviceThread::Assemble(int pair, const std::string& payload) {
  if (kCodeLength + payload.size() > kTransferBufferSize) return false;
  std::memcpy(m_pBuffer, m_codes[2 * pair], kCodeLength);
  std::memcpy(m_pBuffer + kCodeLength, payload.data(), payload.size());
  m_nLength = static_cast<std::uint32_t>(kCodeLength + payload.size());
  return true;
}

bool CDeviceThread::AssembleWrite(int pair, int fd) {
  // Code, one length byte, the path, then the whole content. A file that does
  // not fit is refused rather than cut: a cut file the display reports as
  // stored would be a loss reported as success.
  const std::size_t head = kCodeLength + 1 + m_strPath.size();
  std::memcpy(m_pBuffer, m_codes[2 * pair], kCodeLength);
  m_pBuffer[kCodeLength] = static_cast<std::uint8_t>(m_strPath.size());
  std::memcpy(m_pBuffer + kCodeLength + 1, m_strPath.data(), m_strPath.size());
  std::size_t room = kTransferBufferSize - head;
  if (room > kReplyMax) room = kReplyMax;
  const long content = ReadFully(fd, m_pBuffer + head, room);
  if (content < 0) return false;
  if (static_cast<std::size_t>(content) == room) {
    std::uint8_t probe = 0;
    const long more = ReadFully(fd, &probe, 1);
    if (more != 0) return false;  // longer than the room left, or a read error
  }
  m_nLength = static_cast<std::uint32_t>(head + static_cast<std::size_t>(content));
  return true;
}

void CDeviceThread::OnOpenDevice() {
  const bool connected = SendCommand(CMD_CONNECT);
  PostResult(WM_DEV_OPENED, 0, connected ? 0 : -1);
}

void CDeviceThread::OnListDirectory(const char* path) {
  std::int32_t status = -1;
  m_strPath = path != nullptr ? path : "";
  if (m_port.IsOpen()) {
    status = 0;
    int pair = -1;
    if (m_strPath == "\\") {
      pair = CMD_LIST_ROOT;
      m_strPath.clear();
    } else if (!m_strPath.empty()) {
      m_strPath.erase(0, 1);
      switch (dotlink::StorageOf(m_strPath)) {
        case dotlink::EStorage::UDisk:
          pair = CMD_LIST_UDISK;
          break;
        case dotlink::EStorage::SDCard:
          pair = CMD_LIST_SD;
          break;
        case dotlink::EStorage::None:
          break;
      }
      dotlink::StripStorageName(m_strPath);
      // The display names a storage's root "\" and other directories without
      // a trailing backslash.
      if (m_strPath.size() > 1 && m_strPath.back() == '\\') m_strPath.pop_back();
    }
    if (pair >= 0 && Assemble(pair, m_strPath) && SendCommand(pair) &&
        WaitReady(CMD_READY, kListReadyTries)) {
      FetchResult(pair + 1, status);
    }
    status = Outcome(status);
  }
  PostResult(WM_DEV_LISTED, reinterpret_cast<WPARAM>(m_pBuffer), status);
}

void CDeviceThread::OnCopyFile(const char* path, UINT resultMessage) {
  std::int32_t status = -1;
  if (m_port.IsOpen()) {
    m_strPath = path != nullptr ? path : "";
    status = 0;
    int pair = -1;
    if (!m_strPath.empty()) {
      m_strPath.erase(0, 1);
      const dotlink::EStorage storage = dotlink::StorageOf(m_strPath);
      if (storage != dotlink::EStorage::None)
        pair = storage == dotlink::EStorage::UDisk ? CMD_READ_UDISK : CMD_READ_SD;
      dotlink::StripStorageName(m_strPath);
    }
    if (pair >= 0 && Assemble(pair, m_strPath) && SendCommand(pair) &&
        WaitReady(CMD_READY, kTransferReadyTries)) {
      FetchResult(pair + 1, status);
      // A reply that filled the whole read may have been cut: the file can be
      // longer than what arrived, so it is not handed out as the file.
      if (static_cast<std::uint32_t>(status) >= kReplyMax) status = 0;
    }
    status = Outcome(status);
  }
  PostResult(resultMessage, reinterpret_cast<WPARAM>(m_pBuffer), status);
}

void CDeviceThread::OnPasteFile(const char* localPath, const char* directory) {
  std::int32_t status = -1;
  if (m_port.IsOpen()) {
    status = 0;
    const std::string filePath = localPath != nullptr ? localPath : "";
    m_strPath = directory != nullptr ? directory : "";
    int pair = -1;
    if (m_strPath.size() > 1) {  // nothing can be pasted at the top level
      m_strPath.erase(0, 1);
      const dotlink::EStorage storage = dotlink::StorageOf(m_strPath);
      if (storage != dotlink::EStorage::None)
        pair = storage == dotlink::EStorage::UDisk ? CMD_WRITE_UDISK : CMD_WRITE_SD;
      dotlink::StripStorageName(m_strPath);
      m_strPath += dotlink::LocalFileName(filePath);
      dotlink::UpperCaseAscii(m_strPath);
    }
    // The length byte cannot name a longer path: the display would store the
    // file under a cut name.
    bool assembled = false;
    if (pair >= 0 && m_strPath.size() <= kMaxWritePath) {
      const CFileHandle file(OpenExclusive(filePath.c_str()));
      assembled = file.Get() >= 0 && AssembleWrite(pair, file.Get());
    }  // the file is closed before the display is spoken to
    if (assembled && SendCommand(pair) && WaitReady(CMD_READY, kTransferReadyTries)) {
      FetchResult(pair + 1, status);
    }
    status = Outcome(status);
  }
  PostResult(WM_DEV_PASTED, reinterpret_cast<WPARAM>(m_pBuffer), status);
}
