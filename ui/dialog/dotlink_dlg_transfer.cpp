// The transfer commands of the hidden buttons. They are bound now so that
// the buttons' commands exist; the transfers themselves (file dialogs,
// requests, progress timer, results) come with the transfer work and fill
// these in.
#include "ui/dialog/dotlink_dlg.h"

void CDotlinkDlg::OnBnClickedCopyToPc() {
  // Copy To PC: not yet available; the command does nothing.
}

void CDotlinkDlg::OnBnClickedPasteFromPc() {
  // Paste From PC: not yet available; the command does nothing.
}

void CDotlinkDlg::OnBnClickedCancel() {
  // Cancel: not yet available; the command does nothing.
}

void CDotlinkDlg::OnTimer(int /*id*/) {
  // The transfers' progress timers arrive here; none runs yet.
}
