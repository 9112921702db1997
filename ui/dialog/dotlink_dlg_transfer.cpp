// SPDX-License-Identifier: GPL-3.0-or-later
// Moving files between the PC and the display through the file dialogs,
// and what every transfer shares: the start, the duplicate-name question,
// the estimated progress in row 0 and the outcome messages.
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimerEvent>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "link/device_path.h"
#include "link/estimate.h"
#include "link/paste_rules.h"
#include "ui/dialog/desktop_notifier.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/dotlink_dlg_parts.h"
#include "ui/dialog/file_dialogs.h"
#include "ui/dialog/message_boxes.h"
#include "worker/device_messages.h"

namespace {

// The timers stop counting here; the result shows 100%.
constexpr int kTransferProgressLimit = 90;
constexpr int kClipProgressLimit = 95;
constexpr int kProgressStep = 5;

std::uint64_t LocalFileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
             ? static_cast<std::uint64_t>(info.st_size)
             : 0;
}

}  // namespace

using dialog_parts::Tell;
using dialog_parts::ToLocalBytes;

int CDotlinkDlg::SelectionMark() const {
  QTreeWidgetItem* current = m_listFiles->currentItem();
  return current != nullptr ? m_listFiles->indexOfTopLevelItem(current) : -1;
}

void CDotlinkDlg::StartTransfer(const char* text, int timerId) {
  ShowStatusAlone(text);
  BeginRun(m_transferAsked);
  // A paste's file is known; a copy's size is not, so only its fixed part.
  const bool paste = timerId == kPasteTimer;
  const dotlink::TimeNs floor =
      paste ? dotlink::PasteFileFloor(dotlink::LocalFileName(m_strLocalFile), m_strCurDir,
                                      LocalFileSize(m_strLocalFile))
            : dotlink::CopyFileFloor(m_strDevFile);
  ExpectTime(floor, 0, paste);
  m_run.timeLeft = floor > kTimeLeftToldAfter;
  SetTimer(timerId, kProgressPeriodMs);
}

void CDotlinkDlg::BeginRun(dotlink::TimeNs began) {
  m_run = TransferRun();
  m_run.pace.Start(dotlink::Clock().Now());
  m_run.began = began;
}

void CDotlinkDlg::NotifyIfAway(const QString& result) {
  const dotlink::TimeNs began = std::exchange(m_run.began, -1);
  if (began < 0 || dotlink::Clock().Now() - began <= kNotifyAfter || isActiveWindow()) return;
  Notifier().Notify(QTr(kMainCaption), result);
}

void CDotlinkDlg::Report(const char* text, const char* caption) {
  NotifyIfAway(QTr(text));
  Tell(this, text, caption);
}

void CDotlinkDlg::Report(const std::string& text, const char* caption) {
  NotifyIfAway(QString::fromUtf8(text.c_str()));
  Tell(this, text, caption);
}

void CDotlinkDlg::ExpectTime(dotlink::TimeNs fileFloor, dotlink::TimeNs restFloor, bool exact) {
  m_run.fileStart = dotlink::Clock().Now();
  m_run.fileFloor = fileFloor;
  m_run.restFloor = restFloor;
  m_run.timeLeftExact = exact;
}

dotlink::TimeNs CDotlinkDlg::TimeLeft() const {
  const dotlink::TimeNs spent = dotlink::Clock().Now() - m_run.fileStart;
  return std::max<dotlink::TimeNs>(m_run.fileFloor - spent, 0) + m_run.restFloor;
}

std::string CDotlinkDlg::WithTimeLeftTold(const std::string& progress) const {
  const dotlink::TimeNs left = TimeLeft();
  // Under a second the figure would read "0 s": the result is near.
  if (!m_run.timeLeft || left < dotlink::Ms(1000)) return progress;
  return dotlink::WithTimeLeft(progress, left, m_run.timeLeftExact);
}

bool CDotlinkDlg::ConfirmReplace(const std::string& fileName) {
  for (int row = 0; row < m_listFiles->topLevelItemCount(); ++row) {
    // One rule with the batch's: the display's file system ignores case
    // and trailing blanks and dots.
    if (RowKind(row) != kKindFile || !dotlink::SameDisplayName(RowName(row), fileName)) continue;
    return MessageBoxes().Ask(this, QTr(kReplaceQuestion), QTr(kReplaceCaption), MB_YESNO) == IDYES;
  }
  return true;
}

void CDotlinkDlg::OnBnClickedCopyToPc() {
  const std::vector<int> rows = SelectedRows();
  if (rows.size() > 1 || (rows.size() == 1 && RowKind(rows.front()) == kKindDirectory)) {
    if (IsBusy()) return;
    // Several rows, or a directory: one folder for them all.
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
  m_strDevFile = m_strCurDir + name;
  // The default extension is the name's last three characters; a shorter
  // name (only a malformed listing gives one) proposes no extension.
  const std::string ext = name.size() >= 3 ? name.substr(name.size() - 3) : std::string();
  QString chosen;
  if (!FileDialogs().AskSavePath(this, QString::fromLocal8Bit(name.c_str()),
                                 QString::fromLocal8Bit(ext.c_str()), &chosen)) {
    m_listFiles->setFocus(Qt::OtherFocusReason);
    return;
  }
  m_strLocalFile = ToLocalBytes(chosen);
  if (PostTransfer(WM_DEV_COPY, m_strDevFile, nullptr)) StartTransfer(kStatusCopying, kCopyTimer);
}

void CDotlinkDlg::OnBnClickedPasteFromPc() {
  if (IsBusy() || m_strCurDir.size() < 2) return;
  QStringList chosenFiles;
  if (!FileDialogs().AskOpenPaths(this, &chosenFiles) || chosenFiles.isEmpty()) return;
  if (chosenFiles.size() > 1) {
    std::vector<std::string> files;
    for (const QString& file : chosenFiles) files.push_back(ToLocalBytes(file));
    StartPasteBatch(files);
    return;
  }
  const QString chosen = chosenFiles.front();
  m_strLocalFile = ToLocalBytes(chosen);
  // The name as it goes to the display, in its bytes.
  const std::string name = ToLocalBytes(QFileInfo(chosen).fileName());
  if (!dotlink::PasteNameFits(name)) {
    Tell(this, kCantPaste, kCaptionError);
    return;
  }
  if (!ConfirmReplace(name)) return;
  if (PostTransfer(WM_DEV_PASTE, m_strLocalFile, &m_strCurDir)) {
    StartTransfer(kStatusPasting, kPasteTimer);
  }
}

bool CDotlinkDlg::PostTransfer(UINT message, const std::string& path,
                               const std::string* directory) {
  const LPARAM lParam = directory != nullptr ? reinterpret_cast<LPARAM>(directory->c_str()) : 0;
  // Taken before the worker can start: the transfer's time counts from here.
  m_transferAsked = dotlink::Clock().Now();
  if (PostThreadMessageA(m_thread.GetThreadId(), message, reinterpret_cast<WPARAM>(path.c_str()),
                         lParam)) {
    m_bPasteOutstanding = message == WM_DEV_PASTE;
    return true;
  }
  // No worker to take it: the connection is gone, as if the transfer had
  // lost it, rather than a busy row that never ends.
  ShowConnectionLost(kStatusClosed, false);
  return false;
}

void CDotlinkDlg::OnTimer(int id) {
  switch (id) {
    case 2:    // Copy To PC
    case 3:    // pastes
    case 4: {  // copies to the clipboard
      const int limit = id == 4 ? kClipProgressLimit : kTransferProgressLimit;
      // A file whose time is known moves with the clock, and the timer goes
      // on to the result so that the time left keeps counting down; any
      // other moves a step a tick and stops at the limit.
      const bool timed = m_run.timeLeft && m_run.timeLeftExact && m_run.fileFloor > 0;
      if (timed) {
        const dotlink::TimeNs spent = dotlink::Clock().Now() - m_run.fileStart;
        const auto percent = static_cast<int>(spent * 100 / m_run.fileFloor);
        m_run.progress =
            static_cast<std::uint8_t>(std::min(percent / kProgressStep * kProgressStep, limit));
      } else if (m_run.progress >= limit) {
        KillTimer(id);
        break;
      }
      SetProgressText(m_run.progress);
      // The row is read again now and then, as a new row, without moving
      // the focus; the end is heard as the result. A batch is paced by its
      // whole share done.
      const int paced =
          m_pBatch != nullptr ? m_pBatch->OverallPercent(m_run.progress) : m_run.progress;
      if (IsBusy() && m_run.pace.Due(paced, dotlink::Clock().Now())) {
        m_listFiles->AnnounceChangedRow();
      }
      if (!timed) m_run.progress = static_cast<std::uint8_t>(m_run.progress + kProgressStep);
      break;
    }
    case kBridgeWatchTimer:
      OnBridgeWatchTimer();
      break;
    default:
      break;  // timer 1 and unknown ids: nothing to do here
  }
}

void CDotlinkDlg::SetProgressText(int percent) {
  if (!IsBusy()) return;
  if (m_pBatch != nullptr) {
    ShowBatchRow();
    return;
  }
  QTreeWidgetItem* first = m_listFiles->topLevelItem(0);
  // "Copying...35%": the busy text, which ends in a full stop, then the
  // percentage; in English for the row's key, in the user's words on screen.
  QString key = first->data(0, dialog_parts::kRowKeyRole).toString();
  key.truncate(key.lastIndexOf(QLatin1Char('.')) + 1);
  const QString percentage = QString::number(percent) + QLatin1Char('%');
  QString shown = QTr(key.toLatin1().constData()) + percentage;
  if (percent < 100) shown = QString::fromUtf8(WithTimeLeftTold(shown.toStdString()).c_str());
  first->setText(0, shown);
  first->setData(0, dialog_parts::kRowKeyRole, key + percentage);
}

void CDotlinkDlg::OnCopyResult(WPARAM buffer, LPARAM lParam) {
  KillTimer(kCopyTimer);
  const dotlink::CopiedFile file = dotlink::CopyOutcome(
      static_cast<std::int32_t>(lParam), reinterpret_cast<const std::uint8_t*>(buffer));
  if (file.kind == dotlink::EOutcome::Lost) {
    ShowConnectionLost(kStatusClosed, false);
    return;
  }
  if (file.kind == dotlink::EOutcome::Failed) {
    Report(kCopyError, kCaptionError);
  } else if (file.kind == dotlink::EOutcome::HeldUp) {
    // Nothing whole came: the file on the PC stays as it was.
    Report(dotlink::CopyHeldUpText(std::string(dotlink::DisplayFileName(m_strDevFile))),
           kCaptionError);
  } else if (int error = 0;
             !dotlink::WriteFileAtomically(m_strLocalFile, file.content, file.size, &error)) {
    // The reason after the text: a full disk, a read-only folder or a
    // refused permission each need something else from the user.
    Report(dotlink::WithReason(kCreateFileError, error), kCaptionError);
  } else {
    SetProgressText(100);
    Report(kCopySucceeded, kCaptionSuccessful);
  }
  RefreshList();
}

void CDotlinkDlg::OnPasteResult(LPARAM lParam) {
  KillTimer(kPasteTimer);
  m_bPasteOutstanding = false;
  const EPendingClose pending = std::exchange(m_ePendingClose, EPendingClose::None);
  if (pending == EPendingClose::Exit || pending == EPendingClose::ExitForSignal) {
    // The request has ended whole: the close asked for goes on, with no
    // message box in its way.
    EndDialog(pending == EPendingClose::ExitForSignal);
    return;
  }
  const dotlink::EOutcome outcome = dotlink::PasteOutcome(static_cast<std::int32_t>(lParam));
  if (outcome == dotlink::EOutcome::Lost) {
    ShowConnectionLost(kStatusClosed, false);
    return;
  }
  if (outcome == dotlink::EOutcome::Done) {
    if (pending == EPendingClose::None) SetProgressText(100);
    Report(kPasteSucceeded, kCaptionSuccessful);
  } else if (outcome == dotlink::EOutcome::HeldUp) {
    Report(dotlink::PasteHeldUpText(dotlink::PastedFileName(m_strLocalFile)), kCaptionError);
  } else {
    Report(kPasteError, kCaptionError);
  }
  if (pending == EPendingClose::Disconnect) {
    OnBnClickedClose();
    return;
  }
  RefreshList();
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

void CDotlinkDlg::SetTimer(int id, int milliseconds) {
  KillTimer(id);
  // The watch's looks keep their second: a coarse timer may drift 5 %.
  m_timerIds[id] =
      startTimer(milliseconds, id == kBridgeWatchTimer ? Qt::PreciseTimer : Qt::CoarseTimer);
  m_timerPeriodsMs[id] = m_timerIds[id] != 0 ? milliseconds : 0;
}

void CDotlinkDlg::KillTimer(int id) {
  if (m_timerIds[id] == 0) return;
  killTimer(m_timerIds[id]);
  m_timerIds[id] = 0;
}

int CDotlinkDlg::TimerPeriodMs(int id) const {
  return IsTimerRunning(id) ? m_timerPeriodsMs[id] : 0;
}

bool CDotlinkDlg::IsTimerRunning(int id) const {
  return id >= 0 && id < static_cast<int>(std::size(m_timerIds)) && m_timerIds[id] != 0;
}

void CDotlinkDlg::timerEvent(QTimerEvent* e) {
  for (int id = 0; id < static_cast<int>(std::size(m_timerIds)); ++id) {
    if (m_timerIds[id] != 0 && m_timerIds[id] == e->timerId()) {
      OnTimer(id);
      return;
    }
  }
  QDialog::timerEvent(e);
}
