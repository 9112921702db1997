// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/brlapi_server.h"

#include <brlapi.h>
#include <brlapi_protocol.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dotlink {

namespace {

// SIGPIPE held back from the calling thread for the length of one exchange
// with the server: libbrlapi writes to its socket with a plain send(), and a
// server that has gone away would otherwise end the program. A SIGPIPE that
// the exchange raised is taken back before the mask is restored; one that
// was pending before stays pending.
class CSigpipeHeld {
 public:
  CSigpipeHeld() {
    ::sigemptyset(&m_pipe);
    ::sigaddset(&m_pipe, SIGPIPE);
    m_bWasPending = IsPending();
    ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
  }
  ~CSigpipeHeld() {
    if (!m_bWasPending && IsPending()) {
      const timespec now{};
      ::sigtimedwait(&m_pipe, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
  }
  CSigpipeHeld(const CSigpipeHeld&) = delete;
  CSigpipeHeld& operator=(const CSigpipeHeld&) = delete;

 private:
  static bool IsPending() {
    sigset_t pending;
    ::sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGPIPE) == 1;
  }

  sigset_t m_pipe;
  sigset_t m_old;
  bool m_bWasPending = false;
};

// What a libbrlapi error means for Dotlink, in BrlAPI's own words.
BrailleServerError ErrorOf(const brlapi_error_t& error) {
  BrailleServerError result;
  switch (error.brlerrno) {
    case BRLAPI_ERROR_CONNREFUSED:
      result.kind = EBrailleServerError::NotRunning;
      break;
    case BRLAPI_ERROR_LIBCERR:
      // No socket file (no BRLTTY, or one without BrlAPI) or nobody on it.
      result.kind = error.libcerrno == ECONNREFUSED || error.libcerrno == ENOENT
                        ? EBrailleServerError::NotRunning
                        : EBrailleServerError::Other;
      break;
    case BRLAPI_ERROR_AUTHENTICATION:
      result.kind = EBrailleServerError::Refused;
      break;
    case BRLAPI_ERROR_DEVICEBUSY:
      result.kind = EBrailleServerError::Busy;
      break;
    default:
      result.kind = EBrailleServerError::Other;
      break;
  }
  std::array<char, 256> text{};
  ::brlapi_strerror_r(&error, text.data(), text.size());
  result.message = text.data();
  return result;
}

brlapi_error_t ErrorCode(int code) {
  brlapi_error_t error{};
  error.brlerrno = static_cast<decltype(error.brlerrno)>(code);
  return error;
}

class CBrlapiConnection final : public IBrailleConnection {
 public:
  CBrlapiConnection()
      : m_handleStore((::brlapi_getHandleSize() + sizeof(std::max_align_t) - 1) /
                      sizeof(std::max_align_t)) {}
  ~CBrlapiConnection() override {
    // Closing is what hands a suspended device back: BRLTTY resumes its
    // driver when the client that suspended it goes.
    if (m_bOpen) ::brlapi__closeConnection(Handle());
  }
  CBrlapiConnection(const CBrlapiConnection&) = delete;
  CBrlapiConnection& operator=(const CBrlapiConnection&) = delete;

  bool Open(const std::string& host, const std::string& auth, BrailleServerError* error);

  bool ReadDevice(BrailleServerDevice* device, BrailleServerError* error) override;
  bool Suspend(const std::string& driverName, BrailleServerError* error) override;
  bool Resume(BrailleServerError* error) override;

 private:
  brlapi_handle_t* Handle() { return reinterpret_cast<brlapi_handle_t*>(m_handleStore.data()); }

  // The failure of the libbrlapi call just made on this thread.
  bool Failed(BrailleServerError* error) const;
  // One request that the server answers with an acknowledgement.
  bool Exchange(brlapi_packetType_t type, const void* content, std::size_t size,
                BrailleServerError* error);

  static void OnException(brlapi_handle_t* handle, int code, brlapi_packetType_t type,
                          const void* packet, std::size_t size);

  std::vector<std::max_align_t> m_handleStore;
  bool m_bOpen = false;
  // Set when the server sent an exception (libbrlapi then closes the
  // connection); told instead of the end of file that follows.
  std::string m_strException;
  // A parameter's value: the largest packet BrlAPI sends.
  std::array<char, BRLAPI_MAXPACKETSIZE> m_value{};
};

bool CBrlapiConnection::Open(const std::string& host, const std::string& auth,
                             BrailleServerError* error) {
  const brlapi_connectionSettings_t settings{auth.empty() ? nullptr : auth.c_str(),
                                             host.empty() ? nullptr : host.c_str()};
  const CSigpipeHeld held;
  if (::brlapi__openConnection(Handle(), &settings, nullptr) == BRLAPI_INVALID_FILE_DESCRIPTOR) {
    Failed(error);
    // libbrlapi keeps the socket of a server that hung up during the
    // greeting; closing closes it (and nothing when there is none).
    ::brlapi__closeConnection(Handle());
    return false;
  }
  m_bOpen = true;
  // libbrlapi's own handler prints the exception and aborts the program.
  ::brlapi__setClientData(Handle(), this);
  ::brlapi__setExceptionHandler(Handle(), &CBrlapiConnection::OnException);
  return true;
}

void CBrlapiConnection::OnException(brlapi_handle_t* handle, int code, brlapi_packetType_t type,
                                    const void*, std::size_t) {
  auto* connection = static_cast<CBrlapiConnection*>(::brlapi__getClientData(handle));
  if (connection == nullptr) return;
  // brlapi_strexception is not used: it writes before its buffer for an
  // empty packet.
  const brlapi_error_t error = ErrorCode(code);
  connection->m_strException = "BrlAPI exception: " + ErrorOf(error).message + " (on a " +
                               ::brlapi_getPacketTypeName(type) + " request)";
}

bool CBrlapiConnection::Failed(BrailleServerError* error) const {
  *error = ErrorOf(brlapi_error);
  if (!m_strException.empty()) {
    error->kind = EBrailleServerError::Other;
    error->message = m_strException;
  }
  return false;
}

bool CBrlapiConnection::ReadDevice(BrailleServerDevice* device, BrailleServerError* error) {
  const CSigpipeHeld held;
  std::array<char, BRLAPI_MAXNAMELENGTH + 1> name{};
  const int nameSize = ::brlapi__getDriverName(Handle(), name.data(), name.size());
  if (nameSize < 0) return Failed(error);
  name.back() = '\0';

  const ssize_t identifierSize =
      ::brlapi__getParameter(Handle(), BRLAPI_PARAM_DEVICE_IDENTIFIER, 0, BRLAPI_PARAMF_GLOBAL,
                             m_value.data(), m_value.size());
  if (identifierSize < 0) return Failed(error);

  brlapi_param_deviceOnline_t online = 0;
  const ssize_t onlineSize = ::brlapi__getParameter(Handle(), BRLAPI_PARAM_DEVICE_ONLINE, 0,
                                                    BRLAPI_PARAMF_GLOBAL, &online, sizeof online);
  if (onlineSize < 0) return Failed(error);
  if (onlineSize != static_cast<ssize_t>(sizeof online)) {
    *error = {EBrailleServerError::Other,
              "the server's device-online value has " + std::to_string(onlineSize) + " bytes"};
    return false;
  }

  device->driverName = name.data();
  device->identifier.assign(m_value.data(), std::min<std::size_t>(identifierSize, m_value.size()));
  device->online = online != 0;
  return true;
}

// libbrlapi 0.8's brlapi__suspendDriver takes the lock of its single
// session's state and releases the handle's own instead, so the second
// suspend in a process waits forever for a lock nobody holds any more.
// Suspend and resume therefore go through its protocol layer on the
// connection's socket: the same packets, with nothing else in flight (this
// connection watches no parameter and takes no keys).
bool CBrlapiConnection::Suspend(const std::string& driverName, BrailleServerError* error) {
  if (driverName.size() > BRLAPI_MAXNAMELENGTH) {
    *error = ErrorOf(ErrorCode(BRLAPI_ERROR_INVALID_PARAMETER));
    return false;
  }
  // The magic number, the name's length and the name.
  std::array<unsigned char, sizeof(std::uint32_t) + 1 + BRLAPI_MAXNAMELENGTH> request{};
  const std::uint32_t magic = htonl(BRLAPI_DEVICE_MAGIC);
  std::memcpy(request.data(), &magic, sizeof magic);
  request[sizeof magic] = static_cast<unsigned char>(driverName.size());
  std::memcpy(request.data() + sizeof magic + 1, driverName.data(), driverName.size());
  return Exchange(BRLAPI_PACKET_SUSPENDDRIVER, request.data(), sizeof magic + 1 + driverName.size(),
                  error);
}

bool CBrlapiConnection::Resume(BrailleServerError* error) {
  return Exchange(BRLAPI_PACKET_RESUMEDRIVER, nullptr, 0, error);
}

bool CBrlapiConnection::Exchange(brlapi_packetType_t type, const void* content, std::size_t size,
                                 BrailleServerError* error) {
  const CSigpipeHeld held;
  const brlapi_fileDescriptor socket = ::brlapi__getFileDescriptor(Handle());
  if (socket == BRLAPI_INVALID_FILE_DESCRIPTOR) {
    if (!m_strException.empty()) return Failed(error);
    *error = ErrorOf(ErrorCode(BRLAPI_ERROR_EOF));
    return false;
  }
  if (::brlapi_writePacket(socket, type, content, size) < 0) return Failed(error);
  while (true) {
    brlapi_packetType_t answer = 0;
    const ssize_t answerSize = ::brlapi_readPacket(socket, &answer, m_value.data(), m_value.size());
    if (answerSize == -2) {
      *error = ErrorOf(ErrorCode(BRLAPI_ERROR_EOF));
      return false;
    }
    if (answerSize < 0) return Failed(error);
    if (answer == BRLAPI_PACKET_ACK) return true;
    if (answer == BRLAPI_PACKET_ERROR || answer == BRLAPI_PACKET_EXCEPTION) {
      std::uint32_t code = BRLAPI_ERROR_INVALID_PACKET;
      if (answerSize >= static_cast<ssize_t>(sizeof code)) {
        std::memcpy(&code, m_value.data(), sizeof code);
        code = ntohl(code);
      }
      *error = ErrorOf(ErrorCode(static_cast<int>(code)));
      return false;
    }
    // Anything else is not the answer; the answer follows it.
  }
}

}  // namespace

CBrlapiServer::CBrlapiServer(std::string host, std::string auth)
    : m_strHost(std::move(host)), m_strAuth(std::move(auth)) {}

std::unique_ptr<IBrailleConnection> CBrlapiServer::Connect(BrailleServerError* error) {
  auto connection = std::make_unique<CBrlapiConnection>();
  if (!connection->Open(m_strHost, m_strAuth, error)) return nullptr;
  return connection;
}

}  // namespace dotlink
