// SPDX-License-Identifier: GPL-3.0-or-later
// The keys the program is run with. Every key event of the dialog's
// controls passes PreTranslateKey before the control sees it, so a key
// swallowed here never reaches a control's or the dialog's own handling.
//
// Chords run on release: Ctrl (or Space) must go down in the list before C
// or V, and the command runs when C or V comes up. Releasing C or V ends
// the chord; Ctrl and Space then count as released even if still held,
// since only a fresh (not auto-repeated) key-down sets a flag again.
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/key_flags.h"

bool g_bEnterDown = false;
bool g_bSpaceDown = false;
bool g_bCtrlDown = false;
bool g_bLetterDown = false;

bool CDotlinkDlg::IsInList(const QObject* target) const {
  return target == m_listFiles || target == m_listFiles->viewport();
}

bool CDotlinkDlg::PreTranslateKey(QObject* target, QKeyEvent* e) {
  if (e->type() == QEvent::KeyPress) return OnKeyDown(target, e);
  if (e->type() == QEvent::KeyRelease) return OnKeyUp(target, e);
  return false;
}

bool CDotlinkDlg::OnKeyDown(QObject* target, QKeyEvent* e) {
  const bool inList = IsInList(target);
  // An auto-repeat neither sets nor clears a flag; it is swallowed as its
  // key is.
  const bool fresh = inList && !e->isAutoRepeat();
  switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_F5:
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (fresh) g_bEnterDown = true;
      return true;
    case Qt::Key_Space:
      if (inList && (e->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Space: the current row in or out of the selection.
        if (!e->isAutoRepeat()) ToggleCurrentRow();
        return true;
      }
      if (fresh) g_bSpaceDown = true;
      return inList;
    case Qt::Key_A:
      if (inList && e->modifiers() == Qt::ControlModifier) {
        if (!e->isAutoRepeat()) SelectAllRows();
        return true;
      }
      return false;
    case Qt::Key_Control:
      if (fresh) g_bCtrlDown = true;
      return inList;
    case Qt::Key_C:
    case Qt::Key_V:
      if (fresh) g_bLetterDown = true;
      return inList;
    default:
      return false;
  }
}

bool CDotlinkDlg::OnKeyUp(QObject* target, QKeyEvent* e) {
  bool swallowed = true;
  const int key = e->key();
  if (e->isAutoRepeat()) {
    // The release half of an auto-repeat: the key is still held, so
    // nothing runs and no flag changes.
    switch (key) {
      case Qt::Key_Escape:
      case Qt::Key_Backspace:
      case Qt::Key_F5:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_C:
      case Qt::Key_V:
        return true;
      default:
        return false;
    }
  }
  switch (key) {
    case Qt::Key_Escape:
      StopBatch();
      break;
    case Qt::Key_Backspace:
      if (IsConnected()) GoBack();
      break;
    case Qt::Key_F5:
      // Lists the current directory anew. Nothing while a request is out
      // (its own result lists) or without a connection (Connect lists).
      if (IsConnected() && !IsBusy()) RefreshList();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (g_bEnterDown && IsInList(target)) {
        const int row = SelectionMark();
        if (row != -1) OpenRow(row);
      } else if (target == m_hConnect) {
        OnBnClickedConnect();
      }
      break;
    case Qt::Key_C:
      if (g_bSpaceDown) {
        // Space+C: Copy To PC, when its button would take a click.
        if (m_hCopyToPc->isEnabled()) OnBnClickedCopyToPc();
      } else if (g_bCtrlDown) {
        CopyToClipboard();
      }
      g_bLetterDown = false;
      break;
    case Qt::Key_V:
      if (g_bSpaceDown) {
        // Space+V: Paste From PC, when its button would take a click.
        if (m_hPasteFromPc->isEnabled()) OnBnClickedPasteFromPc();
      } else if (g_bCtrlDown) {
        PasteFromClipboard();
      }
      g_bLetterDown = false;
      break;
    default:
      swallowed = false;
      break;
  }
  if (!g_bLetterDown) {
    g_bSpaceDown = false;
    g_bCtrlDown = false;
  }
  g_bEnterDown = false;
  return swallowed;
}
