// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog as a whole: start, the connection states, how results reach
// the handlers, and closing.
#include "ui/dialog/dotlink_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "link/hid_uart_port.h"
#include "link/probe_report.h"
#include "ui/automation/dlg_proxy.h"
#include "ui/automation/strings.h"
#include "ui/dialog/about_dlg.h"
#include "ui/dialog/accessibility.h"
#include "ui/dialog/desktop_notifier.h"
#include "ui/dialog/dialog_icon.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dotlink_dlg_parts.h"
#include "ui/dialog/message_boxes.h"
#include "ui/dialog/translated.h"
#include "ui/dialog/verbose_log.h"
#include "worker/device_messages.h"
#include "worker/display_loan.h"
#include "worker/realtime_scheduling.h"
#include "worker/request_outcome.h"

namespace {

const char* RequestName(UINT resultMessage) {
  switch (resultMessage) {
    case WM_DEV_LISTED:
      return "list";
    case WM_DEV_COPIED:
      return "copy to PC";
    case WM_DEV_PASTED:
      return "paste";
    case WM_DEV_CLIPCOPIED:
      return "copy to clipboard";
    default:
      return "request";
  }
}

// `cutTries`: tries of this request the computer held the worker up in, so
// that a slow or failed transfer on a busy machine says why in the log.
void LogResult(UINT resultMessage, LPARAM lParam, std::uint32_t cutTries) {
  const auto value = static_cast<std::int32_t>(lParam);
  std::string line = RequestName(resultMessage);
  if (value == -1) {
    line += ": the connection to the display is lost";
  } else if (value == 0) {
    line += ": failed";
  } else if (value == dotlink::kResultHeldUp) {
    line += ": held up, no try went through whole";
  } else {
    line += ": done, result " + std::to_string(value);
  }
  if (cutTries > 0) line += " (tries cut by a hold-up: " + std::to_string(cutTries) + ")";
  VerboseLog(line);
}

// Why the last connect attempt found no display, line by line, in the
// log too.
std::vector<std::string> ConnectReasons(const dotlink::ProbeReport& report,
                                        const dotlink::LoanOutcome& asked) {
  VerboseLog("connect: failed");
  std::vector<std::string> lines = dotlink::DescribeConnectFailure(report, asked);
  for (const std::string& line : lines) VerboseLog(line);
  return lines;
}

}  // namespace

CDotlinkDlg::CDotlinkDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  // Before the first widget asks for accessibility.
  EnableActiveAccessibility();
  m_hIcon = MakeDotlinkIcon();
  CreateControls();
  BindCommands();
}

CDotlinkDlg::~CDotlinkDlg() {
  if (m_pAutoProxy != nullptr) m_pAutoProxy->m_pDialog = nullptr;
  // Returns once no event is being told: none reaches a window gone.
  if (m_bPlugEvents) CHidUartPort::WatchPlugs(nullptr);
  // No result may be posted to this window once it is gone: the worker
  // stops first, then the worker's way to the window is cut.
  m_thread.Shutdown();
  // The window is going: only a notification can tell that braille is off.
  if (m_thread.TakeNotTakenBack())
    Notifier().Notify(QTr(kMainCaption), QTr(dotlink::kNotTakenBackText));
  if (g_pMainWnd == &m_hWnd) g_pMainWnd = nullptr;
}

int CDotlinkDlg::DoModal() {
  OnInitDialog();
  return exec();
}

bool CDotlinkDlg::OnInitDialog() {
  if (m_bInitialized) return true;
  m_bInitialized = true;

  m_listFiles->clear();
  m_listFiles->setColumnCount(2);
  m_listFiles->setHeaderLabels({QTr("describe"), QTr("name")});
  m_listFiles->headerItem()->setTextAlignment(0, Qt::AlignCenter);
  m_listFiles->setColumnWidth(0, 180);
  m_listFiles->setColumnWidth(1, 250);

  m_progress->setRange(0, 100);
  g_pMainWnd = &m_hWnd;
  // An event comes on the system's thread; the look runs on this one, and
  // not at all once the window is gone.
  m_bPlugEvents = CHidUartPort::WatchPlugs([this] {
    QMetaObject::invokeMethod(
        this, [this] { OnPlugEvent(); }, Qt::QueuedConnection);
  });
  SetTimer(kBridgeWatchTimer, m_bPlugEvents ? kBridgeWatchBesideEventsMs : kBridgeWatchPeriodMs);
  OnBnClickedConnect();
  return true;
}

// The worker posts its results from its own thread into the window's message
// queue; they arrive here as events on the user-interface thread, and only
// here are they handed to the result handlers, which touch widgets.
bool CDotlinkDlg::event(QEvent* e) {
  if (e->type() == CWindowMessageEvent::Type()) {
    MSG msg = static_cast<CWindowMessageEvent*>(e)->Message();
    PreTranslateMessage(&msg);
    return true;
  }
  return QDialog::event(e);
}

bool CDotlinkDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= kFirstResultMessage && pMsg->message <= kLastResultMessage) {
    OnDeviceResult(pMsg->message, pMsg->wParam, pMsg->lParam);
    return true;
  }
  // Key events arrive as Qt events, through PreTranslateKey.
  return false;
}

void CDotlinkDlg::OnDeviceResult(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_DEV_OPENED && message != WM_DEV_BORROWING) {
    const std::uint32_t cut = m_thread.HeldUpTries();
    LogResult(message, lParam, cut - std::exchange(m_nLoggedHeldUpTries, cut));
  }
  switch (message) {
    case WM_DEV_BORROWING:
      OnBorrowing();
      break;
    case WM_DEV_OPENED:
      OnOpenResult(lParam);
      break;
    case WM_DEV_LISTED:
    case WM_DEV_COPIED:
    case WM_DEV_PASTED: {
      // The worker answers in the order it was asked.
      PostedRequest answered;
      if (!m_requests.empty()) {
        answered = std::move(m_requests.front());
        m_requests.pop_front();
      } else if (std::exchange(m_bLateAhead, false)) {
        // The listing ahead a close cut off: nothing of it is the user's.
        VerboseLog("list ahead: ended by the close");
        break;
      }
      if (answered.ahead) {
        OnAheadResult(answered, wParam, lParam);
      } else if (message == WM_DEV_LISTED && m_pBatch == nullptr) {
        OnListResult(wParam, lParam);
      } else {
        // A batch lists too: a copy's directories, an empty copy's own.
        OnBatchResult(message, wParam, lParam);
      }
      SendWaiting();
      break;
    }
    default:
      break;  // a number without a handler is dropped
  }
}

void CDotlinkDlg::EnableControls(bool enable) {
  for (QWidget* control : {static_cast<QWidget*>(m_hConnect), static_cast<QWidget*>(m_hClose),
                           static_cast<QWidget*>(m_hGoBack), static_cast<QWidget*>(m_hCopyToPc),
                           static_cast<QWidget*>(m_hPasteFromPc), static_cast<QWidget*>(m_hCurDir),
                           static_cast<QWidget*>(m_hCancel)}) {
    control->setEnabled(enable);
  }
}

void CDotlinkDlg::ShowStatusAlone(const char* text) {
  m_listFiles->clear();
  SetStatusRow(0, 0, text);
  FocusFirstRow();
}

void CDotlinkDlg::SetStatusRow(int row, int column, const char* text) {
  auto* item = new QTreeWidgetItem;
  item->setTextAlignment(0, Qt::AlignCenter);
  m_listFiles->insertTopLevelItem(row, item);
  item->setText(column, QTr(text));
  // The English text says which status it is, in any language.
  item->setData(column, dialog_parts::kRowKeyRole, QString::fromLatin1(text));
}

void CDotlinkDlg::FocusFirstRow() {
  m_listFiles->setFocus(Qt::OtherFocusReason);
  if (QTreeWidgetItem* first = m_listFiles->topLevelItem(0)) {
    m_listFiles->setCurrentItem(first);
    first->setSelected(true);
    m_listFiles->scrollToItem(first);
  }
  m_listFiles->setUpdatesEnabled(true);
  // The screen reader hears the new row 0 even when the row index is the
  // same as before. A window that is not active hears it when the list gets
  // the focus of the active window.
  m_listFiles->AnnounceCurrentRow();
}

bool CDotlinkDlg::IsBusy() const {
  // A transfer is busy between two of its requests too, and while it asks
  // a question.
  return m_eState != EWindowState::NotConnected && m_eState != EWindowState::Idle;
}

bool CDotlinkDlg::PostRequest(PostedRequest request) {
  // A deque keeps each request's strings where they are while others come
  // and go.
  m_requests.push_back(std::move(request));
  if (m_requests.size() > 1) return true;  // its turn comes after the one out
  if (Send(m_requests.back())) return true;
  m_requests.pop_back();
  return false;
}

bool CDotlinkDlg::Send(PostedRequest& request) {
  request.posted = dotlink::Clock().Now();
  const auto wParam = reinterpret_cast<WPARAM>(request.path.c_str());
  const LPARAM lParam =
      request.message == WM_DEV_PASTE ? reinterpret_cast<LPARAM>(request.directory.c_str()) : 0;
  request.sent = PostThreadMessageA(m_thread.GetThreadId(), request.message, wParam, lParam);
  return request.sent;
}

void CDotlinkDlg::SendWaiting() {
  if (m_requests.empty() || m_requests.front().sent) return;
  if (Send(m_requests.front())) return;
  // No worker to take it: as if it had lost the connection.
  const bool listing = m_requests.front().message == WM_DEV_LIST && m_pBatch == nullptr;
  m_requests.clear();
  ShowConnectionLost(listing ? kStatusNotOpen : kStatusClosed, listing);
}

bool CDotlinkDlg::PasteOutstanding() const {
  return std::any_of(m_requests.begin(), m_requests.end(),
                     [](const PostedRequest& request) { return request.message == WM_DEV_PASTE; });
}

void CDotlinkDlg::ShowDisconnected(const char* text, bool resetProgress,
                                   std::vector<std::string> reasons) {
  m_listFiles->clear();
  m_thread.Shutdown();
  // Giving the display back is heard only when BRLTTY could not take it.
  if (m_thread.TakeNotTakenBack()) {
    VerboseLog("BRLTTY: could not take the display back");
    reasons.push_back(dotlink::Tr(dotlink::kNotTakenBackText));
  }
  m_strBridgePath.clear();
  // No request survives the worker; a listing ahead still out may post
  // its result on the way out, which is no listing of the user's.
  m_bLateAhead = !m_requests.empty() && m_requests.front().ahead && m_requests.front().sent;
  m_requests.clear();
  m_listings.Clear();  // nor a listing the connection showed
  m_pBatch.reset();
  m_eState = EWindowState::NotConnected;
  if (resetProgress) m_progress->setValue(0);
  EnableControls(false);
  m_hConnect->setEnabled(true);
  SetStatusRow(0, 0, text);
  for (const std::string& reason : reasons) {
    auto* item = new QTreeWidgetItem;
    const QString shown = QString::fromUtf8(reason.c_str());
    item->setText(0, shown);
    item->setToolTip(0, shown);
    // Already in the user's words; no code reads it for its meaning.
    item->setData(0, dialog_parts::kRowKeyRole, shown);
    item->setData(0, kReasonRowRole, true);
    m_listFiles->addTopLevelItem(item);
    item->setFirstColumnSpanned(true);
  }
  FocusFirstRow();
}

void CDotlinkDlg::ShowConnectionLost(const char* text, bool resetProgress) {
  std::vector<std::string> reasons;
  if (m_thread.GetThreadId() != 0) {
    // The port is free once the worker has stopped: a look at the bridges
    // tells an unplugged display from one another program took.
    reasons = m_thread.ShutdownAndDescribeLoss();
    for (const std::string& line : reasons) VerboseLog("connection lost: " + line);
  }
  ShowDisconnected(text, resetProgress, reasons);
  // A transfer ended with the connection: told as its result.
  NotifyIfAway(RowAccessibleText(m_listFiles, 0));
}

void CDotlinkDlg::ShowConnected() {
  EnableControls(true);
  m_hConnect->setEnabled(false);
}

void CDotlinkDlg::OnBnClickedConnect() {
  EnableControls(false);
  // A new connection lists everything anew, even what a late result of the
  // last one left behind.
  m_listings.Clear();
  m_ahead.Reset();
  m_bLateAhead = false;
  ShowStatusAlone(kStatusOpening);
  m_eState = EWindowState::Connecting;
  VerboseLog("connect: looking for a bridge");
  // The worker's thread starts here with the stop signals blocked: one is
  // taken on this thread and never interrupts a read of the bridge.
  const bool prepared = m_thread.Prepare();
  // The bridges this attempt tries are not tried again by the watch.
  m_bridgeWatch.Tried(CHidUartPort::AttachedBridges());
  if (prepared) {
    if (PostThreadMessageA(m_thread.GetThreadId(), WM_DEV_OPEN, 0, 0)) return;
    // A worker that cannot take the request is no connection either.
    m_thread.Shutdown();
  }
  ShowDisconnected(kStatusNotOpen, false,
                   ConnectReasons(m_thread.m_port.Probe(), m_thread.Loan().asked));
}

void CDotlinkDlg::OnBorrowing() {
  VerboseLog("BRLTTY: asked to lend the display it holds");
  ShowStatusAlone(dotlink::kBorrowingText);
}

void CDotlinkDlg::OnPlugEvent() {
  VerboseLog("watch: a USB device was plugged in or pulled out");
  m_lastPlugEvent = dotlink::Clock().Now();
  OnBridgeWatch();
  // A bridge is connected to at a look kSettle after the one that first
  // found it; a look held by a question is made up at the next tick.
  SetTimer(kBridgeWatchTimer, kBridgeWatchPeriodMs);
}

void CDotlinkDlg::OnBridgeWatchTimer() {
  const bool looked = OnBridgeWatch();
  if (m_bPlugEvents && looked && dotlink::Clock().Now() - m_lastPlugEvent >= CBridgeWatch::kSettle)
    SetTimer(kBridgeWatchTimer, kBridgeWatchBesideEventsMs);
}

bool CDotlinkDlg::OnBridgeWatch() {
  // The window itself runs modal; a question or a file dialog above it
  // holds the watch.
  const QWidget* modal = QApplication::activeModalWidget();
  if (IsBusy() || (modal != nullptr && modal != this)) return false;
  const std::vector<std::string> attached = CHidUartPort::AttachedBridges();
  // The watch learns of every bridge that comes and goes, so a display
  // pulled out now is new when it comes back.
  const bool arrived = m_bridgeWatch.Arrived(attached, dotlink::Clock().Now());
  if (m_thread.GetThreadId() != 0) {
    // Connected, and no request out: nothing is sent, the bridge's path is
    // only looked for among the attached ones.
    if (m_strBridgePath.empty() ||
        std::find(attached.begin(), attached.end(), m_strBridgePath) != attached.end())
      return true;
    VerboseLog("watch: the display's bridge is gone");
    ShowDisconnected(kStatusClosed, false, {dotlink::Tr(dotlink::kDisplayUnpluggedText)});
    return true;
  }
  if (!arrived) return true;
  VerboseLog("watch: a bridge was plugged in");
  OnBnClickedConnect();
  return true;
}

void CDotlinkDlg::OnOpenResult(LPARAM value) {
  // The worker asked for real-time scheduling before it opened the port.
  VerboseLog(dotlink::DescribeRealtime(m_thread.Realtime()));
  if (static_cast<std::int32_t>(value) != 0) {
    ShowDisconnected(kStatusNotOpen, false,
                     ConnectReasons(m_thread.m_port.Probe(), m_thread.Loan().asked));
    return;
  }
  VerboseLog("connect: a display answered; transport: " + m_thread.m_port.Transport());
  if (m_thread.Loan().borrowed) {
    // Said once, in the first row, while the top level is listed: a screen
    // reader reads it as it reads "Opening...".
    VerboseLog("BRLTTY: the display is borrowed");
    ShowStatusAlone(dotlink::kBorrowedText);
  }
  m_strBridgePath = m_thread.m_port.OpenPath();
  // "Opening..." (or the loan's row) stays up until the top level arrives.
  m_strCurDir = "\\";
  RequestListing();
}

void CDotlinkDlg::OnBnClickedClose() {
  if (PasteOutstanding()) {
    // A batch ends with the file under way.
    WaitForPaste(EPendingClose::Disconnect);
    return;
  }
  m_pBatch.reset();
  m_run.began = -1;  // the user ended it: nothing to tell elsewhere
  m_thread.Shutdown();
  ShowDisconnected(kStatusClosed, true);
}

void CDotlinkDlg::WaitForPaste(EPendingClose pending) {
  if (pending <= m_ePendingClose) return;  // already waiting for as much
  const bool wasExit = m_ePendingClose >= EPendingClose::Exit;
  m_ePendingClose = pending;
  m_eState = EWindowState::Closing;
  if (wasExit) return;  // the row already says so
  // Stopping the worker now would cut the request off between two pieces,
  // and the display stores what it got under the file's name. The window
  // goes on running meanwhile; the percentage stops, as it would overwrite
  // the row.
  KillTimer(kPasteTimer);
  ShowStatusAlone(pending == EPendingClose::Disconnect ? kStatusDisconnectingAfterPaste
                                                       : kStatusClosingAfterPaste);
  VerboseLog("close: waiting for the paste under way to end");
}

void CDotlinkDlg::EndDialog(bool forSignal) {
  if (!forSignal && !CanExit()) return;
  done(IDCANCEL);
}

void CDotlinkDlg::CloseForSignal() {
  VerboseLog("close: asked to stop by a signal");
  // No further file of a batch starts; a paste under way ends whole.
  m_pBatch.reset();
  CloseModalWindows();
  if (PasteOutstanding()) {
    WaitForPaste(EPendingClose::ExitForSignal);
    return;
  }
  EndDialog(true);
}

void CDotlinkDlg::CloseModalWindows() {
  // Their own loops run inside the dialog's: each must end for the dialog's
  // to end. A cancelled question answers No, a cancelled file dialog Cancel.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == this || !window->isVisible()) continue;
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
      dialog->reject();
    } else if (auto* menu = qobject_cast<QMenu*>(window)) {
      menu->close();
    }
  }
}

void CDotlinkDlg::OnSysCommand(UINT id, LPARAM /*lParam*/) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout(this);
    dlgAbout.DoModal();
  }
}

bool CDotlinkDlg::OnClose() {
  // Already closing once the paste has ended: nothing more to ask.
  if (m_ePendingClose >= EPendingClose::Exit) return false;
  const int answer = MessageBoxes().Ask(this, QTr(kExitQuestion), QTr(kExitCaption), MB_YESNO);
  if (answer != IDYES) return false;
  // No further file of a batch starts; a paste under way ends whole.
  m_pBatch.reset();
  // (A paste may have ended while the question was up.)
  if (PasteOutstanding()) {
    WaitForPaste(EPendingClose::Exit);
    return false;
  }
  if (!CanExit()) return false;
  done(IDCANCEL);
  return true;
}

bool CDotlinkDlg::CanExit() {
  if (m_pAutoProxy != nullptr) {
    // An automation client still holds the program: keep it, out of sight.
    hide();
    return false;
  }
  return true;
}

void CDotlinkDlg::reject() {}

void CDotlinkDlg::closeEvent(QCloseEvent* e) {
  if (OnClose()) {
    e->accept();
  } else {
    e->ignore();
  }
}

void CDotlinkDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Neither closes the dialog nor presses a default button.
      e->accept();
      return;
    case Qt::Key_F10:
      if (e->modifiers() == Qt::ShiftModifier) {
        QWidget* focus = focusWidget() != nullptr ? focusWidget() : this;
        ShowWindowMenu(focus->mapToGlobal(focus->rect().center()));
        e->accept();
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(e);
}

QMenu* CDotlinkDlg::CreateWindowMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  QAction* about = menu->addAction(QTr(kStrAboutBox));
  connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX, 0); });
  return menu;
}

void CDotlinkDlg::ShowWindowMenu(const QPoint& globalPosition) {
  QMenu* menu = CreateWindowMenu(this);
  menu->exec(globalPosition);
  delete menu;
}

void CDotlinkDlg::contextMenuEvent(QContextMenuEvent* e) {
  // Right click, the Menu key: the window menu, which carries the About
  // command.
  ShowWindowMenu(e->globalPos());
  e->accept();
}

bool CDotlinkDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    return PreTranslateKey(watched, static_cast<QKeyEvent*>(e));
  }
  if (watched == m_listFiles->viewport() &&
      (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove ||
       e->type() == QEvent::Drop)) {
    return OnDropEvent(e);
  }
  if (watched == m_listFiles->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    OnNMDblclkList(static_cast<QMouseEvent*>(e)->position().toPoint());
    return true;
  }
  return QDialog::eventFilter(watched, e);
}
