// SPDX-License-Identifier: GPL-3.0-or-later
// File URIs as Linux file managers put them on the clipboard. Pure functions
// over bytes, apart from any clipboard, so they can be tested and fuzzed on
// their own. Paths are the file system's own bytes (the locale's encoding):
// they are percent-encoded and decoded byte for byte, so a name that is not
// valid in the locale still names the same file.
#pragma once

#include <QByteArray>
#include <string>
#include <string_view>
#include <vector>

// "file://" followed by the absolute `path`, every byte other than the
// unreserved characters and '/' written as %XX. Empty when `path` is not
// absolute or holds a NUL.
std::string FileUriFromPath(std::string_view path);

// The local path a file URI names ("file:///p", "file://localhost/p" or
// "file:/p"), with the escapes decoded. Empty for anything else: another
// scheme, another host, a malformed escape, or an escape that decodes to NUL.
std::string LocalPathFromUri(std::string_view uri);

// The local files of a text/uri-list (lines ended by CRLF, or LF alone), in
// order. Comment lines ('#') and URIs that are not local files are skipped.
std::vector<std::string> ParseUriList(const QByteArray& data);

// The local files of x-special/gnome-copied-files (and mate's identical
// x-special/mate-copied-files): a first line "copy" or "cut", then one URI a
// line. The operation line is skipped and never consulted.
std::vector<std::string> ParseCopiedFiles(const QByteArray& data);
