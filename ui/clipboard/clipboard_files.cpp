// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/clipboard/clipboard_files.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

#include "ui/clipboard/file_uri.h"

namespace {

QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The drop effect as the 32-bit little-endian number Windows programs store:
// 1 copy, 2 move.
QByteArray DropEffect(bool copy) {
  // Four zero bytes with only the lowest set form the little-endian number: copy is 01 00 00 00,
  // move 02 00 00 00.
  QByteArray effect(4, '\0');
  effect[0] = copy ? '\x01' : '\x02';
  return effect;
}

QClipboard* Clipboard() {
  // qobject_cast yields null both when no application exists and for a plain QCoreApplication, so
  // a program without a GUI application gets no clipboard instead of calling
  // QGuiApplication::clipboard().
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  return QGuiApplication::clipboard();
}

}  // namespace

bool PutFileOnClipboard(const std::string& path, std::size_t length, bool copy) {
  // A length past the end of the path is refused, not clamped.
  if (length > path.size()) return false;
  return PutFilesOnClipboard({path.substr(0, length)}, copy);
}

bool PutFilesOnClipboard(const std::vector<std::string>& paths, bool copy) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr || paths.empty()) return false;
  std::string uriList;
  std::string gnomeText = copy ? "copy" : "cut";
  for (const std::string& path : paths) {
    const std::string uri = FileUriFromPath(path);
    // One path that cannot become a URI fails the whole call before any data is built, so the
    // clipboard keeps its old content.
    if (uri.empty()) return false;
    uriList += uri + "\r\n";
    gnomeText += "\n" + uri;
  }

  auto data = std::make_unique<QMimeData>();
  data->setData(kUriListMime, Bytes(uriList));
  const QByteArray gnome = Bytes(gnomeText);
  data->setData(kGnomeCopiedFilesMime, gnome);
  data->setData(kKdeCutSelectionMime, copy ? "0" : "1");
  data->setData(kDropEffectName, DropEffect(copy));
  data->setData(kQtDropEffectMime, DropEffect(copy));
  // Every form is set on one QMimeData, so one setMimeData call publishes them together.
  clipboard->setMimeData(data.release());  // the clipboard owns it now

  // The platform may refuse ownership (on X11 when another client won the
  // selection): the clipboard then does not read back what was just set.
  const QMimeData* now = clipboard->mimeData();
  // Comparing the gnome form, which holds both the operation and every URI, tells whether this
  // data, not another owner's, is now on the clipboard.
  return now != nullptr && now->data(kGnomeCopiedFilesMime) == gnome;
}

std::vector<std::string> ClipboardFiles() {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return {};
  const QMimeData* data = clipboard->mimeData();
  if (data == nullptr) return {};
  std::vector<std::string> files;
  // A later form is read only when the earlier ones gave no local files, so a uri-list holding
  // only remote URIs falls through to the gnome form.
  if (data->hasFormat(kUriListMime)) files = ParseUriList(data->data(kUriListMime));
  if (files.empty() && data->hasFormat(kGnomeCopiedFilesMime)) {
    files = ParseCopiedFiles(data->data(kGnomeCopiedFilesMime));
  }
  if (files.empty() && data->hasFormat(kMateCopiedFilesMime)) {
    files = ParseCopiedFiles(data->data(kMateCopiedFilesMime));
  }
  return files;
}
