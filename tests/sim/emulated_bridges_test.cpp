// SPDX-License-Identifier: GPL-3.0-or-later
// The backend: several bridges, found by id, opened one at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/command_codes.h"
#include "sim_fixture.h"

namespace dotlink::sim::test {
namespace {

using EmulatedBridgesTest = SimTest;

// Paths are "sim:" plus the index in order of adding, and serials number from SIM0001 in the same
// order, so the third bridge is "sim:2" with serial "SIM0003". The middle bridge has other ids and
// is skipped.
TEST_F(EmulatedBridgesTest, EnumeratesBridgesWithTheAskedIds) {
  m_bridges.AddBridge();
  BridgeOptions other;
  other.vendorId = 0x1234;
  other.productId = 0x5678;
  other.serial = "OTHER";
  m_bridges.AddBridge(other);
  m_bridges.AddBridge();

  const std::vector<HidDeviceInfo> found = m_bridges.Enumerate(0x10c4, 0xea80);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, "sim:0");
  EXPECT_EQ(found[0].serial, "SIM0001");
  EXPECT_EQ(found[1].path, "sim:2");
  EXPECT_EQ(found[1].serial, "SIM0003");
  EXPECT_EQ(found[1].vendorId, 0x10c4);
  EXPECT_EQ(found[1].productId, 0xea80);

  const std::vector<HidDeviceInfo> others = m_bridges.Enumerate(0x1234, 0x5678);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].path, "sim:1");
  EXPECT_EQ(others[0].serial, "OTHER");
  EXPECT_TRUE(m_bridges.Enumerate(0x10c4, 0x5678).empty());
  // A zero vendor id and a zero product id match every bridge.
  EXPECT_EQ(m_bridges.Enumerate(0, 0).size(), 3u);
}

TEST_F(EmulatedBridgesTest, OpensOnceAtATime) {
  CEmulatedBridge& bridge = m_bridges.AddBridge();
  // The error starts as Other so the check shows that Open wrote None on success.
  HidOpenError error = HidOpenError::Other;
  std::unique_ptr<IHidDevice> first = m_bridges.Open("sim:0", &error);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(error, HidOpenError::None);
  EXPECT_TRUE(bridge.IsOpen());

  // A bridge already open answers Busy rather than sharing the device; an unknown path answers
  // NotFound.
  EXPECT_EQ(m_bridges.Open("sim:0", &error), nullptr);
  EXPECT_EQ(error, HidOpenError::Busy);
  EXPECT_EQ(m_bridges.Open("sim:7", &error), nullptr);
  EXPECT_EQ(error, HidOpenError::NotFound);

  // Releasing the device closes the bridge, so the next Open succeeds.
  first.reset();
  EXPECT_FALSE(bridge.IsOpen());
  EXPECT_NE(m_bridges.Open("sim:0", &error), nullptr);
}

// The silent bridge still counts the connect request it received but never answers, and the other
// bridge's traffic does not reach it.
TEST_F(EmulatedBridgesTest, EachBridgeHasItsOwnDisplay) {
  CEmulatedBridge& silent = m_bridges.AddBridge([] {
    BridgeOptions options;
    options.faults.silent = true;
    return options;
  }());
  CEmulatedBridge& answering = m_bridges.AddBridge();
  ASSERT_TRUE(answering.UseMemoryStorage(StorageId::SdCard).AddFile("\\B.TXT", "b"));
  answering.RemoveStorage(StorageId::UDisk);

  HidOpenError error = HidOpenError::Other;
  // Each host owns the device it was given. Both bridges are open at once because they have
  // different paths.
  CReportHost first(m_bridges.Open(silent.Info().path, &error));
  CReportHost second(m_bridges.Open(answering.Info().path, &error));
  ASSERT_TRUE(first.Configure(kDisplaySettings));
  ASSERT_TRUE(second.Configure(kDisplaySettings));
  EXPECT_EQ(first.Exchange(Code(2 * CMD_CONNECT)), Bytes());
  EXPECT_EQ(second.Exchange(Code(2 * CMD_CONNECT)), Reply(CMD_CONNECT));
  second.Exchange(Code(2 * CMD_LIST_ROOT));
  EXPECT_EQ(second.Exchange(Code(2 * CMD_ROOT_RESULT)), Reply(CMD_ROOT_RESULT, {1, 's'}));
  EXPECT_EQ(silent.Counters().requests[CMD_CONNECT], 1);
  EXPECT_EQ(silent.Counters().requests[CMD_LIST_ROOT], 0);
  EXPECT_EQ(answering.Counters().requests[CMD_LIST_ROOT], 1);
}

TEST_F(EmulatedBridgesTest, CanBeWatchedWhileAnotherThreadDrivesIt) {
  CEmulatedBridge& bridge = m_bridges.AddBridge();
  // A 300-byte file makes each read reply span at least five reports of at most 63 data bytes,
  // which keeps the worker busy while the main thread polls.
  ASSERT_TRUE(bridge.UseMemoryStorage(StorageId::UDisk).AddFile("\\A.TXT", std::string(300, 'a')));
  HidOpenError error = HidOpenError::Other;
  CReportHost host(m_bridges.Open(bridge.Info().path, &error));
  ASSERT_TRUE(host.Configure(kDisplaySettings));

  constexpr int kReads = 20;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < kReads; ++i) {
      host.Exchange(PathRequest(CMD_READ_UDISK, "\\A.TXT"));
      host.Exchange(Code(2 * CMD_UDISK_READ_RESULT));
    }
    done = true;
  });
  int lastSeen = 0;
  // The main thread reads counters and enumerates while the worker runs exchanges; the counter of
  // read requests must never go back.
  while (!done) {
    const int seen = bridge.Counters().requests[CMD_READ_UDISK];
    EXPECT_GE(seen, lastSeen);
    lastSeen = seen;
    EXPECT_EQ(m_bridges.Enumerate(0x10c4, 0xea80).size(), 1u);
    std::this_thread::yield();
  }
  worker.join();
  // After the join, each loop pass has counted exactly one read request and one result request.
  EXPECT_EQ(bridge.Counters().requests[CMD_READ_UDISK], kReads);
  EXPECT_EQ(bridge.Counters().requests[CMD_UDISK_READ_RESULT], kReads);
}

// Another process plugs a bridge in and out through a marker file: the bridge
// is unplugged while the file exists, as the next enumeration finds it; a
// device opened before it was pulled out stays dead.
TEST_F(EmulatedBridgesTest, AMarkerFilePlugsABridgeOutAndIn) {
  // Adding the process id keeps parallel test processes from sharing a marker.
  const std::filesystem::path marker =
      std::filesystem::temp_directory_path() / ("dotlink-unplugged-" + std::to_string(::getpid()));
  // Removes a marker left by an earlier run, which would otherwise start the bridge unplugged.
  std::filesystem::remove(marker);
  m_bridges.AddBridge();
  m_bridges.UnpluggedWhile(0, marker.string());
  ASSERT_EQ(m_bridges.Enumerate(0, 0).size(), 1u);
  HidOpenError error = HidOpenError::Other;
  std::unique_ptr<IHidDevice> device = m_bridges.Open("sim:0", &error);
  ASSERT_NE(device, nullptr);

  // The temporary stream writes one byte and closes at the end of the statement, so the marker
  // exists before the next enumeration.
  std::ofstream(marker.string()).put('x');
  EXPECT_TRUE(m_bridges.Enumerate(0, 0).empty());
  std::uint8_t report[64] = {};
  // A handle opened before the unplug fails its reads with -1.
  EXPECT_EQ(device->ReadReport(report, sizeof report, 0), -1);
  EXPECT_EQ(m_bridges.Open("sim:0", &error), nullptr);
  EXPECT_EQ(error, HidOpenError::NotFound);

  std::filesystem::remove(marker);
  ASSERT_EQ(m_bridges.Enumerate(0, 0).size(), 1u);
  // Plugging back in does not revive the old handle. A new Open succeeds only after that handle is
  // released.
  EXPECT_EQ(device->ReadReport(report, sizeof report, 0), -1);
  device.reset();
  EXPECT_NE(m_bridges.Open("sim:0", &error), nullptr);

  // A bridge without a marker is plugged by hand.
  m_bridges.AddBridge();
  // Unplug and PlugIn change only bridge 1; bridge 0 stays counted.
  m_bridges.Unplug(1);
  EXPECT_EQ(m_bridges.Enumerate(0, 0).size(), 1u);
  m_bridges.PlugIn(1);
  EXPECT_EQ(m_bridges.Enumerate(0, 0).size(), 2u);
}

}  // namespace
}  // namespace dotlink::sim::test
