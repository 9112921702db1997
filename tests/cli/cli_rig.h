// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's commands in process on CScriptedDisplay, for what no
// FAT display the emulator keeps can show (hostile names).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/session.h"
#include "link/listing_records.h"

namespace cli_test {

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
