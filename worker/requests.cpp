// SPDX-License-Identifier: GPL-3.0-or-later
// The request handlers: each turns one request into a chain of exchanges
// (send the request, wait until the display is ready, fetch the result) and
// posts exactly one result message, whatever happens.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/local_file.h"
#include "link/device_path.h"
#include "link/paste_check.h"
#include "link/paste_limits.h"
#include "worker/device_thread.h"
#include "worker/request_outcome.h"

namespace {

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
  // stored would be a loss reported as success. Whatever size was checked
  // before, only the bytes read here count: the file may have grown since.
  const std::size_t head = kCodeLength + 1 + m_strPath.size();
  std::memcpy(m_pBuffer, m_codes[2 * pair], kCodeLength);
  m_pBuffer[kCodeLength] = static_cast<std::uint8_t>(m_strPath.size());
  std::memcpy(m_pBuffer + kCodeLength + 1, m_strPath.data(), m_strPath.size());
  const std::size_t room = dotlink::PasteContentRoom(m_strPath.size());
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

template <class Chain>
bool CDeviceThread::RunWhole(Chain chain) {
  for (int attempt = 0; attempt < kHeldUpTries && !Stopping(); ++attempt) {
    m_port.ResetHoldUps();
    chain();
    if (!m_port.HeldUp()) return true;
    ++m_nHeldUpTries;
  }
  return Stopping();
}

void CDeviceThread::OnOpenDevice() {
  bool connected = SendCommand(CMD_CONNECT);
  if (!connected && !Stopping() && m_bMayBorrow && !m_loan.IsBorrowed() &&
      !m_port.Probe().claimedBridges.empty()) {
    connected = BorrowAndConnect();
  }
  PostResult(WM_DEV_OPENED, 0, connected ? 0 : -1);
}

bool CDeviceThread::BorrowAndConnect() {
  const dotlink::ProbeReport refused = m_port.Probe();
  dotlink::LoanOutcome outcome = m_loan.Borrow(
      refused.claimedBridges, [this] { PostResult(WM_DEV_BORROWING, 0, 0); }, &m_stop);
  bool connected = false;
  bool takenBack = true;
  if (outcome.state == dotlink::ELoan::Borrowed) {
    // BRLTTY has let go of the interface, leaving it without a driver: the
    // USB transport lists the bridge now, hidraw does not.
    connected = m_port.Enumerate() && SendCommand(CMD_CONNECT);
    if (!connected) {
      outcome.state = m_port.Probe().noDriver != 0 ? dotlink::ELoan::LentUnreachable
                                                   : dotlink::ELoan::LentNoAnswer;
      m_port.Close();
      takenBack = m_loan.GiveBack();
      m_port.Enumerate();
    }
  }
  const std::lock_guard<std::mutex> lock(m_loanMutex);
  m_loanReport.asked = outcome;
  m_loanReport.borrowed = connected;
  m_loanReport.notTakenBack = !takenBack;
  return connected;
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
    } else {
      switch (dotlink::ListingWirePath(path != nullptr ? path : "", &m_strPath)) {
        case dotlink::EStorage::UDisk:
          pair = CMD_LIST_UDISK;
          break;
        case dotlink::EStorage::SDCard:
          pair = CMD_LIST_SD;
          break;
        case dotlink::EStorage::None:
          break;
      }
    }
    // A path cut by a hold-up names another directory, and a listing that
    // lost bytes misses names: neither is shown.
    const bool whole = RunWhole([&] {
      status = 0;
      if (pair >= 0 && Assemble(pair, m_strPath) && SendCommand(pair) &&
          WaitReady(CMD_READY, kListReadyTries)) {
        FetchResult(pair + 1, status);
      }
    });
    status = Outcome(whole ? status : dotlink::kResultHeldUp);
  }
  PostResult(WM_DEV_LISTED, reinterpret_cast<WPARAM>(m_pBuffer), status);
}

void CDeviceThread::OnCopyFile(const char* path, UINT resultMessage) {
  std::int32_t status = -1;
  if (m_port.IsOpen()) {
    status = 0;
    int pair = -1;
    const dotlink::EStorage storage =
        dotlink::FileWirePath(path != nullptr ? path : "", &m_strPath);
    if (storage != dotlink::EStorage::None)
      pair = storage == dotlink::EStorage::UDisk ? CMD_READ_UDISK : CMD_READ_SD;
    // A reply that lost bytes on the way in is a file with a hole: it is
    // fetched again, and never handed out.
    const bool whole = RunWhole([&] {
      status = 0;
      if (pair >= 0 && Assemble(pair, m_strPath) && SendCommand(pair) &&
          WaitReady(CMD_READY, kTransferReadyTries)) {
        FetchResult(pair + 1, status);
        // A reply that filled the whole read may have been cut: the file can be
        // longer than what arrived, so it is not handed out as the file.
        if (static_cast<std::uint32_t>(status) >= kReplyMax) status = 0;
      }
    });
    status = Outcome(whole ? status : dotlink::kResultHeldUp);
  }
  PostResult(resultMessage, reinterpret_cast<WPARAM>(m_pBuffer), status);
}

void CDeviceThread::OnPasteFile(const char* localPath, const char* directory) {
  std::int32_t status = -1;
  if (m_port.IsOpen()) {
    status = 0;
    const std::string filePath = localPath != nullptr ? localPath : "";
    int pair = -1;
    // The same rule the batch checked, for a request that comes without the
    // batch; the content is judged as it is read.
    const dotlink::PasteCheck check = dotlink::CheckPaste(
        directory != nullptr ? directory : "", dotlink::LocalFileName(filePath), &m_strPath);
    if (check.CanGo())
      pair = check.storage == dotlink::EStorage::UDisk ? CMD_WRITE_UDISK : CMD_WRITE_SD;
    // A request cut by a hold-up leaves the display with the part that came,
    // stored under the file's name: the display's answer to it is waited
    // for, then the whole file goes again and replaces it.
    const bool whole = RunWhole([&] {
      status = 0;
      bool assembled = false;
      if (pair >= 0) {
        // Regular files only, opened without blocking: a FIFO would hold the
        // worker for good. Each try reads the file afresh, as the reply to the
        // last one took the transfer buffer.
        const dotlink::CFileDescriptor file = dotlink::OpenForReading(filePath);
        assembled = file.IsOpen() && AssembleWrite(pair, file.Get());
      }  // the file is closed before the display is spoken to
      if (assembled && SendCommand(pair) && WaitReady(CMD_READY, kTransferReadyTries)) {
        FetchResult(pair + 1, status);
      }
    });
    status = Outcome(whole ? status : dotlink::kResultHeldUp);
  }
  PostResult(WM_DEV_PASTED, reinterpret_cast<WPARAM>(m_pBuffer), status);
}
