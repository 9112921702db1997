// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that move files: what moves and where to. Copy To PC asks
// for a file name (one file) or a folder (several rows, or a directory);
// Ctrl+C leaves the display's files in the user's private temporary folder
// and publishes them as copied files, the way file managers do; Paste From
// PC, Ctrl+V and a drop write local files into the current display
// directory. Every one of them is a batch (dotlink_dlg_run.cpp); the source
// of a paste is only ever read.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "ui/clipboard/clipboard.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/dotlink_dlg_parts.h"
#include "ui/dialog/file_dialogs.h"

using dialog_parts::Tell;
using dialog_parts::ToLocalBytes;

namespace {

// Several rows, or a directory: a copy into one folder, as a batch is told.
bool TakesAFolder(const std::vector<int>& rows, const std::string& firstKind) {
  return rows.size() > 1 || (rows.size() == 1 && firstKind == kKindDirectory);
}

}  // namespace

void CDotlinkDlg::OnBnClickedCopyToPc() {
  const std::vector<int> rows = SelectedRows();
  if (TakesAFolder(rows, rows.empty() ? std::string() : RowKind(rows.front()))) {
    if (IsBusy()) return;
    QString folder;
    if (!FileDialogs().AskFolder(this, &folder)) {
      m_listFiles->setFocus(Qt::OtherFocusReason);
      return;
    }
    StartCopyBatch(rows, false, ToLocalBytes(folder) + "/");
    return;
  }
  // The one selected row, which Ctrl+Up or Ctrl+Down may have left.
  const int row = rows.size() == 1 ? rows.front() : SelectionMark();
  if (row == -1 || RowKind(row) != kKindFile) return;
  const std::string name = RowName(row);
  // The default extension is the name's last three characters; a shorter
  // name (only a malformed listing gives one) proposes no extension.
  const std::string ext = name.size() >= 3 ? name.substr(name.size() - 3) : std::string();
  QString chosen;
  if (!FileDialogs().AskSavePath(this, QString::fromLocal8Bit(name.c_str()),
                                 QString::fromLocal8Bit(ext.c_str()), &chosen)) {
    m_listFiles->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The file dialog asked before replacing a file there.
  StartRun(dotlink::CTransferBatch::CopyFile(m_strCurDir + name, ToLocalBytes(chosen), false),
           ETransferKind::CopyToPc, true);
}

void CDotlinkDlg::OnBnClickedPasteFromPc() {
  if (IsBusy() || m_strCurDir.size() < 2) return;
  QStringList chosenFiles;
  if (!FileDialogs().AskOpenPaths(this, &chosenFiles) || chosenFiles.isEmpty()) return;
  std::vector<std::string> files;
  for (const QString& file : chosenFiles) files.push_back(ToLocalBytes(file));
  StartPasteBatch(files, files.size() == 1);
}

void CDotlinkDlg::OnBnClickedCancel() {
  // No request can be cancelled: the button only moves the progress bar,
  // ten further on each click, for the life of the program.
  static int s_nClicks = 10;
  m_progress->setFocus(Qt::OtherFocusReason);
  s_nClicks += 10;
  // The bar stops at its end rather than ignore the position.
  m_progress->setValue(std::min(s_nClicks, m_progress->maximum()));
}

void CDotlinkDlg::CopyToClipboard() {
  if (!IsConnected() || IsBusy()) return;
  const std::vector<int> rows = SelectedRows();
  if (TakesAFolder(rows, rows.empty() ? std::string() : RowKind(rows.front()))) {
    // All of them, as folders and files, in a folder of this copy's own.
    StartCopyBatch(rows, true, std::string());
    return;
  }
  // The one selected row, which Ctrl+Up or Ctrl+Down may have left.
  const int row = rows.size() == 1 ? rows.front() : SelectionMark();
  if (row == -1 || RowKind(row) != kKindFile) return;
  // One file goes straight into the private folder, under the display's
  // name, replacing what an earlier copy of that name left there.
  std::string dir;
  if (!PrivateTempDir(&dir)) {
    Tell(this, kClipCopyError, kCaptionError);
    return;
  }
  StartRun(dotlink::CTransferBatch::Copy({{RowName(row), false}}, m_strCurDir, dir, false,
                                         dotlink::ENewFileMode::Private),
           ETransferKind::ClipCopy, true);
}

void CDotlinkDlg::StartCopyBatch(const std::vector<int>& rows, bool toClipboard,
                                 const std::string& localFolder) {
  std::string folder = localFolder;
  if (toClipboard) {
    // A folder of this copy's own: nothing an earlier copy left can mix
    // with what the clipboard names.
    std::string dir;
    if (!PrivateTempDir(&dir) || !NewPrivateFolder(dir, &folder)) {
      Tell(this, kClipCopyError, kCaptionError);
      return;
    }
  }
  std::vector<dotlink::CTransferBatch::Row> items;
  for (const int row : rows) items.push_back({RowName(row), RowKind(row) == kKindDirectory});
  StartRun(dotlink::CTransferBatch::Copy(
               items, m_strCurDir, folder, !toClipboard,
               toClipboard ? dotlink::ENewFileMode::Private : dotlink::ENewFileMode::FromUmask),
           toClipboard ? ETransferKind::ClipCopy : ETransferKind::CopyToPc, false);
}

void CDotlinkDlg::PasteFromClipboard() {
  if (!IsConnected() || IsBusy() || m_strCurDir.size() < 2) return;
  const std::vector<std::string> files = ClipboardFiles();
  if (files.empty()) return;  // no copied files: text, or nothing
  PasteFiles(files);
}

void CDotlinkDlg::PasteFiles(const std::vector<std::string>& files) {
  if (files.size() > 1) {
    StartPasteBatch(files, false);
    return;
  }
  const auto usable = std::find_if(files.begin(), files.end(), FileFitsForPaste);
  if (usable == files.end()) {
    Tell(this, kNoClipFile, kCaptionError);
    return;
  }
  StartPasteBatch({*usable}, true);
}

void CDotlinkDlg::StartPasteBatch(const std::vector<std::string>& files, bool single) {
  // The files the directory shows: a name among them is asked about.
  std::vector<std::string> existing;
  for (int row = 0; row < m_listFiles->topLevelItemCount(); ++row) {
    if (RowKind(row) == kKindFile) existing.push_back(RowName(row));
  }
  StartRun(dotlink::CTransferBatch::Paste(files, m_strCurDir, existing), ETransferKind::Paste,
           single);
}

bool CDotlinkDlg::OnDropEvent(QEvent* e) {
  const bool canPaste = IsConnected() && !IsBusy() && m_strCurDir.size() >= 2;
  if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
    auto* drag = static_cast<QDragMoveEvent*>(e);
    if (canPaste && drag->mimeData()->hasUrls()) {
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
    } else {
      drag->ignore();
    }
    return true;
  }
  auto* drop = static_cast<QDropEvent*>(e);
  if (!canPaste || !drop->mimeData()->hasFormat(QLatin1String(kUriListMime))) {
    drop->ignore();
    return true;
  }
  const std::vector<std::string> files = ParseUriList(drop->mimeData()->data(kUriListMime));
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (!files.empty()) PasteFiles(files);
  return true;
}
