// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide braille server: libbrlapi's unless a test or the demo
// installed another.
#include "worker/braille_server.h"

#include <atomic>

#include "worker/brlapi_server.h"

namespace dotlink {

namespace {

std::atomic<IBrailleServer*> g_installed{nullptr};

}  // namespace

IBrailleServer& BrailleServer() {
  IBrailleServer* installed = g_installed.load(std::memory_order_acquire);
  if (installed != nullptr) return *installed;
  // libbrlapi reads BRLAPI_HOST and BRLAPI_AUTH at each connection.
  static CBrlapiServer system;
  return system;
}

void SetBrailleServer(IBrailleServer* server) {
  g_installed.store(server, std::memory_order_release);
}

}  // namespace dotlink
