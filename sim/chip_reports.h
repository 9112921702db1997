// The bridge chip's HID reports as the emulated chip answers them: the same
// ids and layouts as the real CP2110. Every report starts with its report id
// in byte 0; numbers wider than a byte are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dotlink::sim {

// UART data, interrupt reports in both directions: the report id is the
// number of data bytes (1..63), which follow from byte 1 on.
constexpr std::uint8_t kMaxReportData = 63;

// Feature report ids.
constexpr std::uint8_t kFeatureUartEnable = 0x41;  // get/set
constexpr std::uint8_t kFeatureUartStatus = 0x42;  // get
constexpr std::uint8_t kFeaturePurgeFifos = 0x43;  // set
constexpr std::uint8_t kFeatureVersion = 0x46;     // get
constexpr std::uint8_t kFeatureUartConfig = 0x50;  // get/set

// Feature report lengths, report id included.
constexpr std::size_t kUartEnableLength = 2;
constexpr std::size_t kUartStatusLength = 7;
constexpr std::size_t kPurgeFifosLength = 2;
constexpr std::size_t kVersionLength = 3;
constexpr std::size_t kUartConfigLength = 9;

// Purge FIFOs selector bits.
constexpr std::uint8_t kPurgeTransmit = 0x01;
constexpr std::uint8_t kPurgeReceive = 0x02;

// What Get Version answers.
constexpr std::uint8_t kPartNumber = 0x0A;
constexpr std::uint8_t kDeviceVersion = 0x01;

// The UART's settings in the chip's own codes.
struct UartSettings {
  std::uint32_t baudRate = 115200;
  std::uint8_t parity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t flowControl = 0;  // 0 none, 1 hardware
  std::uint8_t dataBits = 3;     // 0..3 for 5..8 data bits
  std::uint8_t stopBits = 0;     // 0 short, 1 long
  bool operator==(const UartSettings&) const = default;
};

// The chip's range of baud rates.
constexpr std::uint32_t kMinBaudRate = 300;
constexpr std::uint32_t kMaxBaudRate = 1'000'000;

// Both FIFOs of the chip hold this many bytes.
constexpr std::size_t kFifoSize = 480;

}  // namespace dotlink::sim
