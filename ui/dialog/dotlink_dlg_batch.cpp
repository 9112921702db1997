// SPDX-License-Identifier: GPL-3.0-or-later
// Several files at once: the selection of several rows, and the batches of
// copies and pastes. The batch itself (order, tree walk, refusals, the
// answers to the replace question, the counts) is a CTransferBatch; the
// dialog posts its requests one at a time, shows one progress row for the
// whole batch and one summary at the end.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "ui/clipboard/clipboard.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/dotlink_dlg_parts.h"
#include "ui/dialog/message_boxes.h"
#include "ui/dialog/verbose_log.h"
#include "worker/device_messages.h"

using dialog_parts::FromLocal;
using dialog_parts::Tell;

namespace {

// A row a batch can take: a file or a directory, not "..".
bool IsItemRow(const std::string& kind, const std::string& name) {
  return (kind == kKindFile || kind == kKindDirectory) && name != ".." && name != ".";
}

dotlink::EReplaceAnswer ReplaceAnswer(int answer) {
  switch (answer) {
    case IDREPLACE:
      return dotlink::EReplaceAnswer::Replace;
    case IDREPLACEALL:
      return dotlink::EReplaceAnswer::ReplaceAll;
    case IDSKIP:
      return dotlink::EReplaceAnswer::Skip;
    default:
      return dotlink::EReplaceAnswer::SkipAll;
  }
}

}  // namespace

std::vector<int> CDotlinkDlg::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < m_listFiles->topLevelItemCount(); ++row) {
    if (m_listFiles->topLevelItem(row)->isSelected() && IsItemRow(RowKind(row), RowName(row)))
      rows.push_back(row);
  }
  return rows;
}

void CDotlinkDlg::SelectAllRows() {
  // Status rows hold nothing to select.
  if (IsBusy() || m_hConnect->isEnabled()) return;
  std::size_t count = 0;
  for (int row = 0; row < m_listFiles->topLevelItemCount(); ++row) {
    const bool item = IsItemRow(RowKind(row), RowName(row));
    m_listFiles->topLevelItem(row)->setSelected(item);
    if (item) ++count;
  }
  // TRANSLATORS: how many rows of the list are selected now.
  const std::string news =
      dotlink::Format(dotlink::TrN("%zu selected", "%zu selected", count), count);
  m_listFiles->AnnounceSelection(QString::fromUtf8(news.c_str()));
}

void CDotlinkDlg::ToggleCurrentRow() {
  if (IsBusy()) return;
  const int row = SelectionMark();
  if (row == -1 || !IsItemRow(RowKind(row), RowName(row))) return;
  QTreeWidgetItem* item = m_listFiles->topLevelItem(row);
  item->setSelected(!item->isSelected());
  m_listFiles->AnnounceSelection(QTr(item->isSelected() ? kNewsSelected : kNewsNotSelected));
}

void CDotlinkDlg::StartPasteBatch(const std::vector<std::string>& files) {
  std::vector<std::string> existing;
  for (int row = 0; row < m_listFiles->topLevelItemCount(); ++row) {
    if (RowKind(row) == kKindFile) existing.push_back(RowName(row));
  }
  m_strBatchDir = m_strCurDir;
  m_pBatch = std::make_unique<dotlink::CTransferBatch>(
      dotlink::CTransferBatch::Paste(files, m_strBatchDir, existing));
  m_bBatchToClipboard = false;
  BeginRun(dotlink::Clock().Now());
  RunBatch();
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
  m_strBatchDir = m_strCurDir;
  m_pBatch = std::make_unique<dotlink::CTransferBatch>(dotlink::CTransferBatch::Copy(
      items, m_strBatchDir, folder, !toClipboard,
      toClipboard ? dotlink::ENewFileMode::Private : dotlink::ENewFileMode::FromUmask));
  m_bBatchToClipboard = toClipboard;
  BeginRun(dotlink::Clock().Now());
  RunBatch();
}

void CDotlinkDlg::RunBatch() {
  while (m_pBatch != nullptr) {
    const dotlink::BatchStep step = m_pBatch->Next();
    switch (step.kind) {
      case dotlink::BatchStep::EKind::Finished:
        FinishBatch();
        return;
      case dotlink::BatchStep::EKind::Ask: {
        const int answer = MessageBoxes().AskReplace(
            this, FromLocal(dotlink::BatchReplaceQuestion(step.name)), QTr(kReplaceCaption));
        // A close while the question was up has ended the batch.
        if (m_pBatch == nullptr) return;
        m_pBatch->Answer(ReplaceAnswer(answer));
        break;
      }
      case dotlink::BatchStep::EKind::List:
        m_strBatchList = step.source;
        if (!PostThreadMessageA(m_thread.GetThreadId(), WM_DEV_LIST,
                                reinterpret_cast<WPARAM>(m_strBatchList.c_str()), 0)) {
          ShowConnectionLost(kStatusClosed, false);
          return;
        }
        ShowBatchRow();
        return;
      case dotlink::BatchStep::EKind::Copy:
      case dotlink::BatchStep::EKind::Paste: {
        const bool paste = step.kind == dotlink::BatchStep::EKind::Paste;
        bool posted = false;
        if (paste) {
          m_strLocalFile = step.source;
          posted = PostTransfer(WM_DEV_PASTE, m_strLocalFile, &m_strBatchDir);
        } else {
          m_strDevFile = step.source;
          posted = PostTransfer(WM_DEV_COPY, m_strDevFile, nullptr);
        }
        if (!posted) return;  // shown as a lost connection
        m_run.progress = 0;
        const dotlink::TimeNs fileFloor = m_pBatch->CurrentFloor();
        const dotlink::TimeNs allFloor = m_pBatch->FloorLeft();
        ExpectTime(fileFloor, allFloor - fileFloor, m_pBatch->IsPaste());
        // Decided at the first file: its listings are done, and the count
        // and the files are known.
        if (!m_run.batchTimeDecided) m_run.timeLeft = allFloor > kTimeLeftToldAfter;
        m_run.batchTimeDecided = true;
        ShowBatchRow();
        SetTimer(paste ? kPasteTimer : (m_bBatchToClipboard ? kClipCopyTimer : kCopyTimer),
                 kProgressPeriodMs);
        return;
      }
    }
  }
}

void CDotlinkDlg::ShowBatchRow() {
  // What the row shows, and what it is: a busy status (in English) while a
  // copy's directories are listed, else the batch's own row in the user's
  // words, which no code reads for its meaning.
  std::string key;
  if (m_pBatch->IsStopped()) {
    key = dotlink::BatchStoppingText(m_pBatch->CurrentName());
  } else if (m_pBatch->Position() == 0) {
    key = kStatusOpening;  // a copy's directories are being listed
  } else if (m_pBatch->IsPaste()) {
    key = WithTimeLeftTold(dotlink::BatchPastingText(m_pBatch->Position(), m_pBatch->FileCount(),
                                                     m_pBatch->CurrentName(), m_run.progress));
  } else {
    key = WithTimeLeftTold(dotlink::BatchCopyingText(m_pBatch->Position(), m_pBatch->FileCount(),
                                                     m_pBatch->CurrentName(), m_run.progress));
  }
  // The batch's own texts are in the user's words already.
  const QString shown = key == kStatusOpening ? QTr(kStatusOpening) : FromLocal(key);
  const auto show = [&](QTreeWidgetItem* first) {
    first->setText(0, shown);
    first->setData(0, dialog_parts::kRowKeyRole, FromLocal(key));
  };
  if (m_run.batchRowShown && m_listFiles->topLevelItem(0) != nullptr) {
    show(m_listFiles->topLevelItem(0));
    return;
  }
  // The first row of the batch is read as any new row 0; later ones at the
  // progress's pace.
  m_run.batchRowShown = true;
  m_listFiles->clear();
  SetStatusRow(0, 0, "");
  show(m_listFiles->topLevelItem(0));
  FocusFirstRow();
}

void CDotlinkDlg::StopBatch() {
  if (m_pBatch == nullptr || m_pBatch->IsStopped()) return;
  m_pBatch->Stop();
  VerboseLog("batch: stopping after the request under way");
  ShowBatchRow();
  m_listFiles->AnnounceChangedRow();
}

void CDotlinkDlg::OnBatchResult(UINT message, WPARAM wParam, LPARAM lParam) {
  KillTimer(kCopyTimer);
  KillTimer(kPasteTimer);
  KillTimer(kClipCopyTimer);
  const auto value = static_cast<std::int32_t>(lParam);
  EPendingClose pending = EPendingClose::None;
  if (message == WM_DEV_PASTED) {
    m_bPasteOutstanding = false;
    pending = std::exchange(m_ePendingClose, EPendingClose::None);
    if (pending == EPendingClose::Exit || pending == EPendingClose::ExitForSignal) {
      // The file under way is whole: the close goes on, nothing further.
      m_pBatch.reset();
      EndDialog(pending == EPendingClose::ExitForSignal);
      return;
    }
    m_pBatch->Pasted(dotlink::PasteOutcome(value));
  } else if (message == WM_DEV_COPIED) {
    m_pBatch->Copied(dotlink::CopyOutcome(value, reinterpret_cast<const std::uint8_t*>(wParam)));
  } else {
    const dotlink::Listing listing = dotlink::ListingResult(
        m_strBatchList, value, reinterpret_cast<const std::uint8_t*>(wParam));
    m_pBatch->Listed(listing.kind, listing.rows);
  }
  if (m_pBatch->IsLost()) {
    const std::string summary = m_pBatch->Summary();
    ShowConnectionLost(kStatusClosed, false);
    Report(summary, kCaptionError);
    return;
  }
  if (pending == EPendingClose::Disconnect) {
    // The file under way is whole: the summary, then the disconnect asked
    // for, with nothing further started.
    const std::unique_ptr<dotlink::CTransferBatch> batch = std::move(m_pBatch);
    Report(batch->Summary(), batch->AnyTrouble() ? kCaptionError : kCaptionSuccessful);
    OnBnClickedClose();
    return;
  }
  RunBatch();
}

void CDotlinkDlg::FinishBatch() {
  KillTimer(kCopyTimer);
  KillTimer(kPasteTimer);
  KillTimer(kClipCopyTimer);
  const std::unique_ptr<dotlink::CTransferBatch> batch = std::move(m_pBatch);
  if (m_bBatchToClipboard) {
    const std::vector<std::string> copies = batch->TopLevelCopies();
    if (!copies.empty() && !PutFilesOnClipboard(copies, true)) {
      Report(kClipCopyError, kCaptionError);
    }
  }
  const std::string summary = batch->Summary();
  Report(summary, batch->AnyTrouble() ? kCaptionError : kCaptionSuccessful);
  RefreshList();
}

bool CDotlinkDlg::OnDropEvent(QEvent* e) {
  const bool connected = !m_hConnect->isEnabled();
  const bool canPaste = connected && !IsBusy() && m_strCurDir.size() >= 2;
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
