// SPDX-License-Identifier: GPL-3.0-or-later
// BRLTTY's BrlAPI through libbrlapi, behind the braille-server seam
// (worker/braille_server.h).
//
// Each connection has a libbrlapi handle of its own (the brlapi__ calls),
// so two connections, or two threads, never share libbrlapi's single
// session. Every failure comes back as a result: libbrlapi's exceptions
// (the server's asynchronous protocol errors) end the connection instead of
// the program, and a server that went away cannot kill the program with
// SIGPIPE.
//
// libbrlapi waits for every answer without a time-out: the server's
// greeting and its answer to the key while connecting, and the answer to
// each request after. BRLTTY answers at once, except that a suspend or a
// resume waits for its core thread to close or open the device (a few
// milliseconds to suspend, half a second to resume with its TTY driver); a
// BRLTTY that hangs holds the calling thread until it answers or dies,
// which fails the call.
#pragma once

#include <memory>
#include <string>

#include "worker/braille_server.h"

namespace dotlink {

class CBrlapiServer final : public IBrailleServer {
 public:
  // `host` in BrlAPI's syntax ("127.0.0.1:5" is TCP port 4101 + 5 there,
  // ":0" the local socket 0) and `auth` as BRLAPI_AUTH takes it ("none",
  // "keyfile:PATH"); empty leaves each to libbrlapi, which takes BRLAPI_HOST
  // and BRLAPI_AUTH, else its local socket and its installation's default
  // (the key file /etc/brlapi.key, and polkit).
  explicit CBrlapiServer(std::string host = {}, std::string auth = {});

  std::unique_ptr<IBrailleConnection> Connect(BrailleServerError* error) override;

 private:
  std::string m_strHost;
  std::string m_strAuth;
};

}  // namespace dotlink
