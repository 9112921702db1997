// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/clipboard/file_uri.h"

#include <cstddef>

namespace {

constexpr std::string_view kFileScheme = "file:";

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Decodes %XX escapes byte for byte. False on a broken escape or a NUL, which
// no path can hold.
bool PercentDecode(std::string_view text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return false;
    out->push_back(c);
  }
  return true;
}

// Calls `take` with each line of `data`; a line ends at LF, and a CR before
// the LF is not part of it. Trailing NULs, which some programs add to the
// data, end the text.
template <typename Take>
void ForEachLine(const QByteArray& data, Take take) {
  std::string_view text(data.constData(), static_cast<std::size_t>(data.size()));
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    take(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::string FileUriFromPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) return {};
    if (IsUnreserved(byte) || c == '/') {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[byte >> 4]);
      uri.push_back(kHex[byte & 0xF]);
    }
  }
  return uri;
}

std::string LocalPathFromUri(std::string_view uri) {
  if (!StartsWithNoCase(uri, kFileScheme)) return {};
  std::string_view rest = uri.substr(kFileScheme.size());
  // A query or fragment is not part of the path; a '?' or '#' in a file
  // name is escaped by the program that wrote the URI.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    // Only this machine's files can be opened: no host, or "localhost".
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return {};
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return {};
  std::string path;
  if (!PercentDecode(rest, &path)) return {};
  return path;
}

std::vector<std::string> ParseUriList(const QByteArray& data) {
  std::vector<std::string> files;
  ForEachLine(data, [&files](std::string_view line) {
    if (line.empty() || line.front() == '#') return;
    std::string path = LocalPathFromUri(line);
    if (!path.empty()) files.push_back(std::move(path));
  });
  return files;
}

std::vector<std::string> ParseCopiedFiles(const QByteArray& data) {
  std::vector<std::string> files;
  bool first = true;
  ForEachLine(data, [&files, &first](std::string_view line) {
    const bool operation = first && (line == "copy" || line == "cut");
    first = false;
    if (operation) return;
    std::string path = LocalPathFromUri(line);
    if (!path.empty()) files.push_back(std::move(path));
  });
  return files;
}
