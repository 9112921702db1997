// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's commands in process, in virtual time: a session with
// the device worker on an emulated display kept in a temporary copy of the
// sample folder, and CScriptedDisplay for what no FAT display the emulator
// keeps can show (loops, hostile names).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "cli/session.h"
#include "hiduart/hid_device.h"
#include "link/listing_records.h"
#include "sim/emulated_bridges.h"

namespace cli_test {

namespace fs = std::filesystem;

class CliRig : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dotlink-rig-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_display = m_root / "display";
    fs::copy(DOTLINK_SAMPLE, m_display, fs::copy_options::recursive);
    m_bridge = &m_bridges.AddBridge();
    m_bridge->UseHostFolder(m_display);
    dotlink::SetHidBackend(&m_bridges);
    m_session.emplace();
    ASSERT_TRUE(m_session->Connect());
    m_bridge->ResetCounters();
  }
  void TearDown() override {
    m_session.reset();
    dotlink::SetHidBackend(nullptr);
    fs::remove_all(m_root);
  }
  int Requests(int pair) { return m_bridge->Counters().requests[pair]; }

  dotlink::CVirtualClock m_clock;
  dotlink::CScopedClock m_scopedClock{m_clock};
  dotlink::sim::CEmulatedBridges m_bridges;
  dotlink::sim::CEmulatedBridge* m_bridge = nullptr;
  std::optional<dotlink::CSession> m_session;
  fs::path m_root;
  fs::path m_display;
};

// A display whose listings come from a function of the directory asked
// for, answering as the worker would: rows are sent as the display's
// records. Copies answer with `files[path]`, or an empty reply.
class CScriptedDisplay final : public dotlink::IDisplaySession {
 public:
  std::function<std::vector<dotlink::ListingRow>(const std::string&)> listing;
  std::map<std::string, std::string> files;
  std::vector<std::string> listed;  // every directory asked for, in order

  std::int32_t List(const std::string& directory, const std::uint8_t** reply) override {
    listed.push_back(directory);
    m_reply.assign(3, 0xFF);
    for (const dotlink::ListingRow& row : listing(directory)) {
      const bool file = row.kind == "file";
      // A file's record holds its name without the dot; the last three
      // bytes are the extension.
      std::string name = row.name;
      if (file) name.erase(name.rfind('.'), 1);
      m_reply.push_back(file ? dotlink::kRecordFile : dotlink::kRecordDirectory);
      m_reply.push_back(static_cast<std::uint8_t>(name.size()));
      m_reply.insert(m_reply.end(), name.begin(), name.end());
    }
    *reply = m_reply.data();
    return static_cast<std::int32_t>(m_reply.size());
  }
  std::int32_t Copy(const std::string& deviceFile, const std::uint8_t** reply) override {
    m_reply.assign(3, 0xFF);
    const auto file = files.find(deviceFile);
    if (file != files.end())
      m_reply.insert(m_reply.end(), file->second.begin(), file->second.end());
    *reply = m_reply.data();
    return static_cast<std::int32_t>(m_reply.size());
  }
  std::int32_t Paste(const std::string&, const std::string&) override { return 0; }

 private:
  std::vector<std::uint8_t> m_reply;
};

}  // namespace cli_test
