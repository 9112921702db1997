// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/short_names.h"

#include "link/protocol.h"

namespace dotlink::sim {

namespace {

// These are the widths the record names are padded to, and the longest base and extension a short
// name may have.
constexpr std::size_t kBaseLength = kShortNameBase;
constexpr std::size_t kExtensionLength = kShortNameExtension;

// Dot and space are not among these characters. A name part that passes therefore contains
// neither.
bool IsShortNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
  return kPunctuation.find(c) != std::string_view::npos;
}

// An empty part fails. This refuses "." and ".." (empty base before the first dot) and "A." (empty
// extension).
bool IsShortPart(std::string_view part, std::size_t maxLength) {
  if (part.empty() || part.size() > maxLength) return false;
  for (char c : part) {
    if (!IsShortNameChar(c)) return false;
  }
  return true;
}

// Only a–z are mapped. Every other byte, non-ASCII ones included, is returned unchanged.
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string RequestedName(std::string_view requested) {
  // FAT compares the padded 8 + 3 form: blanks that pad the base or the
  // extension, and the dot of an empty extension, are not part of the name.
  const std::size_t dot = requested.find('.');
  // With no dot, only trailing blanks go: "BOOK   " becomes "BOOK".
  if (dot == std::string_view::npos) return std::string(WithoutTrailingBlanks(requested));
  // Traced examples: "BOOK    .TXT" gives base "BOOK" and extension "TXT", so "BOOK.TXT". "NOEXT.
  // " gives an empty extension, so plain "NOEXT".
  std::string name(WithoutTrailingBlanks(requested.substr(0, dot)));
  const std::string_view extension = WithoutTrailingBlanks(requested.substr(dot + 1));
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return name;
}

bool IsShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return IsShortPart(name, kBaseLength);
  // The split is at the first dot. A second dot lands in the extension and fails IsShortNameChar,
  // so "A.B.C" is refused.
  return IsShortPart(name.substr(0, dot), kBaseLength) &&
         IsShortPart(name.substr(dot + 1), kExtensionLength);
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

std::string FileRecordName(std::string_view name) {
  const std::size_t dot = name.find('.');
  // With no dot, substr(0, npos) takes the whole name as the base. Example: "book.txt" becomes
  // "book    " plus "txt", then "BOOK    TXT".
  std::string base(name.substr(0, dot));
  std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  base.resize(kBaseLength, ' ');
  extension.resize(kExtensionLength, ' ');
  return UpperAscii(base + extension);
}

std::string DirectoryRecordName(std::string_view name) {
  std::string padded = UpperAscii(name);
  // A name longer than the base width is kept whole. Only shorter ones are padded.
  if (padded.size() < kBaseLength) padded.resize(kBaseLength, ' ');
  return padded;
}

bool SplitDevicePath(std::string_view text, DevicePath* path) {
  // The path is cleared up front and again on any refusal, so a false return always leaves it
  // empty.
  path->clear();
  if (text.empty() || text[0] != '\\') return false;
  if (text.size() == 1) return true;
  std::size_t start = 1;
  while (true) {
    const std::size_t end = text.find('\\', start);
    // Each part is reduced by RequestedName before the check. A trailing or doubled backslash
    // yields an empty part, which IsShortName refuses. Example: "\BOOKS\A.TXT" gives {"BOOKS",
    // "A.TXT"}.
    const std::string part = RequestedName(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!IsShortName(part)) {
      path->clear();
      return false;
    }
    path->push_back(part);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool SplitDevicePath(const std::uint8_t* bytes, std::size_t length, DevicePath* path) {
  // The bytes are read as chars. A NUL or any byte outside the allowed set fails IsShortNameChar.
  return SplitDevicePath(std::string_view(reinterpret_cast<const char*>(bytes), length), path);
}

}  // namespace dotlink::sim
