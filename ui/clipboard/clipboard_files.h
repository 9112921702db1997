// SPDX-License-Identifier: GPL-3.0-or-later
// Copied files on the desktop clipboard, in the formats Linux file managers
// write and read. Call on the user-interface thread of a running
// QGuiApplication (QApplication).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Mime names of the formats published for one file.
inline constexpr char kUriListMime[] = "text/uri-list";
inline constexpr char kGnomeCopiedFilesMime[] = "x-special/gnome-copied-files";
inline constexpr char kMateCopiedFilesMime[] = "x-special/mate-copied-files";
inline constexpr char kKdeCutSelectionMime[] = "application/x-kde-cutselection";
// The drop effect goes out under its bare name (the atom an X11 program
// asks for) and under the name Qt programs use for it.
inline constexpr char kDropEffectName[] = "Preferred DropEffect";
inline constexpr char kQtDropEffectMime[] =
    "application/x-qt-windows-mime;value=\"Preferred DropEffect\"";

// Publishes the one file at `path` (the first `length` bytes, an absolute
// path in the locale's encoding) as a copied (`copy` true) or cut file:
// text/uri-list, the gnome and kde forms and the drop effect (1 copy, 2
// move). False when there is no application or the path is not absolute
// (the clipboard is then left as it was), or when the clipboard did not take
// the data (on X11: another client kept the selection).
bool PutFileOnClipboard(const std::string& path, std::size_t length, bool copy);
// The same for several files and folders at once, in order: each form names
// them all. False as above, or for an empty list or any path that is not
// absolute.
bool PutFilesOnClipboard(const std::vector<std::string>& paths, bool copy);

// The local files on the clipboard, in clipboard order: from text/uri-list,
// or else from the gnome (then mate) copied-files form. Empty when the
// clipboard holds no files (text alone, nothing, or no application).
std::vector<std::string> ClipboardFiles();
