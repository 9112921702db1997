// SPDX-License-Identifier: GPL-3.0-or-later
// The window as its tests reach it. The window keeps its parts to itself;
// a test works its controls and commands as the keys and buttons do, reads
// what the user would get (rows, timers, the path box), and may start a
// transfer whose result it posts itself instead of the worker.
#pragma once

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/file_list.h"
#include "worker/transfer_batch.h"

class CDotlinkDlgTestPort {
 public:
  explicit CDotlinkDlgTestPort(CDotlinkDlg& dlg) : m_dlg(dlg) {}

  // The controls.
  CFileList* List() const { return m_dlg.m_listFiles; }
  QPushButton* ConnectButton() const { return m_dlg.m_hConnect; }
  QPushButton* CloseButton() const { return m_dlg.m_hClose; }
  QPushButton* GoBackButton() const { return m_dlg.m_hGoBack; }
  QPushButton* CopyToPcButton() const { return m_dlg.m_hCopyToPc; }
  QPushButton* PasteFromPcButton() const { return m_dlg.m_hPasteFromPc; }
  QPushButton* CancelButton() const { return m_dlg.m_hCancel; }
  QLineEdit* PathEdit() const { return m_dlg.m_hCurDir; }
  QProgressBar* ProgressBar() const { return m_dlg.m_progress; }
  // What the worker posts to, and the worker itself.
  HWND Window() const { return m_dlg.m_hWnd; }
  CDeviceThread& Worker() const { return m_dlg.m_thread; }
  CDotlinkDlgAutoProxy*& AutoProxy() const { return m_dlg.m_pAutoProxy; }

  // What the window shows and where it stands.
  std::string RowKind(int row) const { return m_dlg.RowKind(row); }
  std::string RowName(int row) const { return m_dlg.RowName(row); }
  const std::string& PathBoxText() const { return m_dlg.m_strPathBox; }
  const std::string& CurrentDirectory() const { return m_dlg.m_strCurDir; }
  int SelectionMark() const { return m_dlg.SelectionMark(); }
  std::vector<int> SelectedRows() const { return m_dlg.SelectedRows(); }
  bool IsBusy() const { return m_dlg.IsBusy(); }
  EWindowState State() const { return m_dlg.m_eState; }
  bool IsClosePending() const { return m_dlg.IsClosePending(); }
  bool IsTimerRunning(int id) const { return m_dlg.IsTimerRunning(id); }
  int TimerPeriodMs(int id) const { return m_dlg.TimerPeriodMs(id); }
  // A listing ahead is on the wire.
  bool ListingAhead() const {
    return std::any_of(m_dlg.m_requests.begin(), m_dlg.m_requests.end(),
                       [](const CDotlinkDlg::PostedRequest& out) { return out.ahead; });
  }
  // The path of the last request out ("" when none is).
  std::string RequestPath() const {
    return m_dlg.m_requests.empty() ? std::string() : m_dlg.m_requests.back().path;
  }

  void SetListAhead(bool listAhead) { m_dlg.SetListAhead(listAhead); }

  // The commands, as their buttons, keys and menus run them.
  bool OnInitDialog() { return m_dlg.OnInitDialog(); }
  void OnBnClickedConnect() { m_dlg.OnBnClickedConnect(); }
  void OnBnClickedClose() { m_dlg.OnBnClickedClose(); }
  void OnBnClickedCopyToPc() { m_dlg.OnBnClickedCopyToPc(); }
  void OnBnClickedPasteFromPc() { m_dlg.OnBnClickedPasteFromPc(); }
  void OnBnClickedCancel() { m_dlg.OnBnClickedCancel(); }
  void CopyToClipboard() { m_dlg.CopyToClipboard(); }
  void PasteFromClipboard() { m_dlg.PasteFromClipboard(); }
  void PasteFiles(const std::vector<std::string>& files) { m_dlg.PasteFiles(files); }
  void OpenRow(int row) { m_dlg.OpenRow(row); }
  void GoBack() { m_dlg.GoBack(); }
  void RefreshList() { m_dlg.RefreshList(); }
  bool OnClose() { return m_dlg.OnClose(); }
  void CloseForSignal() { m_dlg.CloseForSignal(); }
  QMenu* CreateWindowMenu(QWidget* parent) { return m_dlg.CreateWindowMenu(parent); }
  // A tick of timer `id`, as Qt would fire it.
  void OnTimer(int id) { m_dlg.OnTimer(id); }
  void SetProgressText(int percent) { m_dlg.SetProgressText(percent); }
  // A listing of `directory` handed back as the worker hands it: `value`
  // and its reply.
  void ListResultFor(const std::string& directory, WPARAM reply, LPARAM value) {
    m_dlg.m_strCurDir = directory;
    m_dlg.OnListResult(reply, value);
  }

  // Starts `batch` as the window starts a transfer of `kind`, but hands
  // its first request to nobody: the test posts the result.
  void StartWithoutRequest(dotlink::CTransferBatch batch, ETransferKind kind, bool single = true) {
    m_dlg.BeginRun(std::move(batch), kind, single);
    const dotlink::BatchStep step = m_dlg.m_pBatch->Next();
    if (std::holds_alternative<dotlink::batch_step::Finished>(step)) {
      m_dlg.FinishBatch();
      return;
    }
    m_dlg.m_requests = {CDotlinkDlg::RequestFor(step)};
    m_dlg.m_requests.front().sent = true;  // as if the worker had it
    m_dlg.m_requests.front().posted = dotlink::Clock().Now();
    m_dlg.OnRequestOut();
  }

 private:
  CDotlinkDlg& m_dlg;
};

inline CDotlinkDlgTestPort Port(CDotlinkDlg& dlg) { return CDotlinkDlgTestPort(dlg); }
// For a test's helper that only reads.
inline CDotlinkDlgTestPort Port(const CDotlinkDlg& dlg) {
  return CDotlinkDlgTestPort(const_cast<CDotlinkDlg&>(dlg));
}
