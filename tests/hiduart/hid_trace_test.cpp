// SPDX-License-Identifier: GPL-3.0-or-later
// --trace at the HID-device seam: every call reaches the backend in force
// and comes back unchanged, and the file holds the documented line for each
// event, timed on the clock.
#include "hiduart/hid_trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "hiduart/hid_device.h"
#include "hiduart/hid_trace_writer.h"
#include "hiduart/transport_choice.h"

namespace {

namespace fs = std::filesystem;
using dotlink::HidBackend;
using dotlink::HidDeviceInfo;
using dotlink::HidOpenError;
using dotlink::IHidBackend;
using dotlink::IHidDevice;
using Bytes = std::vector<std::uint8_t>;

// What reached the scripted device and backend below the trace.
struct SeamLog {
  // Counts the DropQueuedOutput calls that came through the trace.
  int drops = 0;
  bool closed = false;
  // The callback the trace layer handed to WatchPlugs, kept so the test can fire it as the backend
  // would. It is empty after WatchPlugs(nullptr).
  std::function<void()> plugWatch;
  int watchCalls = 0;
};

// A device with an answer of its own for every call: reads hand out
// `reads` in turn (an empty report is a time-out, {0xEE} a failure);
// reports whose id is 01 (out) or 50/51 (features) fail.
class CScriptedTraceDevice final : public IHidDevice {
 public:
  // Copies the backend's reads when the device is opened, so a test must fill reads before Open.
  CScriptedTraceDevice(SeamLog& log, std::vector<Bytes> reads)
      : m_log(log), m_reads(std::move(reads)) {}
  ~CScriptedTraceDevice() override { m_log.closed = true; }

  int WriteReport(const std::uint8_t* data, std::size_t length) override {
    // The first byte is the report id, and id 01 is refused.
    return data[0] == 0x01 ? -1 : static_cast<int>(length);
  }
  int ReadReport(std::uint8_t* data, std::size_t length, int /*timeoutMs*/) override {
    // Once the script runs out, every read is a time-out.
    if (m_nRead >= m_reads.size()) return 0;
    const Bytes& report = m_reads[m_nRead++];
    // {0xEE} marks a failed read rather than data.
    if (report == Bytes{0xEE}) return -1;
    const std::size_t n = std::min(length, report.size());
    std::copy_n(report.begin(), n, data);
    return static_cast<int>(n);
  }
  int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
    return data[0] == 0x50 ? -1 : static_cast<int>(length);
  }
  int GetFeatureReport(std::uint8_t* data, std::size_t length) override {
    // Overwrites the id before failing, so the trace must log the id the caller passed: the
    // expected line reads "error get-feature 51", not aa.
    if (data[0] == 0x51) {
      data[0] = 0xAA;  // a failed call may leave anything behind
      return -1;
    }
    // Leaves the id in byte 0 and fills the rest with each byte's index, so a five-byte call with
    // id 42 reads back 42 01 02 03 04.
    for (std::size_t i = 1; i < length; ++i) data[i] = static_cast<std::uint8_t>(i);
    return static_cast<int>(length);
  }
  std::size_t InputQueueReports() const override { return 2400; }
  void DropQueuedOutput() override { ++m_log.drops; }
  // The expected trace starts each device line with this name's first word and ends the claim line
  // with its part in parentheses.
  const char* TransportName() const override { return "hidraw (DOTLINK_TRANSPORT=hidraw)"; }

 private:
  SeamLog& m_log;
  std::vector<Bytes> m_reads;
  std::size_t m_nRead = 0;
};

// Two bridges, one of them with a path that needs escaping; only the first
// opens, the second is busy.
class CScriptedTraceBackend final : public IHidBackend {
 public:
  SeamLog log;
  std::vector<Bytes> reads;

  // Ignores the ids asked for. The second path holds a space and a percent sign, which the trace
  // writes as %20 and %25.
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t, std::uint16_t) override {
    std::vector<HidDeviceInfo> found(2);
    found[0].path = "/dev/hidraw3";
    found[1].path = "/dev/odd path%";
    return found;
  }
  std::unique_ptr<IHidDevice> Open(const std::string& path, HidOpenError* error) override {
    // Only the first bridge opens; any other path is busy and is logged as an error line.
    if (path != "/dev/hidraw3") {
      *error = HidOpenError::Busy;
      return nullptr;
    }
    *error = HidOpenError::None;
    return std::make_unique<CScriptedTraceDevice>(log, reads);
  }
  // One bridge is claimed by a driver and one has none; the trace writes the missing driver as
  // "none".
  std::vector<dotlink::UsbBridgeInfo> UnlistedBridges(std::uint16_t, std::uint16_t) override {
    dotlink::UsbBridgeInfo claimed;
    claimed.hid.path = "usb:1-2";
    claimed.driver = "usbfs";
    dotlink::UsbBridgeInfo driverless;
    driverless.hid.path = "usb:1-3";
    return {claimed, driverless};
  }
  std::string LockPath(const std::string& path) override { return "/lock" + path; }
  bool WatchPlugs(std::function<void()> changed) override {
    ++log.watchCalls;
    log.plugWatch = std::move(changed);
    return true;
  }
};

std::string ReadTrace(const fs::path& path) {
  // Binary mode, so the file is compared byte for byte, line ends included.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HidTrace : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern sits in a writable string.
    std::string pattern = (fs::temp_directory_path() / "dotlink-trace-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_trace = m_root / "trace.txt";
    // The lines about the bus name the transport the user asked for.
    if (const char* before = std::getenv(dotlink::kTransportVariable)) m_transportBefore = before;
    ::setenv(dotlink::kTransportVariable, "usb", 1);
  }
  void TearDown() override {
    // Ends the trace and uninstalls the backend, so the next test starts with the system's backend
    // and no trace running.
    dotlink::StopHidTrace();
    dotlink::SetHidBackend(nullptr);
    if (m_transportBefore.empty())
      ::unsetenv(dotlink::kTransportVariable);
    else
      ::setenv(dotlink::kTransportVariable, m_transportBefore.c_str(), 1);
    fs::remove_all(m_root);
  }

  // Trace stamps count from StartHidTrace, not from this clock's starting value: the first line
  // after a 1.5 ms advance reads 1.500.
  dotlink::CVirtualClock m_clock{dotlink::Ms(5000)};
  // Declared after m_clock, so it is built after the clock and destroyed before it.
  dotlink::CScopedClock m_scoped{m_clock};
  CScriptedTraceBackend m_backend;
  fs::path m_root;
  fs::path m_trace;
  std::string m_transportBefore;
};

TEST_F(HidTrace, PassesEveryCallOnAndWritesItsLine) {
  m_backend.reads = {{0x02, 0xFF, 0xFE}, {}, {0xEE}};
  dotlink::SetHidBackend(&m_backend);
  ASSERT_TRUE(dotlink::StartHidTrace(m_trace.string()));
  IHidBackend& backend = HidBackend();
  // While the trace runs, HidBackend() hands out a wrapper, not the installed backend.
  ASSERT_NE(&backend, &m_backend);

  // 1 ms plus 500,000 ns is 1.5 ms, written as 1.500. Stamps are milliseconds with three decimals,
  // which is microseconds.
  m_clock.Advance(dotlink::Ms(1) + 500'000);
  const std::vector<HidDeviceInfo> found = backend.Enumerate(0x10c4, 0xea80);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].path, "/dev/odd path%");
  // Now at 1.750 ms. The busy open below is logged at the same stamp, and LockPath writes no line.
  m_clock.Advance(250'000);
  EXPECT_EQ(backend.UnlistedBridges(0x10c4, 0xea80).size(), 2u);
  HidOpenError error = HidOpenError::None;
  EXPECT_EQ(backend.Open("/dev/odd path%", &error), nullptr);
  EXPECT_EQ(error, HidOpenError::Busy);
  EXPECT_EQ(backend.LockPath("/dev/hidraw3"), "/lock/dev/hidraw3");
  // One microsecond later, so the claim is stamped 1.751.
  m_clock.Advance(1'000);
  std::unique_ptr<IHidDevice> device = backend.Open("/dev/hidraw3", &error);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(error, HidOpenError::None);
  EXPECT_STREQ(device->TransportName(), "hidraw (DOTLINK_TRANSPORT=hidraw)");
  EXPECT_EQ(device->InputQueueReports(), 2400u);

  // Ten more milliseconds, so every device line below is stamped 11.751.
  m_clock.Advance(dotlink::Ms(10));
  const std::uint8_t config[] = {0x41, 0x01};
  EXPECT_EQ(device->SendFeatureReport(config, sizeof config), 2);
  std::uint8_t status[5] = {0x42};
  EXPECT_EQ(device->GetFeatureReport(status, sizeof status), 5);
  EXPECT_EQ(Bytes(status, status + 5), (Bytes{0x42, 1, 2, 3, 4}));
  const std::uint8_t data[] = {0x03, 'A', 'B', 'C'};
  EXPECT_EQ(device->WriteReport(data, sizeof data), 4);
  std::uint8_t report[64] = {};
  // Seven nanoseconds fall below the microsecond the stamp shows, so the stamp is unchanged.
  m_clock.Advance(7);  // below a microsecond: the same time stamp
  EXPECT_EQ(device->ReadReport(report, sizeof report, 100), 3);
  EXPECT_EQ(Bytes(report, report + 3), (Bytes{0x02, 0xFF, 0xFE}));
  // A time-out writes no line, so the trace shows only the report read and the failed read.
  EXPECT_EQ(device->ReadReport(report, sizeof report, 100), 0);
  EXPECT_EQ(device->ReadReport(report, sizeof report, 100), -1);
  const std::uint8_t refused[] = {0x01, 0x55};
  EXPECT_EQ(device->WriteReport(refused, sizeof refused), -1);
  const std::uint8_t badFeature[] = {0x50, 0x00};
  EXPECT_EQ(device->SendFeatureReport(badFeature, sizeof badFeature), -1);
  std::uint8_t missing[3] = {0x51};
  EXPECT_EQ(device->GetFeatureReport(missing, sizeof missing), -1);
  device->DropQueuedOutput();
  EXPECT_EQ(m_backend.log.drops, 1);

  int changes = 0;
  EXPECT_TRUE(backend.WatchPlugs([&changes] { ++changes; }));
  // 2000 ms later, 2011.751 stamps both the plug change and the release.
  m_clock.Advance(dotlink::Ms(2000));
  ASSERT_TRUE(m_backend.log.plugWatch);
  // Firing the stored callback reaches the test's lambda through the trace, which logs
  // plugs-changed.
  m_backend.log.plugWatch();  // on the backend's own thread, in life
  EXPECT_EQ(changes, 1);
  // A null callback passes through as well, leaving the backend holding an empty function.
  EXPECT_TRUE(backend.WatchPlugs(nullptr));
  EXPECT_EQ(m_backend.log.watchCalls, 2);
  EXPECT_FALSE(m_backend.log.plugWatch);

  device.reset();
  // Destroying the traced device destroys the scripted one beneath it and logs release.
  EXPECT_TRUE(m_backend.log.closed);
  EXPECT_EQ(ReadTrace(m_trace),
            "# dotlink trace 1\n"
            "1.500 usb enumerate 10c4:ea80 2 /dev/hidraw3 /dev/odd%20path%25\n"
            "1.750 usb unlisted 10c4:ea80 2 usb:1-2 usbfs usb:1-3 none\n"
            "1.750 usb error open busy /dev/odd%20path%25\n"
            "1.751 hidraw claim /dev/hidraw3 (DOTLINK_TRANSPORT=hidraw)\n"
            "11.751 hidraw set-feature 41 01\n"
            "11.751 hidraw get-feature 42 01 02 03 04\n"
            "11.751 hidraw out 03 41 42 43\n"
            "11.751 hidraw in 02 ff fe\n"
            "11.751 hidraw error in\n"
            "11.751 hidraw error out 01 55\n"
            "11.751 hidraw error set-feature 50 00\n"
            "11.751 hidraw error get-feature 51\n"
            "11.751 hidraw drop-output\n"
            "2011.751 usb plugs-changed\n"
            "2011.751 hidraw release\n");
}

// The trace follows whichever backend is in force, and a device opened
// under it is traced until it is closed, even once the trace has ended.
TEST_F(HidTrace, FollowsTheInstalledBackendAndOutlivesItsStopInOpenDevices) {
  // The trace starts before any backend is installed and still wraps the one installed after it.
  ASSERT_TRUE(dotlink::StartHidTrace(m_trace.string()));
  dotlink::SetHidBackend(&m_backend);
  HidOpenError error = HidOpenError::None;
  std::unique_ptr<IHidDevice> device = HidBackend().Open("/dev/hidraw3", &error);
  ASSERT_NE(device, nullptr);

  dotlink::StopHidTrace();
  // Once stopped, HidBackend() is the installed backend itself, and its calls write nothing.
  EXPECT_EQ(&HidBackend(), &m_backend);
  HidBackend().Enumerate(0x10c4, 0xea80);  // no longer traced
  const std::uint8_t data[] = {0x02, 'h', 'i'};
  // This device was opened under the trace, so its write and release are still logged. No time
  // passed, so every stamp is 0.000.
  EXPECT_EQ(device->WriteReport(data, sizeof data), 3);
  device.reset();
  HidBackend().Enumerate(0x10c4, 0xea80);
  EXPECT_EQ(ReadTrace(m_trace),
            "# dotlink trace 1\n"
            "0.000 hidraw claim /dev/hidraw3 (DOTLINK_TRANSPORT=hidraw)\n"
            "0.000 hidraw out 02 68 69\n"
            "0.000 hidraw release\n");
}

// It will hold the user's files: nobody else may read it, even when it was
// there before with a looser mode; and an old trace is replaced, not added to.
TEST_F(HidTrace, TheFileIsTheUsersAloneAndStartsEmpty) {
  struct Case {
    const char* name;
    const char* before;  // null: no file there
    mode_t mode;
  };
  // The mode is unused when no file exists beforehand.
  const Case cases[] = {{"new.txt", nullptr, 0}, {"old.txt", "an old trace\n", 0644}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = m_root / c.name;
    if (c.before != nullptr) {
      // A file readable by others already holds text. Starting the trace must leave it at mode
      // 0600 with only the header.
      std::ofstream(path) << c.before;
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    }
    ASSERT_TRUE(dotlink::StartHidTrace(path.string()));
    dotlink::StopHidTrace();
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadTrace(path), dotlink::kHidTraceHeader);
  }
}

TEST_F(HidTrace, AFileThatCannotBeWrittenStartsNoTrace) {
  struct Case {
    fs::path path;
    int error;
  };
  // A missing parent directory fails with ENOENT and a directory with EISDIR; StartHidTrace
  // returns that errno through its second argument.
  const Case cases[] = {{m_root / "missing" / "trace.txt", ENOENT}, {m_root, EISDIR}};
  dotlink::SetHidBackend(&m_backend);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int error = 0;
    EXPECT_FALSE(dotlink::StartHidTrace(c.path.string(), &error));
    EXPECT_EQ(error, c.error);
    // A failed start installs no wrapper, so HidBackend() stays the installed backend.
    EXPECT_EQ(&HidBackend(), &m_backend);
  }
}

// The worker reads while the window's thread looks for bridges: their lines
// must never run into each other.
TEST_F(HidTrace, LinesFromTwoThreadsStayWhole) {
  constexpr int kLines = 2000;
  // A full 64-byte report of bytes 00 to 3f gives the longest "in" line.
  Bytes full(64);
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<std::uint8_t>(i);
  // Filled before Open, since the device copies the script at that point.
  m_backend.reads.assign(kLines, full);
  dotlink::SetHidBackend(&m_backend);
  ASSERT_TRUE(dotlink::StartHidTrace(m_trace.string()));
  HidOpenError error = HidOpenError::None;
  std::unique_ptr<IHidDevice> device = HidBackend().Open("/dev/hidraw3", &error);
  ASSERT_NE(device, nullptr);

  // Enumerates on a second thread while this one reads, so both kinds of line are written at the
  // same time.
  std::thread looker([] {
    for (int i = 0; i < kLines; ++i) HidBackend().Enumerate(0x10c4, 0xea80);
  });
  std::uint8_t report[64];
  // The scripted device ignores the time-out, so each of the 2000 reads returns the full report.
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(device->ReadReport(report, sizeof report, 0), 64);
  looker.join();
  device.reset();

  std::string expectedIn = "0.000 hidraw in";
  for (const std::uint8_t byte : full) {
    char hex[4];
    // Builds the line the way the trace formats it: a space and two lowercase hex digits per byte.
    std::snprintf(hex, sizeof hex, " %02x", byte);
    expectedIn += hex;
  }
  std::istringstream lines(ReadTrace(m_trace));
  std::string line;
  int ins = 0, looks = 0, others = 0;
  // A line that was cut short or ran into another matches neither form and is counted as other.
  while (std::getline(lines, line)) {
    if (line == expectedIn)
      ++ins;
    else if (line == "0.000 usb enumerate 10c4:ea80 2 /dev/hidraw3 /dev/odd%20path%25")
      ++looks;
    else
      ++others;
  }
  EXPECT_EQ(ins, kLines);
  EXPECT_EQ(looks, kLines);
  EXPECT_EQ(others, 3);  // the first line, the claim and the release
}

}  // namespace
