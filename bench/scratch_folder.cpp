// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/scratch_folder.h"

#include <stdlib.h>

#include <system_error>

#include "base/atomic_file.h"

namespace bench {

// When the temporary folder can't be found or mkdtemp fails, m_path stays empty: Made() is then
// false, WriteFile returns "" and the destructor removes nothing.
CScratchFolder::CScratchFolder(const char* prefix) {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return;
  // mkdtemp needs the pattern to end in six X's. It replaces them in place in the string's own
  // buffer, so pattern then names the folder it made.
  std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

CScratchFolder::~CScratchFolder() {
  std::error_code error;
  // The error_code overload turns a failed removal into a set error instead of an exception
  // leaving the destructor.
  if (Made()) std::filesystem::remove_all(m_path, error);
}

std::string CScratchFolder::WriteFile(const std::string& name, std::string_view content) const {
  if (!Made()) return "";
  const std::string path = (m_path / name).string();
  const bool written = dotlink::WriteFileAtomically(
      path, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  return written ? path : "";
}

std::string CScratchFolder::WriteFile(const std::string& name,
                                      const std::vector<std::uint8_t>& content) const {
  // The vector's bytes are viewed as chars, not copied, and passed to the string_view overload.
  return WriteFile(name,
                   std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

}  // namespace bench
