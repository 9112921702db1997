// SPDX-License-Identifier: GPL-3.0-or-later
// The device worker on an emulated display, in virtual time.
//
// CWorkerRig installs a virtual clock and a backend of emulated bridges,
// points g_pMainWnd at a queue window and builds a CDeviceThread; it tears
// all of that down in the reverse order (the worker first, so the port is
// closed before its bridge goes). The exchanges can be driven on the test's
// own thread; requests go through the worker thread with Request.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "link/command_codes.h"
#include "sim/emulated_bridges.h"
#include "sim/pattern_content.h"
#include "tests/worker/gated_backend.h"
#include "tests/worker/virtual_time.h"
#include "worker/device_messages.h"
#include "worker/device_thread.h"
#include "worker/window_target.h"

namespace device_test {

using Bytes = std::vector<std::uint8_t>;

// Names a parameterised case after its table row.
template <class T>
std::string CaseName(const ::testing::TestParamInfo<T>& info) {
  return info.param.name;
}

// What the display has seen that a request could have changed.
inline void ExpectNothingSent(const dotlink::sim::DisplayCounters& before,
                              const dotlink::sim::DisplayCounters& after) {
  EXPECT_EQ(after.requests, before.requests);
  EXPECT_EQ(after.bytesReceived, before.bytesReceived);
  EXPECT_EQ(after.bytesGarbled, before.bytesGarbled);
}

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Request code (`code` 0) or acknowledgement (`code` 1) of `pair`.
inline Bytes CodeOf(int pair, int code) {
  const std::uint8_t* bytes = g_commandCodes[2 * pair + code];
  return Bytes(bytes, bytes + kCodeLength);
}
inline Bytes RequestCode(int pair) { return CodeOf(pair, 0); }
inline Bytes Ack(int pair) { return CodeOf(pair, 1); }

using dotlink::sim::PatternContent;

// A fresh folder for local files, removed with everything in it.
class CTempDir {
 public:
  CTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dotlink-worker-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    EXPECT_FALSE(m_path.empty()) << "no temporary folder";
  }
  ~CTempDir() {
    std::error_code error;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
  }
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // Writes `content` to `relative` (parent folders created); returns the
  // full path.
  std::string WriteFile(const std::string& relative, const Bytes& content) const {
    const std::filesystem::path file = m_path / relative;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write " << file;
    return file.string();
  }

 private:
  std::filesystem::path m_path;
};

// Emulated: the emulated bridges through the transport DOTLINK_TRANSPORT
// names (hidraw unless it says "usb"; the test programs run once each way);
// Hidraw, Usb: through that transport whatever the environment says.
enum class EBackend { Emulated, Gated, Hidraw, Usb };

class CWorkerRig {
 public:
  explicit CWorkerRig(EBackend backend = EBackend::Emulated)
      : bridges(backend == EBackend::Usb      ? dotlink::ETransport::Usb
                : backend == EBackend::Hidraw ? dotlink::ETransport::Hidraw
                                              : dotlink::TransportFromEnvironment()),
        m_install(backend == EBackend::Gated ? static_cast<dotlink::IHidBackend*>(&gated)
                                             : &bridges) {}

  dotlink::sim::CEmulatedBridge& AddDisplay(
      const dotlink::sim::BridgeOptions& options = dotlink::sim::BridgeOptions()) {
    return bridges.AddBridge(options);
  }
  dotlink::sim::CEmulatedBridge& Display(std::size_t index = 0) { return bridges.Bridge(index); }
  dotlink::sim::DisplayCounters Counters(std::size_t index = 0) {
    return Display(index).Counters();
  }
  dotlink::TimeNs Now() { return clock.Now(); }

  // ---- Exchanges on the test's thread ----

  // Counts the bridges and runs the connect probe here.
  bool ConnectHere() { return worker.m_port.Enumerate() && worker.SendCommand(CMD_CONNECT); }
  // Assembles the request of `pair` with `payload` in the transfer buffer.
  void Load(int pair, const Bytes& payload) {
    const Bytes request = Concat({RequestCode(pair), payload});
    std::copy(request.begin(), request.end(), worker.m_pBuffer);
    worker.m_nLength = static_cast<std::uint32_t>(request.size());
  }

  // ---- Requests through the worker thread ----

  bool Prepare() { return worker.Prepare(); }
  // Posts one request and takes the first message that comes back. A
  // message number of 0 means none came. The worker runs in virtual time, so
  // its result comes at once in real time; the patience only turns a lost
  // result into a failure instead of a hang.
  MSG Request(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    MSG msg{};
    if (!PostThreadMessageA(worker.GetThreadId(), message, wParam, lParam)) {
      ADD_FAILURE() << "request " << message << " not posted";
      return msg;
    }
    if (!Eventually([&] { return window.TryGet(msg); }, std::chrono::minutes(2))) {
      ADD_FAILURE() << "no result for request " << message;
      msg = MSG{};
    }
    return msg;
  }
  MSG List(const char* path) { return Request(WM_DEV_LIST, reinterpret_cast<WPARAM>(path)); }
  MSG Copy(const char* path, UINT message = WM_DEV_COPY) {
    return Request(message, reinterpret_cast<WPARAM>(path));
  }
  MSG Paste(const char* localPath, const char* directory) {
    return Request(WM_DEV_PASTE, reinterpret_cast<WPARAM>(localPath),
                   reinterpret_cast<LPARAM>(directory));
  }
  // Prepare, then the open request: the value WM_DEV_OPENED carried.
  LPARAM Connect() {
    if (!Prepare()) {
      ADD_FAILURE() << "Prepare failed";
      return -2;
    }
    const MSG msg = Request(WM_DEV_OPEN);
    EXPECT_EQ(msg.message, WM_DEV_OPENED);
    EXPECT_EQ(msg.wParam, 0u);
    return msg.lParam;
  }

  // Checks that the request answered last posted nothing after its result.
  // A request to the worker that needs no exchange serves as a marker: the
  // worker handles requests in order, so anything posted by the earlier one
  // comes before the marker's result. The marker is of another kind than
  // `answered` so that a second result of the earlier request shows.
  void ExpectNoMoreResults(UINT answered) {
    MSG msg{};
    if (worker.GetThreadId() != 0) {
      static const char kNoStorage[] = "\\Other\\";
      const bool listMarker = answered != WM_DEV_LISTED;
      msg = listMarker ? List(kNoStorage) : Copy(kNoStorage);
      EXPECT_EQ(msg.message, listMarker ? WM_DEV_LISTED : WM_DEV_COPIED)
          << "a second message came after result " << answered;
      EXPECT_TRUE(msg.lParam == 0 || msg.lParam == -1);
    }
    EXPECT_FALSE(window.TryGet(msg)) << "unexpected message " << msg.message;
  }

  Bytes BufferBytes(std::size_t length) const {
    return Bytes(worker.m_pBuffer, worker.m_pBuffer + length);
  }
  WPARAM BufferParam() const { return reinterpret_cast<WPARAM>(worker.m_pBuffer); }

 private:
  struct CBackendInstall {
    explicit CBackendInstall(dotlink::IHidBackend* backend) { dotlink::SetHidBackend(backend); }
    ~CBackendInstall() { dotlink::SetHidBackend(nullptr); }
  };
  struct CMainWindowInstall {
    explicit CMainWindowInstall(HWND* hwnd) { g_pMainWnd = hwnd; }
    ~CMainWindowInstall() { g_pMainWnd = nullptr; }
  };

 public:
  // In construction order; destroyed the other way round.
  CWatchedClock clock;
  dotlink::CScopedClock scopedClock{clock};
  dotlink::sim::CEmulatedBridges bridges;
  CGatedBackend gated{bridges};

 private:
  CBackendInstall m_install;

 public:
  CQueueWindow window;
  HWND hwnd = &window;

 private:
  CMainWindowInstall m_mainWindow{&hwnd};

 public:
  CDeviceThread worker;
};

}  // namespace device_test
