// SPDX-License-Identifier: GPL-3.0-or-later
// One program per bridge: the lock that stands for a bridge, and the bridge
// operations refusing a bridge whose lock another holder has, before any
// report reaches the chip.
#include "hiduart/bridge_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hiduart/hiduart.h"
#include "sim_fixture.h"

namespace dotlink::sim::test {
namespace {

namespace fs = std::filesystem;

class BridgeLockTest : public SimTest {
 protected:
  void SetUp() override {
    m_root = fs::path(::testing::TempDir()) / ("dotlink_bridge_lock." + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "U Disk");
    std::ofstream(m_root / "node") << "";
  }
  void TearDown() override {
    SetHidBackend(nullptr);
    fs::remove_all(m_root);
  }
  fs::path m_root;
};

// flock locks belong to an open file, so two locks taken in one process
// exclude each other as two programs' would.
TEST_F(BridgeLockTest, OneHolderAtATime) {
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {{"a device node (a plain file here)", (m_root / "node").string()},
                        {"a display's folder", m_root.string()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBridgeLock first;
    CBridgeLock second;
    HidOpenError error = HidOpenError::Other;
    ASSERT_EQ(first.Acquire(c.path, &error), ELockResult::Held);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(second.Acquire(c.path, &error), ELockResult::InUse);
    EXPECT_FALSE(second.IsHeld());
    // Moving the lock keeps it; releasing the last holder frees the bridge.
    CBridgeLock moved(std::move(first));
    EXPECT_EQ(second.Acquire(c.path, nullptr), ELockResult::InUse);
    moved.Release();
    EXPECT_EQ(second.Acquire(c.path, nullptr), ELockResult::Held);
  }
}

TEST_F(BridgeLockTest, FailuresSayWhyAndNothingToLockIsNoFailure) {
  CBridgeLock lock;
  HidOpenError error = HidOpenError::None;
  EXPECT_EQ(lock.Acquire((m_root / "gone").string(), &error), ELockResult::Failed);
  EXPECT_EQ(error, HidOpenError::NotFound);
  EXPECT_FALSE(lock.IsHeld());
  // An emulated display kept in memory: nothing another program could reach.
  EXPECT_EQ(lock.Acquire("", &error), ELockResult::Held);
  EXPECT_EQ(error, HidOpenError::None);
  EXPECT_FALSE(lock.IsHeld());
}

// Two bridges standing for one display folder, as two programs simulating
// one folder: while one handle is open the other bridge is not opened at
// all (its chip's UART is never enabled), and closing the handle frees it.
TEST_F(BridgeLockTest, TheBridgeOperationsLeaveAHeldBridgeAlone) {
  CEmulatedBridge& mine = m_bridges.AddBridge();
  CEmulatedBridge& theirs = m_bridges.AddBridge();
  mine.UseHostFolder(m_root);
  theirs.UseHostFolder(m_root);
  EXPECT_EQ(m_bridges.LockPath("sim:0"), m_root.string());
  EXPECT_EQ(m_bridges.LockPath("sim:9"), "");
  SetHidBackend(&m_bridges);
  std::uint32_t count = 0;
  ASSERT_EQ(HidUart_GetNumDevices(&count, 0, 0), HID_UART_SUCCESS);
  ASSERT_EQ(count, 2u);

  HID_UART_DEVICE held = nullptr;
  ASSERT_EQ(HidUart_Open(&held, 0, 0, 0), HID_UART_SUCCESS);
  HID_UART_DEVICE refused = nullptr;
  EXPECT_EQ(HidUart_Open(&refused, 1, 0, 0), HID_UART_DEVICE_IN_USE);
  EXPECT_EQ(refused, nullptr);
  EXPECT_FALSE(theirs.IsOpen());
  EXPECT_FALSE(theirs.IsUartEnabled());

  ASSERT_EQ(HidUart_Close(held), HID_UART_SUCCESS);
  HID_UART_DEVICE reopened = nullptr;
  ASSERT_EQ(HidUart_Open(&reopened, 1, 0, 0), HID_UART_SUCCESS);
  EXPECT_TRUE(theirs.IsUartEnabled());
  HidUart_Close(reopened);
}

}  // namespace
}  // namespace dotlink::sim::test
