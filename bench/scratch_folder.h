// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder of a benchmark's own in the temporary folder, for the local
// files it pastes, removed with everything in it when the benchmark is done:
// two benchmarks running at once never paste each other's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class CScratchFolder {
 public:
  // Named `prefix` and six random characters.
  explicit CScratchFolder(const char* prefix);
  ~CScratchFolder();
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;

  bool Made() const { return !m_path.empty(); }
  // Writes `content` to the file `name` in the folder, replacing what was
  // there, through the program's own writer. Returns the file's path, or ""
  // when it could not be written.
  std::string WriteFile(const std::string& name, std::string_view content) const;
  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& content) const;

 private:
  std::filesystem::path m_path;
};

}  // namespace bench
