// dotlink-cli: lists, copies and pastes display files from a terminal. It is
// a client of the device worker exactly as the window is: it connects the
// same way and sends the same requests.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/atomic_file.h"
#include "cli/cli_paths.h"
#include "cli/simulator.h"
#include "link/device_path.h"
#include "link/listing_records.h"
#include "worker/device_thread.h"
#include "worker/event.h"
#include "worker/thread_messages.h"

namespace {

enum ExitStatus { kOk = 0, kFailed = 1, kUsage = 2, kNoDisplay = 3 };

const char kUsageText[] =
    "Usage:\n"
    "  dotlink-cli [--simulate DIR] ls DEVICE-DIR\n"
    "  dotlink-cli [--simulate DIR] get DEVICE-FILE LOCAL-FILE\n"
    "  dotlink-cli [--simulate DIR] put LOCAL-FILE DEVICE-DIR\n"
    "  dotlink-cli --help | --version\n"
    "\n"
    "Device paths name a storage and what is below it: \\U Disk\\BOOKS\\ or\n"
    "/U Disk/BOOKS/ (the trailing separator of a directory is optional), and\n"
    "\\ or / alone for the top level, which lists the storages.\n"
    "\n"
    "--simulate DIR  talk to a simulated display whose storages are the\n"
    "                folders 'U Disk' and 'SD Card' inside DIR\n"
    "\n"
    "Exit status: 0 success; 1 the operation failed; 2 usage;\n"
    "3 no display answered, or the connection was lost.\n";

void Say(const char* text) { std::fprintf(stderr, "%s\n", text); }

// The worker's client: a message queue that stands in for the window.
class CSession {
 public:
  CSession() : m_hWnd(&m_window) { g_pMainWnd = &m_hWnd; }
  ~CSession() {
    m_worker.Shutdown();
    g_pMainWnd = nullptr;
  }

  // Connects as the window does: count bridges and start the worker, then
  // the open request.
  bool Connect() {
    if (!m_worker.Prepare()) return false;
    return Request(WM_DEV_OPEN, 0, 0, WM_DEV_OPENED) == 0;
  }

  // Posts one request and waits for its result. Returns the result value
  // (-1 also when the worker could not take the request: the connection is
  // gone either way) and lends the transfer buffer through `buffer`.
  std::int32_t Request(UINT message, WPARAM wParam, LPARAM lParam, UINT resultMessage,
                       const std::uint8_t** buffer = nullptr) {
    MSG result{};
    if (!Post(message, wParam, lParam, resultMessage, result)) return -1;
    if (buffer != nullptr) *buffer = reinterpret_cast<const std::uint8_t*>(result.wParam);
    return static_cast<std::int32_t>(result.lParam);
  }

 private:
  bool Post(UINT message, WPARAM wParam, LPARAM lParam, UINT resultMessage, MSG& result) {
    if (!PostThreadMessageA(m_worker.GetThreadId(), message, wParam, lParam)) return false;
    // Every request ends in exactly one result; other messages are dropped.
    while (m_window.Wait(result, INFINITE)) {
      if (result.message == resultMessage) return true;
    }
    return false;
  }

  CQueueWindow m_window;
  HWND m_hWnd;
  CDeviceThread m_worker;
};

int List(CSession& session, std::string_view typed) {
  const std::string directory = dotlink::DeviceDirectory(typed);
  const std::uint8_t* buffer = nullptr;
  const std::int32_t value = session.Request(
      WM_DEV_LIST, reinterpret_cast<WPARAM>(directory.c_str()), 0, WM_DEV_LISTED, &buffer);
  if (value == -1) {
    Say("Not Open!");
    return kNoDisplay;
  }
  if (value == 0) {
    Say("no content");
    return kFailed;
  }
  const auto rows = directory == "\\"
                        ? dotlink::StorageRows(value)
                        : dotlink::DecodeListing(buffer, static_cast<std::size_t>(value));
  for (const dotlink::ListingRow& row : rows)
    std::printf("%s\t%s\n", row.kind.c_str(), row.name.c_str());
  return kOk;
}

int Get(CSession& session, std::string_view typed, const std::string& localFile) {
  const std::string deviceFile = dotlink::DeviceFile(typed);
  if (deviceFile.empty()) {
    std::fputs(kUsageText, stderr);
    return kUsage;
  }
  const std::uint8_t* buffer = nullptr;
  const std::int32_t value = session.Request(
      WM_DEV_COPY, reinterpret_cast<WPARAM>(deviceFile.c_str()), 0, WM_DEV_COPIED, &buffer);
  if (value == -1) {
    Say("Closed!");
    return kNoDisplay;
  }
  if (value < 3) {
    Say("Copy file error!");
    return kFailed;
  }
  if (!dotlink::WriteFileAtomically(localFile, buffer + 3, static_cast<std::size_t>(value) - 3)) {
    Say("Create file error!");
    return kFailed;
  }
  Say("Copy file successfully!");
  return kOk;
}

int Put(CSession& session, const std::string& localFile, std::string_view typed) {
  const std::string directory = dotlink::DeviceDirectory(typed);
  const std::string_view name = dotlink::LocalFileName(localFile);
  if (name.empty() || !dotlink::PasteNameFits(name)) {
    Say("Can't paste this file.");
    return kFailed;
  }
  const std::int32_t value =
      session.Request(WM_DEV_PASTE, reinterpret_cast<WPARAM>(localFile.c_str()),
                      reinterpret_cast<LPARAM>(directory.c_str()), WM_DEV_PASTED);
  if (value == -1) {
    Say("Closed!");
    return kNoDisplay;
  }
  if (value != 5) {
    Say("Paste file error!");
    return kFailed;
  }
  Say("Paste file successfully!");
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const char* simulate = nullptr;
  if (arg < argc && (std::strcmp(argv[arg], "--help") == 0 || std::strcmp(argv[arg], "-h") == 0)) {
    std::fputs(kUsageText, stdout);
    return kOk;
  }
  if (arg < argc && std::strcmp(argv[arg], "--version") == 0) {
    std::printf("dotlink-cli 1.0.0.1\n");
    return kOk;
  }
  if (arg + 1 < argc && std::strcmp(argv[arg], "--simulate") == 0) {
    simulate = argv[arg + 1];
    arg += 2;
  }
  if (arg >= argc) {
    std::fputs(kUsageText, stderr);
    return kUsage;
  }
  const std::string_view command = argv[arg];
  const int operands = argc - arg - 1;
  const bool known = (command == "ls" && operands == 1) ||
                     ((command == "get" || command == "put") && operands == 2);
  if (!known) {
    std::fputs(kUsageText, stderr);
    return kUsage;
  }

  CSimulator simulator;
  if (simulate != nullptr && !simulator.Install(simulate)) {
    std::fprintf(stderr, "Cannot simulate a display from %s\n", simulate);
    return kUsage;
  }
  CSession session;
  if (!session.Connect()) {
    Say("Not Open!");
    return kNoDisplay;
  }
  if (command == "ls") return List(session, argv[arg + 1]);
  if (command == "get") return Get(session, argv[arg + 1], argv[arg + 2]);
  return Put(session, argv[arg + 1], argv[arg + 2]);
}
