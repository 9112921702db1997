// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/clipboard/clipboard_file.h"

#include <sys/stat.h>

#include "base/atomic_file.h"
#include "base/local_file.h"

bool WriteClipboardFile(const std::string& dir, const std::string& name, const std::uint8_t* data,
                        std::size_t size, std::string* path) {
  // The name must pass IsSafeFileName and dir must end in '/', so plain concatenation yields
  // exactly one separator, e.g. "/run/user/1000/dotlink/" + "a.txt".
  if (!dotlink::IsSafeFileName(name) || dir.empty() || dir.back() != '/') return false;
  const std::string target = dir + name;
  if (!dotlink::WriteFileAtomically(target, data, size, nullptr, dotlink::ENewFileMode::Private))
    return false;
  *path = target;
  return true;
}

bool FileFitsForPaste(const std::string& path) {
  const dotlink::CFileDescriptor file = dotlink::OpenForReading(path);
  struct stat info {};
  // The size comes from the descriptor just opened rather than from the path again, so it
  // describes the very file checked; exactly 0x100000 bytes fails.
  return file.IsOpen() && ::fstat(file.Get(), &info) == 0 &&
         static_cast<std::uint64_t>(info.st_size) < kClipboardPasteLimit;
}
