// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard's file lists as another program may have put them there:
// a text/uri-list and the file managers' copied-files form; and every local
// path must survive the trip to a URI and back.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/clipboard/file_uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const std::string& path : ParseUriList(bytes))
    if (path.empty() || path.front() != '/') __builtin_trap();  // local, absolute paths only
  for (const std::string& path : ParseCopiedFiles(bytes))
    if (path.empty() || path.front() != '/') __builtin_trap();
  const std::string path = "/" + std::string(reinterpret_cast<const char*>(data), size);
  if (path.find('\0') == std::string::npos && LocalPathFromUri(FileUriFromPath(path)) != path)
    __builtin_trap();
  return 0;
}
