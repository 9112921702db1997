// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpora from real replies of the emulated display: it
// answers requests against a small storage tree, and each reply (or the
// request that produced it) becomes a seed of the target that parses it.
// Usage: make_seeds OUTPUT-DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "link/command_codes.h"
#include "sim/display_responder.h"
#include "sim/memory_storage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Write(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes Request(int pair, const std::string& payload) {
  Bytes request(g_commandCodes[2 * pair], g_commandCodes[2 * pair] + 3);
  request.insert(request.end(), payload.begin(), payload.end());
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path out = argv[1];
  using namespace dotlink::sim;
  CDisplayResponder display;
  auto udisk = std::make_unique<CMemoryStorage>();
  udisk->AddDirectory("\\BOOKS");
  udisk->AddFile("\\BOOKS\\STORY.BRL", ",a s\xaa >y");
  udisk->AddFile("\\README.TXT", "Welcome to Dotlink.\n");
  udisk->AddFile("\\NOTES", "no extension");
  display.SetStorage(StorageId::UDisk, std::move(udisk));
  auto sd = std::make_unique<CMemoryStorage>();
  sd->AddFile("\\LETTER.TXT", "Letters");
  display.SetStorage(StorageId::SdCard, std::move(sd));

  auto ask = [&](int pair, const std::string& payload) {
    return display.Answer(pair, Request(pair, payload));
  };
  // Listings: the root and a sub-directory of the flash drive.
  ask(CMD_LIST_UDISK, "\\");
  Write(out / "listing_records", "root.bin", ask(CMD_UDISK_LIST_RESULT, ""));
  ask(CMD_LIST_UDISK, "\\BOOKS");
  Write(out / "listing_records", "books.bin", ask(CMD_UDISK_LIST_RESULT, ""));
  // Results, each behind the byte that picks its pair.
  auto withPair = [](int pair, Bytes reply) {
    reply.insert(reply.begin(), static_cast<std::uint8_t>(pair));
    return reply;
  };
  ask(CMD_LIST_ROOT, "");
  Write(out / "result_decoder", "summary.bin", withPair(CMD_ROOT_RESULT, ask(CMD_ROOT_RESULT, "")));
  ask(CMD_READ_UDISK, "\\README.TXT");
  Write(out / "result_decoder", "content.bin",
        withPair(CMD_UDISK_READ_RESULT, ask(CMD_UDISK_READ_RESULT, "")));
  ask(CMD_WRITE_SD, std::string("\x0A\\STORY.BRL", 11) + "content");
  Write(out / "result_decoder", "write.bin",
        withPair(CMD_SD_WRITE_RESULT, ask(CMD_SD_WRITE_RESULT, "")));
  // The display's framing: requests as the PC sends them, each byte after a
  // gap byte (50 ms between the code bytes, none inside the payload).
  auto paced = [](const Bytes& request) {
    Bytes stream;
    for (std::size_t i = 0; i < request.size(); ++i) {
      stream.push_back(i == 0 ? 0 : i < 3 ? 50 : 0);
      stream.push_back(request[i]);
    }
    stream.push_back(30);  // idle: the request ends
    stream.push_back(0);
    return stream;
  };
  Write(out / "display_framing", "list.bin", paced(Request(CMD_LIST_UDISK, "\\BOOKS")));
  Write(out / "display_framing", "write.bin",
        paced(Request(CMD_WRITE_UDISK, std::string("\x0B\\BOOKS\\N.TXT", 12) + "new")));
  Write(out / "display_framing", "poll.bin", paced(Request(CMD_READY, "")));
  // The chip's reports: a data report and the feature reports it answers.
  Write(out / "chip_reports", "data.bin", {3, 0xFF, 0xFF, 0xB2});
  Write(out / "chip_reports", "config.bin", {0x50, 0x00, 0x03, 0x84, 0x00, 0, 0, 3, 0});
  Write(out / "chip_reports", "status.bin", {0x42, 0, 0, 0, 4, 0, 0});
  Write(out / "chip_reports", "version.bin", {0x46, 0x0A, 0x01});
  // Device paths: a directory, a NUL, a local file.
  const std::string path = std::string("\\SD Card\\BOOKS\\") + '\0' + "/tmp/x/Story.brl";
  Write(out / "device_path", "paste.bin", Bytes(path.begin(), path.end()));
  std::printf("seeds written to %s\n", out.c_str());
  return 0;
}
