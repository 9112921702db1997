// SPDX-License-Identifier: GPL-3.0-or-later
// --trace: the file holds what crossed the bridge, byte for byte, as the
// emulated display saw it; a file that cannot be written stops the program
// before it touches the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "cli/exit_status.h"
#include "cli/program.h"
#include "hiduart/transport_choice.h"
#include "link/command_codes.h"
#include "sim/emulated_bridges.h"
#include "tests/cli/cli_fixture.h"

namespace {

using cli_test::CliRun;
using cli_test::CliTest;
using cli_test::Slurp;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A trace read back: the data reports' bytes in each direction, in order,
// and what else it says.
struct ReadTrace {
  Bytes out;                            // the bytes of every data report written
  Bytes in;                             // the bytes of every data report read
  std::vector<std::string> transports;  // of the lines about the device
  int claims = 0, releases = 0, errors = 0;
  bool timesInOrder = true;
  std::string broken;  // the first line not in the documented form
};

ReadTrace ParseTrace(const std::string& text) {
  ReadTrace trace;
  std::istringstream lines(text);
  std::string line;
  double lastTime = 0;
  while (std::getline(lines, line)) {
    if (line.rfind('#', 0) == 0) continue;
    std::istringstream fields(line);
    double time = -1;
    std::string transport, event;
    fields >> time >> transport >> event;
    if (time < lastTime) trace.timesInOrder = false;
    lastTime = time;
    if (event == "claim") ++trace.claims;
    if (event == "release") ++trace.releases;
    if (event == "error") ++trace.errors;
    if (event != "out" && event != "in") continue;
    trace.transports.push_back(transport);
    Bytes report;
    for (std::string hex; fields >> hex;)
      report.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
    // A data report's id is the count of the bytes after it.
    const bool data = !report.empty() && report[0] >= 0x01 && report[0] <= 0x3f;
    if (!data || report.size() != report[0] + 1u) {
      if (trace.broken.empty()) trace.broken = line;
      continue;
    }
    Bytes& stream = event == "out" ? trace.out : trace.in;
    stream.insert(stream.end(), report.begin() + 1, report.end());
  }
  return trace;
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// The whole program in process, with the emulated bridges installed as the
// system's would be, so the test can ask the display what it heard.
TEST_F(CliTest, ATraceHoldsEveryByteTheDisplayHeardAndTheFileItSent) {
  struct Case {
    dotlink::ETransport transport;
    const char* name;
  };
  const Case cases[] = {{dotlink::ETransport::Hidraw, "hidraw"}, {dotlink::ETransport::Usb, "usb"}};
  std::string content(5000, '\0');
  std::mt19937 random(11);
  for (char& c : content) c = static_cast<char>(random());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dotlink::CVirtualClock clock;
    dotlink::CScopedClock scopedClock(clock);
    dotlink::sim::CEmulatedBridges bridges(c.transport);
    dotlink::sim::CEmulatedBridge& display = bridges.AddBridge();
    display.UseMemoryStorage(dotlink::sim::StorageId::UDisk).AddFile("\\BOOKS\\A.TXT", content);
    dotlink::SetHidBackend(&bridges);
    const std::string tracePath = (m_root / (std::string(c.name) + ".trace")).string();
    const std::string local = (m_root / (std::string(c.name) + ".txt")).string();
    const char* argv[] = {"dotlink-cli",         "--trace",    tracePath.c_str(), "get",
                          "/U Disk/BOOKS/A.TXT", local.c_str()};
    const int status = dotlink::RunDotlinkCli(6, argv);
    dotlink::SetHidBackend(nullptr);
    ASSERT_EQ(status, kExitOk);
    ASSERT_EQ(Slurp(local), content);

    const ReadTrace trace = ParseTrace(Slurp(tracePath));
    EXPECT_EQ(trace.broken, "");
    EXPECT_TRUE(trace.timesInOrder);
    EXPECT_EQ(trace.errors, 0);
    EXPECT_GE(trace.claims, 1);
    EXPECT_EQ(trace.claims, trace.releases);
    EXPECT_EQ(std::count(trace.transports.begin(), trace.transports.end(), c.name),
              static_cast<std::ptrdiff_t>(trace.transports.size()));
    // Everything written reached the display, and nothing else did.
    const dotlink::sim::DisplayCounters heard = display.Counters();
    EXPECT_EQ(trace.out.size(), heard.bytesReceived);
    EXPECT_EQ(heard.bytesGarbled, 0u);
    ASSERT_EQ(heard.requests[CMD_READ_UDISK], 1);
    for (int pair = 0; pair < kCommandPairs; ++pair) {
      if (heard.lastRequestOfPair[pair].empty()) continue;
      SCOPED_TRACE(pair);
      EXPECT_TRUE(Contains(trace.out, heard.lastRequestOfPair[pair]));
    }
    // The reply carried the file whole and in order.
    EXPECT_TRUE(Contains(trace.in, Bytes(content.begin(), content.end())));
  }
}

// With --simulate the trace starts on the simulation's virtual clock; a
// trace that cannot be written is a usage error, said before the display
// is reached.
TEST_F(CliTest, TraceWithSimulateAndATraceThatCannotBeWritten) {
  const fs::path trace = m_root / "trace.txt";
  const CliRun listed = Cli({"--trace", trace.string(), "ls", "/"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "directory\tU Disk\ndirectory\tSD Card\n");
  const std::string text = Slurp(trace);
  EXPECT_EQ(text.rfind("# dotlink trace 1\n0.000 ", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find(" claim sim:0\n"), std::string::npos);
  EXPECT_NE(text.find(" in "), std::string::npos);
  EXPECT_EQ(fs::status(trace).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const fs::path nowhere = m_root / "missing" / "trace.txt";
  const CliRun refused = Cli({"--trace", nowhere.string(), "ls", "/"});
  EXPECT_EQ(refused.status, kExitUsage);
  EXPECT_EQ(refused.err,
            "Cannot write a trace to " + nowhere.string() + " (No such file or directory)\n");
  EXPECT_EQ(refused.out, "");
}

}  // namespace
