// SPDX-License-Identifier: GPL-3.0-or-later
// A real BRLTTY of the test's own, as a child process: its TTY driver on a
// pseudo-terminal the test holds, BrlAPI on a loopback TCP port of its own,
// and nothing else (no screen, no speech, no tunes, no start message); its
// files and log in a temporary folder. Several may run at once. It ends with
// the object, or with the test process.
//
// BRLTTY runs in real time, so every wait here polls on dotlink::Clock()
// (the real one in these tests) with a generous bound.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"

namespace brltty_test {

// How long a wait for BRLTTY may take before the test fails: long enough
// for a busy two-core machine, short enough that a fault does not hold the
// run up.
constexpr dotlink::TimeNs kBrlttyWait = dotlink::Ms(15'000);

// The BRLTTY program; empty when it is not installed.
std::string BrlttyProgram();

// BrlAPI's host ("127.0.0.1:N") for a loopback TCP port nobody listens on.
std::string UnusedBrlapiHost();

// Polls `condition` until it holds or `limit` has passed; whether it held.
bool AwaitCondition(const std::function<bool()>& condition, dotlink::TimeNs limit = kBrlttyWait);

class CBrltty {
 public:
  CBrltty() = default;
  ~CBrltty();
  CBrltty(const CBrltty&) = delete;
  CBrltty& operator=(const CBrltty&) = delete;

  // Starts BRLTTY with `apiAuth` as its BrlAPI authorisation ("none",
  // "keyfile:PATH") and waits until a client with `clientAuth` reads its
  // driver online; false with the reason (and BRLTTY's log) otherwise.
  bool Start(const std::string& apiAuth, const std::string& clientAuth, std::string* problem);

  // BrlAPI's host for it: "127.0.0.1:N", TCP port 4101 + N.
  const std::string& Host() const { return m_strHost; }
  const std::string& Terminal() const { return m_strTerminal; }
  const std::filesystem::path& Folder() const { return m_folder; }
  pid_t Pid() const { return m_pid; }

  // Whether BRLTTY has the pseudo-terminal open now (its /proc fd links).
  bool HoldsTerminal();
  // Waits until it holds the terminal (`held`) or has let it go.
  bool AwaitTerminal(bool held);

  // Ends BRLTTY at once (SIGKILL) and reaps it.
  void Kill();
  // Closes the terminal's master side: the device is gone for good.
  void CloseTerminal();

  std::string Log() const;

 private:
  // Reads what BRLTTY wrote to the terminal, so its writes never block.
  void Drain();

  std::filesystem::path m_folder;
  std::string m_strHost;
  std::string m_strTerminal;
  int m_master = -1;
  pid_t m_pid = -1;
};

// Sets an environment variable for the length of a scope.
class CScopedEnvironment {
 public:
  CScopedEnvironment(const char* name, const std::string& value);
  ~CScopedEnvironment();
  CScopedEnvironment(const CScopedEnvironment&) = delete;
  CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

}  // namespace brltty_test
