// SPDX-License-Identifier: GPL-3.0-or-later
// A transfer's run: the batch's steps carried out one request at a time,
// the busy row with its progress and time left, each result handed to the
// batch, and the end told. A batch of one file is told as one file always
// was: its own busy row ("Pasting...35%"), the Yes/No question and its own
// result ("Paste file successfully!"); a batch of several has one row for
// the whole and a summary at the end.
#include <QTimerEvent>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <variant>

#include "base/clock.h"
#include "link/estimate.h"
#include "ui/clipboard/clipboard.h"
#include "ui/dialog/desktop_notifier.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/dotlink_dlg_parts.h"
#include "ui/dialog/message_boxes.h"
#include "ui/dialog/verbose_log.h"
#include "worker/device_messages.h"

using dialog_parts::FromLocal;
using dialog_parts::Tell;

namespace {

// The timers stop counting here; the result shows 100%.
constexpr int kTransferProgressLimit = 90;
constexpr int kClipProgressLimit = 95;
constexpr int kProgressStep = 5;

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

// What tells a transfer of each kind: its progress timer, a single file's
// busy row and its success, in English.
struct KindParts {
  int timer;
  const char* busy;
  const char* succeeded;
};

KindParts PartsOf(ETransferKind kind) {
  switch (kind) {
    case ETransferKind::CopyToPc:
      return {kCopyTimer, kStatusCopying, kCopySucceeded};
    case ETransferKind::ClipCopy:
      return {kClipCopyTimer, kStatusClipCopying, kClipCopySucceeded};
    case ETransferKind::Paste:
      break;
  }
  return {kPasteTimer, kStatusPasting, kPasteSucceeded};
}

dotlink::EAwait AwaitedBy(UINT resultMessage) {
  switch (resultMessage) {
    case WM_DEV_LISTED:
      return dotlink::EAwait::Listing;
    case WM_DEV_COPIED:
      return dotlink::EAwait::Copy;
    case WM_DEV_PASTED:
      return dotlink::EAwait::Paste;
    default:
      return dotlink::EAwait::Nothing;
  }
}

}  // namespace

void CDotlinkDlg::StartRun(dotlink::CTransferBatch batch, ETransferKind kind, bool single) {
  BeginRun(std::move(batch), kind, single);
  RunBatch();
}

void CDotlinkDlg::BeginRun(dotlink::CTransferBatch batch, ETransferKind kind, bool single) {
  m_pBatch = std::make_unique<dotlink::CTransferBatch>(std::move(batch));
  m_run = TransferRun();
  m_run.kind = kind;
  m_run.single = single;
  m_eState = EWindowState::Transferring;
}

void CDotlinkDlg::RunBatch() {
  while (m_pBatch != nullptr) {
    const dotlink::BatchStep step = m_pBatch->Next();
    if (std::holds_alternative<dotlink::batch_step::Finished>(step)) {
      FinishBatch();
      return;
    }
    if (const auto* ask = std::get_if<dotlink::batch_step::Ask>(&step)) {
      if (!AskReplace(*ask)) return;
      continue;
    }
    PostStep(step);
    return;
  }
}

bool CDotlinkDlg::AskReplace(const dotlink::batch_step::Ask& question) {
  dotlink::EReplaceAnswer answer = dotlink::EReplaceAnswer::Skip;
  if (m_run.single) {
    const int yes = MessageBoxes().Ask(this, QTr(kReplaceQuestion), QTr(kReplaceCaption), MB_YESNO);
    answer = yes == IDYES ? dotlink::EReplaceAnswer::Replace : dotlink::EReplaceAnswer::Skip;
  } else {
    answer = ReplaceAnswer(MessageBoxes().AskReplace(
        this, FromLocal(dotlink::BatchReplaceQuestion(question.name)), QTr(kReplaceCaption)));
  }
  // A close while the question was up has ended the batch.
  if (m_pBatch == nullptr) return false;
  m_pBatch->Answer(answer);
  return true;
}

CDotlinkDlg::PostedRequest CDotlinkDlg::RequestFor(const dotlink::BatchStep& step) {
  if (const auto* list = std::get_if<dotlink::batch_step::List>(&step))
    return PostedRequest{WM_DEV_LIST, list->directory, std::string()};
  if (const auto* copy = std::get_if<dotlink::batch_step::Copy>(&step))
    return PostedRequest{WM_DEV_COPY, copy->deviceFile, std::string()};
  if (const auto* paste = std::get_if<dotlink::batch_step::Paste>(&step))
    return PostedRequest{WM_DEV_PASTE, paste->localFile, paste->directory};
  return PostedRequest();
}

bool CDotlinkDlg::PostStep(const dotlink::BatchStep& step) {
  if (!PostRequest(RequestFor(step))) {
    // No worker to take it: the connection is gone, as if the transfer had
    // lost it, rather than a busy row that never ends.
    ShowConnectionLost(kStatusClosed, false);
    return false;
  }
  OnRequestOut();
  return true;
}

void CDotlinkDlg::OnRequestOut() {
  if (!m_run.requested) {
    // The run's time counts from its first request, not from a question:
    // from before the worker had it (the worker may have run on since), or
    // from now for one that waits its turn.
    const PostedRequest& out = m_requests.back();
    m_run.began = out.sent ? out.posted : dotlink::Clock().Now();
    m_run.pace.Start(m_run.began);
  }
  m_run.requested = true;
  if (m_requests.back().message == WM_DEV_LIST) {
    ShowBatchRow();
    return;
  }
  m_run.progress = 0;
  const dotlink::BatchProgress progress = m_pBatch->Progress();
  m_run.fileStart = dotlink::Clock().Now();
  m_run.fileFloor = progress.fileFloor;
  m_run.restFloor = progress.restFloor;
  m_run.timeLeftExact = progress.paste;
  // Decided at the first file: a copy's listings are done, and the count
  // and the files are known.
  if (!m_run.timeDecided)
    m_run.timeLeft = progress.fileFloor + progress.restFloor > kTimeLeftToldAfter;
  m_run.timeDecided = true;
  ShowBatchRow();
  SetTimer(PartsOf(m_run.kind).timer, kProgressPeriodMs);
}

void CDotlinkDlg::ShowBatchRow() {
  if (m_run.single) {
    // One file's row: its busy text, the percentage added as it moves.
    if (m_run.rowShown) return;
    m_run.rowShown = true;
    ShowStatusAlone(PartsOf(m_run.kind).busy);
    return;
  }
  // "Opening..." while a copy's directories are listed, else the batch's
  // own row: its key in English, shown in the user's words with the time
  // left.
  const dotlink::BatchProgress progress = m_pBatch->Progress();
  const auto text = [&](dotlink::EWords words) {
    if (progress.stopped) return dotlink::BatchStoppingText(progress.name, words);
    if (progress.position == 0)  // a copy's directories are being listed
      return std::string(words == dotlink::EWords::User ? dotlink::Tr(kStatusOpening)
                                                        : kStatusOpening);
    if (progress.paste)
      return dotlink::BatchPastingText(progress.position, progress.count, progress.name,
                                       m_run.progress, words);
    return dotlink::BatchCopyingText(progress.position, progress.count, progress.name,
                                     m_run.progress, words);
  };
  const bool moving = !progress.stopped && progress.position != 0;
  const std::string user = text(dotlink::EWords::User);
  const QString shown = FromLocal(moving ? WithTimeLeftTold(user) : user);
  const QString key = FromLocal(text(dotlink::EWords::English));
  const auto show = [&](QTreeWidgetItem* first) {
    first->setText(0, shown);
    first->setData(0, dialog_parts::kRowKeyRole, key);
  };
  if (m_run.rowShown && m_listFiles->topLevelItem(0) != nullptr) {
    show(m_listFiles->topLevelItem(0));
    return;
  }
  // The first row of the batch is read as any new row 0; later ones at the
  // progress's pace.
  m_run.rowShown = true;
  m_listFiles->clear();
  SetStatusRow(0, 0, "");
  show(m_listFiles->topLevelItem(0));
  FocusFirstRow();
}

void CDotlinkDlg::StopBatch() {
  // A single file has nothing after it to leave out.
  if (m_pBatch == nullptr || m_run.single || m_pBatch->Progress().stopped) return;
  m_pBatch->Stop();
  VerboseLog("batch: stopping after the request under way");
  ShowBatchRow();
  m_listFiles->AnnounceChangedRow();
}

void CDotlinkDlg::OnBatchResult(UINT message, WPARAM wParam, LPARAM lParam) {
  KillTimer(PartsOf(m_run.kind).timer);
  EPendingClose pending = EPendingClose::None;
  if (message == WM_DEV_PASTED) {
    pending = std::exchange(m_ePendingClose, EPendingClose::None);
    if (pending == EPendingClose::Exit || pending == EPendingClose::ExitForSignal) {
      // The file under way is whole: the close goes on, with nothing
      // further and no message box in its way.
      m_pBatch.reset();
      EndDialog(pending == EPendingClose::ExitForSignal);
      return;
    }
  }
  if (m_pBatch == nullptr) return;  // the run ended before its result came
  if (!m_pBatch->Result(AwaitedBy(message), static_cast<std::int32_t>(lParam),
                        reinterpret_cast<const std::uint8_t*>(wParam))) {
    VerboseLog("batch: a result it did not ask for is dropped");
    return;
  }
  if (m_pBatch->IsLost()) {
    const std::unique_ptr<dotlink::CTransferBatch> batch = std::move(m_pBatch);
    ShowConnectionLost(kStatusClosed, false);
    // One file's loss is told by the row alone.
    if (!m_run.single) Report(batch->Summary(), kCaptionError);
    return;
  }
  if (pending == EPendingClose::Disconnect) {
    // The file under way is whole: its result, then the disconnect asked
    // for, with nothing further started.
    const std::unique_ptr<dotlink::CTransferBatch> batch = std::move(m_pBatch);
    if (m_run.single) {
      ReportSingle(*batch);
    } else {
      Report(batch->Summary(), batch->AnyTrouble() ? kCaptionError : kCaptionSuccessful);
    }
    OnBnClickedClose();
    return;
  }
  RunBatch();
}

void CDotlinkDlg::FinishBatch() {
  KillTimer(PartsOf(m_run.kind).timer);
  const std::unique_ptr<dotlink::CTransferBatch> batch = std::move(m_pBatch);
  if (m_run.single) {
    ReportSingle(*batch);
  } else {
    if (m_run.kind == ETransferKind::ClipCopy) {
      const std::vector<std::string> copies = batch->TopLevelCopies();
      if (!copies.empty() && !PutFilesOnClipboard(copies, true)) {
        Report(kClipCopyError, kCaptionError);
      }
    }
    Report(batch->Summary(), batch->AnyTrouble() ? kCaptionError : kCaptionSuccessful);
  }
  m_eState = EWindowState::Idle;
  // What the display holds may have changed; a run that asked nothing of
  // it leaves the listing as it is. A copy changes nothing below the
  // directory shown, a paste may.
  if (m_run.requested) {
    RefreshList(m_run.kind == ETransferKind::Paste);
  } else {
    ListAhead();
  }
}

void CDotlinkDlg::ReportSingle(const dotlink::CTransferBatch& batch) {
  const std::vector<dotlink::BatchItem>& items = batch.Items();
  const auto file = std::find_if(items.rbegin(), items.rend(), [](const dotlink::BatchItem& item) {
    return item.kind == dotlink::BatchItem::EKind::File;
  });
  if (file == items.rend()) return;
  using EResult = dotlink::BatchItem::EResult;
  switch (file->result) {
    case EResult::NotReplaced:
      return;  // the user's No: nothing happened, nothing to tell
    case EResult::Refused:
      // A name the display cannot keep is refused as ever; whatever else
      // keeps a single file from going reads as a paste that failed.
      Tell(this, file->reason == dotlink::kReasonNot83 ? kCantPaste : kPasteError, kCaptionError);
      return;
    case EResult::Done:
      if (m_run.kind == ETransferKind::ClipCopy &&
          !PutFilesOnClipboard(batch.TopLevelCopies(), true)) {
        Report(kClipCopyError, kCaptionError);
        return;
      }
      SetProgressText(100);
      Report(PartsOf(m_run.kind).succeeded, kCaptionSuccessful);
      return;
    case EResult::Failed:
    case EResult::Lost:
      break;
  }
  // A copy to the clipboard tells only a hold-up apart: the other reasons
  // name a file the user never chose.
  if (m_run.kind == ETransferKind::ClipCopy && file->reason != dotlink::kReasonCopyHeldUp) {
    Report(kClipCopyError, kCaptionError);
    return;
  }
  Report(file->text, kCaptionError);
}

void CDotlinkDlg::OnTimer(int id) {
  switch (id) {
    case kCopyTimer:
    case kPasteTimer:
    case kClipCopyTimer: {
      if (m_pBatch == nullptr) {
        KillTimer(id);
        break;
      }
      const int limit = id == kClipCopyTimer ? kClipProgressLimit : kTransferProgressLimit;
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
      const int paced = m_pBatch->Progress().Overall(m_run.progress);
      if (m_eState == EWindowState::Transferring && m_run.pace.Due(paced, dotlink::Clock().Now())) {
        m_listFiles->AnnounceChangedRow();
      }
      if (!timed) m_run.progress = static_cast<std::uint8_t>(m_run.progress + kProgressStep);
      break;
    }
    case kBridgeWatchTimer:
      OnBridgeWatchTimer();
      break;
    case kListAheadTimer: {
      KillTimer(kListAheadTimer);
      // The rest is measured on the program's clock, so a tick that came
      // early waits out the rest of it.
      const dotlink::TimeNs rested = dotlink::Clock().Now() - m_focusMovedAt;
      if (rested < dotlink::Ms(kListAheadRestMs)) {
        SetTimer(kListAheadTimer,
                 static_cast<int>((dotlink::Ms(kListAheadRestMs) - rested) / dotlink::Ms(1)) + 1);
        break;
      }
      m_ahead.Rested();
      ListAhead();
      break;
    }
    default:
      break;  // timer 1 and unknown ids: nothing to do here
  }
}

void CDotlinkDlg::SetProgressText(int percent) {
  // A close waiting for the paste shows its own row.
  if (m_eState != EWindowState::Transferring) return;
  if (!m_run.single) {
    if (m_pBatch != nullptr) ShowBatchRow();
    return;
  }
  QTreeWidgetItem* first = m_listFiles->topLevelItem(0);
  if (first == nullptr) return;
  // "Copying...35%": the busy text, then the percentage; in English for the
  // row's key, in the user's words on screen.
  const char* busy = PartsOf(m_run.kind).busy;
  const QString percentage = QString::number(percent) + QLatin1Char('%');
  QString shown = QTr(busy) + percentage;
  if (percent < 100) shown = QString::fromUtf8(WithTimeLeftTold(shown.toStdString()).c_str());
  first->setText(0, shown);
  first->setData(0, dialog_parts::kRowKeyRole, QString::fromLatin1(busy) + percentage);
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
