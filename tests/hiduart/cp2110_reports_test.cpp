// SPDX-License-Identifier: GPL-3.0-or-later
// The chip's report layouts, shared by the bridge operations and the
// emulated chip.
#include "hiduart/cp2110_reports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace cp2110 = dotlink::cp2110;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Zero-fills the report after the given bytes up to size.
std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

// The id followed by the bytes 0, 1, 2, and so on: Counting(63, 63) is 64 bytes long.
std::vector<std::uint8_t> Counting(std::uint8_t id, std::size_t dataBytes) {
  std::vector<std::uint8_t> report{id};
  for (std::size_t i = 0; i < dataBytes; ++i) report.push_back(static_cast<std::uint8_t>(i));
  return report;
}

struct DataReportCase {
  const char* name;
  std::vector<std::uint8_t> report;
  std::size_t expectedCount;
};

// The count is the first byte only when it lies from 1 to 63 and the report holds that many bytes
// after it, with padding beyond them ignored. {10, 1, 2, 3, 4} needs 11 bytes but has 5, so its
// count is 0, as it is for an empty report.
TEST(Cp2110DataReports, CountIsTheIdOnlyWhenTheReportHoldsThatManyBytes) {
  const DataReportCase cases[] = {
      {"one byte", {1, 0xAA}, 1},
      {"full report", Counting(63, 63), 63},
      {"padded to the report size", Padded({2, 0xAA, 0xBB}, 64), 2},
      {"id 0 carries no data", Padded({0, 1, 2}, 64), 0},
      {"id 64 is beyond the data ids", Counting(64, 63), 0},
      {"a feature id", {cp2110::kReportUartEnable, 1}, 0},
      {"shorter than its id says", {10, 1, 2, 3, 4}, 0},
      {"id alone", {1}, 0},
      {"nothing", {}, 0},
  };
  for (const DataReportCase& c : cases) {
    EXPECT_EQ(cp2110::DataReportByteCount(c.report.data(), c.report.size()), c.expectedCount)
        << c.name;
  }
}

TEST(Cp2110DataReports, EncodeTakesOneToSixtyThreeBytes) {
  std::vector<std::uint8_t> data(64, 0x5A);
  // One byte for the id plus at most 63 data bytes must fit.
  std::uint8_t report[cp2110::kMaxReportSize + 1] = {};
  // Zero and 64 bytes are refused with 0. 63 bytes give a 64-byte report whose first byte is the
  // count.
  EXPECT_EQ(cp2110::EncodeDataReport(data.data(), 0, report), 0u);
  EXPECT_EQ(cp2110::EncodeDataReport(data.data(), 64, report), 0u);
  ASSERT_EQ(cp2110::EncodeDataReport(data.data(), 63, report), 64u);
  EXPECT_EQ(report[0], 63);
  EXPECT_EQ(report[63], 0x5A);
  const std::uint8_t three[] = {7, 8, 9};
  ASSERT_EQ(cp2110::EncodeDataReport(three, 3, report), 4u);
  EXPECT_THAT(std::vector<std::uint8_t>(report, report + 4), ElementsAre(3, 7, 8, 9));
}

TEST(Cp2110FeatureReports, LayoutsAreBigEndianInTheChipsFieldOrder) {
  cp2110::UartConfig config;
  // Written big-endian after the id, 921600 shows up as 0x00, 0x0E, 0x10, 0x00.
  config.baudRate = 921600;  // 0x000E1000
  config.parity = 4;
  config.flowControl = 1;
  config.dataBits = 2;
  config.stopBits = 1;
  EXPECT_THAT(cp2110::EncodeUartConfig(config),
              ElementsAre(0x50, 0x00, 0x0E, 0x10, 0x00, 4, 1, 2, 1));

  // 480 is 0x01E0, so it encodes as 0x01, 0xE0, followed by 0x01, 0x02 for 0x0102.
  const cp2110::UartStatus status{480, 0x0102, 0x02, 0x01};
  EXPECT_THAT(cp2110::EncodeUartStatus(status),
              ElementsAre(0x42, 0x01, 0xE0, 0x01, 0x02, 0x02, 0x01));

  EXPECT_THAT(cp2110::EncodeVersion({cp2110::kPartNumberCp2110, 0x01}),
              ElementsAre(0x46, 0x0A, 0x01));
  EXPECT_THAT(cp2110::EncodeUartEnable(true), ElementsAre(0x41, 1));
  EXPECT_THAT(cp2110::EncodeUartEnable(false), ElementsAre(0x41, 0));
  EXPECT_THAT(cp2110::EncodePurgeFifos(3), ElementsAre(0x43, 3));
}

// Each encoder's output, decoded, must give back the value that was encoded.
TEST(Cp2110FeatureReports, DecodersReadBackWhatTheEncodersWrote) {
  cp2110::UartConfig config{230400, 2, 0, 3, 0};
  cp2110::UartConfig configBack;
  const auto configReport = cp2110::EncodeUartConfig(config);
  ASSERT_TRUE(cp2110::DecodeUartConfig(configReport.data(), configReport.size(), &configBack));
  EXPECT_EQ(configBack, config);

  const cp2110::UartStatus status{0x1234, 0x0056, 1, 0};
  cp2110::UartStatus statusBack;
  const auto statusReport = cp2110::EncodeUartStatus(status);
  ASSERT_TRUE(cp2110::DecodeUartStatus(statusReport.data(), statusReport.size(), &statusBack));
  EXPECT_EQ(statusBack, status);

  cp2110::VersionInfo versionBack;
  const auto versionReport = cp2110::EncodeVersion({0x0A, 3});
  ASSERT_TRUE(cp2110::DecodeVersion(versionReport.data(), versionReport.size(), &versionBack));
  EXPECT_EQ(versionBack, (cp2110::VersionInfo{0x0A, 3}));

  bool enabled = false;
  const auto enableReport = cp2110::EncodeUartEnable(true);
  ASSERT_TRUE(cp2110::DecodeUartEnable(enableReport.data(), enableReport.size(), &enabled));
  EXPECT_TRUE(enabled);

  std::uint8_t selector = 0;
  const auto purgeReport = cp2110::EncodePurgeFifos(cp2110::kPurgeReceive);
  ASSERT_TRUE(cp2110::DecodePurgeFifos(purgeReport.data(), purgeReport.size(), &selector));
  EXPECT_EQ(selector, cp2110::kPurgeReceive);
}

// Each decoder applied to a report, with the report's correct encoding.
struct DecoderCase {
  const char* name;
  std::vector<std::uint8_t> good;
  std::function<bool(const std::uint8_t*, std::size_t)> decode;
};

TEST(Cp2110FeatureReports, DecodersRefuseAnotherIdOrAShortReport) {
  // Copies an encoder's result into a vector, so each case can cut it short or change its id.
  const auto asVector = [](const auto& report) {
    return std::vector<std::uint8_t>(report.begin(), report.end());
  };
  const DecoderCase cases[] = {
      {"config", asVector(cp2110::EncodeUartConfig({9600, 0, 0, 3, 0})),
       [](const std::uint8_t* r, std::size_t n) {
         cp2110::UartConfig out;
         return cp2110::DecodeUartConfig(r, n, &out);
       }},
      {"status", asVector(cp2110::EncodeUartStatus({})),
       [](const std::uint8_t* r, std::size_t n) {
         cp2110::UartStatus out;
         return cp2110::DecodeUartStatus(r, n, &out);
       }},
      {"version", asVector(cp2110::EncodeVersion({})),
       [](const std::uint8_t* r, std::size_t n) {
         cp2110::VersionInfo out;
         return cp2110::DecodeVersion(r, n, &out);
       }},
      {"enable", asVector(cp2110::EncodeUartEnable(true)),
       [](const std::uint8_t* r, std::size_t n) {
         bool out = false;
         return cp2110::DecodeUartEnable(r, n, &out);
       }},
      {"purge", asVector(cp2110::EncodePurgeFifos(3)),
       [](const std::uint8_t* r, std::size_t n) {
         std::uint8_t out = 0;
         return cp2110::DecodePurgeFifos(r, n, &out);
       }},
  };
  for (const DecoderCase& c : cases) {
    EXPECT_TRUE(c.decode(c.good.data(), c.good.size())) << c.name;
    // Dropping the last byte leaves the report one byte short of its layout.
    EXPECT_FALSE(c.decode(c.good.data(), c.good.size() - 1)) << c.name << " cut short";
    std::vector<std::uint8_t> otherId = c.good;
    otherId[0] = 0x01;  // a data report
    EXPECT_FALSE(c.decode(otherId.data(), otherId.size())) << c.name << " with another id";
  }
}

// The round trips show 1 is accepted for enable, and 3 and kPurgeReceive for purge. Enable 2 is
// refused, and so are purge 0, 4 and 0xFF.
TEST(Cp2110FeatureReports, EnableAndPurgeRefuseValuesTheChipDoesNotKnow) {
  bool enabled = false;
  const std::uint8_t enableTwo[] = {0x41, 2};
  EXPECT_FALSE(cp2110::DecodeUartEnable(enableTwo, 2, &enabled));
  std::uint8_t selector = 0;
  for (const std::uint8_t bad : {0, 4, 0xFF}) {
    const std::uint8_t purge[] = {0x43, bad};
    // int{bad} prints the byte as a number instead of a character.
    EXPECT_FALSE(cp2110::DecodePurgeFifos(purge, 2, &selector)) << int{bad};
  }
}

// The first argument sets bit 0 and the second sets bit 1, so both together give 3.
TEST(Cp2110FeatureReports, PurgeSelectorFollowsTheTwoDirections) {
  EXPECT_EQ(cp2110::PurgeSelector(false, false), 0);
  EXPECT_EQ(cp2110::PurgeSelector(true, false), 1);
  EXPECT_EQ(cp2110::PurgeSelector(false, true), 2);
  EXPECT_EQ(cp2110::PurgeSelector(true, true), 3);
}

struct ConfigCase {
  const char* name;
  cp2110::UartConfig config;
  bool valid;
};

// Fields are baud, parity, flow control, data bits and stop bits, in that order. Baud runs from
// 300 to 1,000,000 inclusive, parity codes up to 4, flow 0 or 1, data bit codes up to 3, and stop
// bit codes 0 or 1.
TEST(Cp2110UartConfig, ValidOnlyWithinTheChipsRanges) {
  const ConfigCase cases[] = {
      {"230400 8N1", {230400, 0, 0, 3, 0}, true},
      {"slowest baud", {300, 0, 0, 3, 0}, true},
      {"fastest baud", {1'000'000, 0, 0, 3, 0}, true},
      {"below slowest", {299, 0, 0, 3, 0}, false},
      {"above fastest", {1'000'001, 0, 0, 3, 0}, false},
      {"space parity", {9600, 4, 0, 3, 0}, true},
      {"parity 5", {9600, 5, 0, 3, 0}, false},
      {"hardware flow", {9600, 0, 1, 3, 0}, true},
      {"flow 2", {9600, 0, 2, 3, 0}, false},
      {"five data bits", {9600, 0, 0, 0, 1}, true},
      {"data bits code 4", {9600, 0, 0, 4, 0}, false},
      {"stop bits code 2", {9600, 0, 0, 3, 2}, false},
  };
  for (const ConfigCase& c : cases) {
    EXPECT_EQ(cp2110::IsValidUartConfig(c.config), c.valid) << c.name;
  }
}

}  // namespace
