// SPDX-License-Identifier: GPL-3.0-or-later
// CAboutDlg: the About box (dialog 100), opened from the main dialog's
// window menu.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  // Shows the box modally; returns how it ended (IDOK, or IDCANCEL for
  // Escape and the window's close button).
  int DoModal();
  // Escape and the close button end the box with IDCANCEL.
  void reject() override;

  QLabel* m_pVersion = nullptr;
  QLabel* m_pLine2 = nullptr;
  QPushButton* m_pOk = nullptr;
};
