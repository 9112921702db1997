// SPDX-License-Identifier: GPL-3.0-or-later
// Files through the desktop clipboard: Ctrl+C leaves a display file in the
// user's private temporary folder and publishes it as a copied file, the
// way file managers do; Ctrl+V writes the first usable copied file into the
// current display directory (several files as one batch). The source of a
// paste is only ever read.
#include <QPushButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "link/paste_rules.h"
#include "ui/clipboard/clipboard.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/dotlink_dlg_parts.h"
#include "ui/dialog/message_boxes.h"
#include "worker/device_messages.h"

using dialog_parts::Tell;

void CDotlinkDlg::CopyToClipboard() {
  if (m_hConnect->isEnabled()) return;  // not connected
  const std::vector<int> rows = SelectedRows();
  if (rows.size() > 1 || (rows.size() == 1 && RowKind(rows.front()) == kKindDirectory)) {
    // Several rows, or a directory: all of them, as folders and files.
    if (!IsBusy()) StartCopyBatch(rows, true, std::string());
    return;
  }
  // The one selected row, which Ctrl+Up or Ctrl+Down may have left.
  const int row = rows.size() == 1 ? rows.front() : SelectionMark();
  if (row == -1 || RowKind(row) != kKindFile) return;
  const std::string name = RowName(row);
  m_strClipName = name;
  m_strDevFile = m_strCurDir + name;
  if (PostTransfer(WM_DEV_CLIPCOPY, m_strDevFile, nullptr)) {
    StartTransfer(kStatusClipCopying, kClipCopyTimer);
  }
}

void CDotlinkDlg::OnClipCopyResult(WPARAM buffer, LPARAM lParam) {
  KillTimer(kClipCopyTimer);
  const dotlink::CopiedFile file = dotlink::CopyOutcome(
      static_cast<std::int32_t>(lParam), reinterpret_cast<const std::uint8_t*>(buffer));
  if (file.kind == dotlink::EOutcome::Lost) {
    ShowConnectionLost(kStatusClosed, false);
    return;
  }
  bool copied = false;
  std::string dir;
  std::string target;
  // The name comes from the display: WriteClipboardFile takes it only as
  // one plain file name inside the private folder.
  if (file.kind == dotlink::EOutcome::Done && PrivateTempDir(&dir) &&
      WriteClipboardFile(dir, m_strClipName, file.content, file.size, &target)) {
    copied = PutFileOnClipboard(target, target.size(), true);
  }
  if (copied) {
    SetProgressText(100);
    Report(kClipCopySucceeded, kCaptionSuccessful);
  } else if (file.kind == dotlink::EOutcome::HeldUp) {
    Report(dotlink::CopyHeldUpText(m_strClipName), kCaptionError);
  } else {
    Report(kClipCopyError, kCaptionError);
  }
  RefreshList();
}

void CDotlinkDlg::PasteFromClipboard() {
  if (m_hConnect->isEnabled() || IsBusy() || m_strCurDir.size() < 2) return;
  const std::vector<std::string> files = ClipboardFiles();
  if (files.empty()) return;  // no copied files: text, or nothing
  PasteFiles(files);
}

void CDotlinkDlg::PasteFiles(const std::vector<std::string>& files) {
  if (files.size() > 1) {
    StartPasteBatch(files);
    return;
  }
  m_strLocalFile.clear();
  for (const std::string& file : files) {
    if (FileFitsForPaste(file)) {
      m_strLocalFile = file;
      break;
    }
  }
  if (m_strLocalFile.empty()) {
    Tell(this, kNoClipFile, kCaptionError);
    return;
  }
  const std::string name = m_strLocalFile.substr(m_strLocalFile.rfind('/') + 1);
  if (!dotlink::PasteNameFits(name)) {
    Tell(this, kCantPaste, kCaptionError);
    return;
  }
  if (!ConfirmReplace(name)) return;
  if (PostTransfer(WM_DEV_PASTE, m_strLocalFile, &m_strCurDir)) {
    StartTransfer(kStatusPasting, kPasteTimer);
  }
}
