// SPDX-License-Identifier: GPL-3.0-or-later
// CDotlinkDlg: the program's one window (dialog 102). A list that shows
// either a status row or a directory of the braille display, the path box
// above it and the Connect button; the other commands have hidden buttons
// and keys. The dialog owns the device worker, sends it one request at a
// time and shows each result as it arrives.
#pragma once

#include <QDialog>
#include <QIcon>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "link/listing_records.h"
#include "ui/dialog/bridge_watch.h"
#include "ui/dialog/file_list.h"
#include "ui/dialog/list_ahead.h"
#include "ui/dialog/listing_cache.h"
#include "ui/dialog/progress_pace.h"
#include "ui/dialog/window_message_event.h"
#include "worker/device_thread.h"
#include "worker/transfer_batch.h"

class CDotlinkDlgAutoProxy;
class QLineEdit;
class QMenu;
class QProgressBar;
class QKeyEvent;
class QPushButton;
class QTimerEvent;
class QTreeWidget;

// The worker's result messages: the dialog takes every number in this
// range before anything else sees it.
constexpr UINT kFirstResultMessage = 1236;  // 0x4D4
constexpr UINT kLastResultMessage = 1250;   // 0x4E2

// Where the window stands. Only it decides what a command may do now; no
// row text or control is read back for it.
enum class EWindowState {
  NotConnected,  // no worker: Connect, or the watch, starts one
  Connecting,    // the worker looks for a display (and may borrow it)
  Idle,          // connected, a listing shown, nothing asked of the display
  Listing,       // a listing of the user's asked for
  Transferring,  // a copy or paste (one file or a batch) under way
  Closing,       // a close or disconnect waits for the paste under way
};

// What a transfer of the window moves, which decides its texts and timer.
enum class ETransferKind { CopyToPc, ClipCopy, Paste };

class CDotlinkDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CDotlinkDlg(QWidget* parent = nullptr);
  ~CDotlinkDlg() override;
  CDotlinkDlg(const CDotlinkDlg&) = delete;
  CDotlinkDlg& operator=(const CDotlinkDlg&) = delete;

  // Initialises the dialog (once) and runs it modally. Returns IDCANCEL
  // when the user closed it, 0 when it was only hidden (CanExit).
  int DoModal();
  // Sets up the list and the progress range, makes this dialog the worker's
  // window and connects at once. Runs once; DoModal calls it.
  bool OnInitDialog();
  // Whether a display BRLTTY holds may be borrowed (--no-borrow: not).
  void SetMayBorrow(bool mayBorrow) { m_thread.SetMayBorrow(mayBorrow); }
  // Whether directories are listed ahead while the user reads
  // (--no-list-ahead: not).
  void SetListAhead(bool listAhead) { m_bListAhead = listAhead; }
  // A stop signal (SIGTERM, SIGINT, SIGHUP): closes without asking, even
  // under an automation client, once a paste under way has ended; any
  // question or file dialog still open is cancelled.
  void CloseForSignal();
  // False, after hiding the window, while an automation client holds the
  // program.
  bool CanExit();
  QIcon OnQueryDragIcon() const { return m_hIcon; }

 public slots:
  // Escape never closes the dialog; closing asks first (OnClose).
  void reject() override;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  friend class CDotlinkDlgAutoProxy;  // holds the program while a client is attached
  friend class CDotlinkDlgTestPort;   // tests/ui: the window as the tests reach it

  // A request to the worker, with the strings it reads.
  struct PostedRequest {
    UINT message = 0;
    std::string path;
    std::string directory;  // a paste's display directory
    // A listing ahead, which nothing shows; kept unless a paste or F5
    // listed a directory above it anew meanwhile.
    bool ahead = false;
    bool keep = true;
    bool sent = false;  // handed to the worker; else it waits its turn
    dotlink::TimeNs posted = 0;
  };

  // Start and close (dotlink_dlg.cpp).
  void CreateControls();
  void BindCommands();
  // Every posted message passes here first. Result messages go to
  // OnDeviceResult and no further (true); anything else is left to the
  // dialog (false).
  bool PreTranslateMessage(MSG* pMsg);
  void OnDeviceResult(UINT message, WPARAM wParam, LPARAM lParam);
  void EnableControls(bool enable);
  void SetStatusRow(int row, int column, const char* text);
  // The list holds only a status row with `text` (English, shown in the
  // user's words), focused and read out.
  void ShowStatusAlone(const char* text);
  void FocusFirstRow();
  // A request is out, or a batch or a close is under way: no command of
  // the user's starts.
  bool IsBusy() const;
  bool IsConnected() const { return m_eState != EWindowState::NotConnected; }
  // Row 0 `text`, then one row per reason (in the user's words already),
  // which a screen reader hears with row 0.
  void ShowDisconnected(const char* text, bool resetProgress,
                        std::vector<std::string> reasons = {});
  // A connection that ended without the user's Close: row 0 `text`, then
  // why, from a fresh look at the bridges. A result that comes when the
  // worker has stopped already (a late one after Close) was ended by the
  // close, and gets no reason.
  void ShowConnectionLost(const char* text, bool resetProgress);
  void ShowConnected();
  void OnBnClickedConnect();
  // A look at the attached bridges (timer 5): while not connected,
  // connects to a bridge that was plugged in (CBridgeWatch); while connected
  // and idle, notices that the display's bridge is gone. Nothing while a
  // request is out, a question or a file dialog is up, or the window waits
  // to close: false then. Where the system tells plug events, a look
  // follows each event and the timer runs only until the bridges it showed
  // have settled; elsewhere every second.
  bool OnBridgeWatch();
  void OnPlugEvent();
  void OnBridgeWatchTimer();
  void OnOpenResult(LPARAM value);
  // BRLTTY holds the display and is asked to lend it: the status row says so.
  void OnBorrowing();
  void OnBnClickedClose();
  void OnSysCommand(UINT id, LPARAM lParam);
  // Asks before closing; true when the dialog has ended. During a paste a
  // Yes closes once the paste has ended (false until then).
  bool OnClose();
  // True while a close or a disconnect waits for a paste to end.
  bool IsClosePending() const { return m_ePendingClose != EPendingClose::None; }
  // The window menu ("&About Dotlink..."), as a context menu owned by
  // `parent`.
  QMenu* CreateWindowMenu(QWidget* parent);
  void ShowWindowMenu(const QPoint& globalPosition);
  // What waits for the paste under way to end.
  enum class EPendingClose { None, Disconnect, Exit, ExitForSignal };
  // Shows that `pending` waits for the paste and keeps the strongest wish.
  void WaitForPaste(EPendingClose pending);
  // Ends the dialog: after asking (CanExit decides), or for a signal.
  void EndDialog(bool forSignal);
  void CloseModalWindows();

  // Browsing and selecting (dotlink_dlg_browse.cpp).
  void OnListResult(WPARAM buffer, LPARAM value);
  void OpenRow(int row);
  // A double click at `position` in the list's viewport.
  void OnNMDblclkList(const QPoint& position);
  void GoBack();
  // Lists the current directory anew, whatever was kept of it; with
  // `below` (F5, a paste), what was kept of the directories below it goes
  // too.
  void RefreshList(bool below = true);
  // Shows m_strCurDir: at once from the listing kept of it, else through a
  // listing request.
  void ListCurrentDirectory();
  // Shows `rows` as the listing of m_strCurDir, with row 0 current.
  void ShowListing(const std::vector<dotlink::ListingRow>& rows);
  void AppendRows(const std::vector<dotlink::ListingRow>& rows);
  void SetPathBox(const std::string& path);
  // Posts a listing request for m_strCurDir.
  void RequestListing();
  // The listing ahead of `directory` under way becomes the user's own: its
  // result is shown when it comes. False when none is under way.
  bool AdoptListingAhead(const std::string& directory);
  // Lists the next directory ahead, when the window is idle with nothing
  // out and no question or file dialog up (list_ahead.h decides which).
  void ListAhead();
  // The list's focus moved to another row; it rests after kListAheadRestMs.
  void OnFocusMoved();
  void OnAheadResult(const PostedRequest& request, WPARAM buffer, LPARAM value);
  // A row's kind or status (column 0, in English whatever the language
  // shown) and its raw name bytes (column 1); empty for a row that does not
  // exist.
  std::string RowKind(int row) const;
  std::string RowName(int row) const;
  // The list's selection mark: the row the list's focus is on, -1 for none.
  int SelectionMark() const;
  // The rows a copy takes: every selected file and directory row but "..",
  // in list order.
  std::vector<int> SelectedRows() const;
  // Ctrl+A: every file and directory row but "..". Ctrl+Space: the current
  // row in or out of the selection.
  void SelectAllRows();
  void ToggleCurrentRow();

  // The commands: what moves, and where (dotlink_dlg_commands.cpp).
  void OnBnClickedCopyToPc();
  void OnBnClickedPasteFromPc();
  void OnBnClickedCancel();
  void CopyToClipboard();
  void PasteFromClipboard();
  // Pastes local files into the current directory, as Ctrl+V takes them
  // from the clipboard and a drop from a file manager: a batch of one for
  // the first usable file of one, a batch for several.
  void PasteFiles(const std::vector<std::string>& files);
  // Copies the rows `rows` (several, or a directory) into `localFolder`
  // (ending in '/'), or for the clipboard into a new private folder.
  void StartCopyBatch(const std::vector<int>& rows, bool toClipboard,
                      const std::string& localFolder);
  void StartPasteBatch(const std::vector<std::string>& files, bool single);
  // Drops from a file manager onto the list.
  bool OnDropEvent(QEvent* e);

  // The run of a transfer: its steps, progress, results and the end told
  // (dotlink_dlg_run.cpp). A batch of one file (`single`) is told as one
  // file: its own busy row, its own question and its own result.
  void StartRun(dotlink::CTransferBatch batch, ETransferKind kind, bool single);
  // The run's fresh start, before its first step.
  void BeginRun(dotlink::CTransferBatch batch, ETransferKind kind, bool single);
  void RunBatch();
  // Asks the user about a name that exists; false when the window closed
  // meanwhile (the batch is gone).
  bool AskReplace(const dotlink::batch_step::Ask& question);
  static PostedRequest RequestFor(const dotlink::BatchStep& step);
  bool PostStep(const dotlink::BatchStep& step);
  // A step's request is out: its row, its progress and its time.
  void OnRequestOut();
  void ShowBatchRow();
  void OnBatchResult(UINT message, WPARAM wParam, LPARAM lParam);
  void FinishBatch();
  void ReportSingle(const dotlink::CTransferBatch& batch);
  // Escape during a batch: no further file is started; the request under
  // way ends first.
  void StopBatch();
  // The progress timers 2 (Copy To PC), 3 (pastes) and 4 (copies to the
  // clipboard), and the bridge watch (5), tick here.
  void OnTimer(int id);
  void SetProgressText(int percent);
  // The dialog's timers by their ids, on Qt timers.
  void SetTimer(int id, int milliseconds);
  void KillTimer(int id);
  bool IsTimerRunning(int id) const;
  // How often a running timer ticks; 0 when it is stopped.
  int TimerPeriodMs(int id) const;
  // The least time the transfer under way has left (the display's pace,
  // link/estimate.h): exact for pastes, a lower bound for copies.
  dotlink::TimeNs TimeLeft() const;
  // `progress` (in the user's words) with the time left, when it is told.
  std::string WithTimeLeftTold(const std::string& progress) const;
  // The end of a transfer, told: a message box, and when the transfer took
  // more than 10 s while the user works in another window, a desktop
  // notification too. Only the first after a transfer began notifies.
  void Report(const char* text, const char* caption);
  void Report(const std::string& text, const char* caption);
  void NotifyIfAway(const QString& result);

  // The keys (dotlink_dlg_keys.cpp). Every key event of the dialog's
  // controls passes here before the control sees it; true when the key is
  // swallowed.
  bool PreTranslateKey(QObject* target, QKeyEvent* e);
  bool OnKeyDown(QObject* target, QKeyEvent* e);
  bool OnKeyUp(QObject* target, QKeyEvent* e);
  bool IsInList(const QObject* target) const;

  // The window handle the worker posts to (g_pMainWnd points here).
  CQtWindowTarget m_window{this};
  HWND m_hWnd = &m_window;

  // The seven controls, in the order EnableControls goes through them.
  QPushButton* m_hConnect = nullptr;      // 1000
  QPushButton* m_hClose = nullptr;        // 1007
  QPushButton* m_hGoBack = nullptr;       // 1001
  QPushButton* m_hCopyToPc = nullptr;     // 1002
  QPushButton* m_hPasteFromPc = nullptr;  // 1003
  QLineEdit* m_hCurDir = nullptr;         // 1005
  QPushButton* m_hCancel = nullptr;       // 1009
  CFileList* m_listFiles = nullptr;       // 1006
  QProgressBar* m_progress = nullptr;     // 1008
  std::string m_strCurDir;                // device directory shown: "\", "\U Disk\BOOKS\"
  CDeviceThread m_thread;
  std::uint32_t m_nLoggedHeldUpTries = 0;  // the worker's count at the last result logged
  CDotlinkDlgAutoProxy* m_pAutoProxy = nullptr;
  QIcon m_hIcon;

  EWindowState m_eState = EWindowState::NotConnected;
  std::string m_strPathBox;
  // The listings shown during this connection.
  CListingCache m_listings;
  // The requests out, in the order the worker answers them, their strings
  // kept until each result arrives: a listing ahead, and a command of the
  // user's that waits behind it. Only the first is handed to the worker:
  // a result's reply lies in the worker's one transfer buffer, which the
  // next request would overwrite while the window still reads it.
  std::deque<PostedRequest> m_requests;
  // Hands `request` to the worker, which reads its strings until its
  // result comes, or queues it behind the one out. False when no worker
  // takes it: the caller shows the connection as lost.
  bool PostRequest(PostedRequest request);
  bool Send(PostedRequest& request);
  // After a result was handled: the request waiting behind it goes out.
  void SendWaiting();
  bool PasteOutstanding() const;
  // The connection ended with a listing ahead out: its late result, if it
  // comes, is dropped.
  bool m_bLateAhead = false;
  CListAhead m_ahead;
  bool m_bListAhead = true;
  dotlink::TimeNs m_focusMovedAt = 0;
  // The batch under way, or null.
  std::unique_ptr<dotlink::CTransferBatch> m_pBatch;
  // One transfer's run, from its first request to its result. Each run
  // starts from a fresh one (StartRun), never field by field.
  struct TransferRun {
    ETransferKind kind = ETransferKind::Paste;
    bool single = false;        // a batch of one file, told as one file
    bool requested = false;     // a request went out: the directory is listed anew
    std::uint8_t progress = 0;  // the file under way, percent shown
    CProgressPace pace;         // when the screen reader reads the progress
    // When the run began (its first step), for the notification of a result
    // that comes while the user works elsewhere; -1 once told, or when the
    // user ended it.
    dotlink::TimeNs began = -1;
    // The time it has left: the file under way started at fileStart and
    // takes at least fileFloor, the files of a batch after it at least
    // restFloor. Told with the progress (timeLeft) when the whole was
    // expected to take more than 10 s; a lower bound unless exact.
    dotlink::TimeNs fileStart = 0;
    dotlink::TimeNs fileFloor = 0;
    dotlink::TimeNs restFloor = 0;
    bool timeLeft = false;
    bool timeLeftExact = false;
    bool timeDecided = false;  // timeLeft is decided at the first file
    bool rowShown = false;     // the run's row 0 is up
  };
  TransferRun m_run;
  EPendingClose m_ePendingClose = EPendingClose::None;
  // Qt's timer id for each of the dialog's timer ids 0..6; 0 when stopped.
  int m_timerIds[7] = {};
  int m_timerPeriodsMs[7] = {};
  CBridgeWatch m_bridgeWatch;
  bool m_bPlugEvents = false;  // the system tells plug events
  dotlink::TimeNs m_lastPlugEvent = 0;
  // The path of the bridge of the connection, empty without one.
  std::string m_strBridgePath;
  bool m_bInitialized = false;
};
