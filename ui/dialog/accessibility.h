// SPDX-License-Identifier: GPL-3.0-or-later
// Screen-reader support shared by the dialogs.
#pragma once

class QLineEdit;
class QTreeWidget;

// Makes the dialogs reachable by a screen reader even when the desktop's
// screen-reader setting was off when Dotlink started, so that a screen
// reader started later still finds the program. Call it before the first
// widget is built.
void EnableActiveAccessibility();

// Tab into a read-only box leaves its text unselected. Qt selects a line
// edit's text on Tab, and a screen reader then reads the text twice, as the
// new selection and with the box; a box that cannot be typed in has no use
// for the selection.
void KeepTextUnselectedOnTab(QLineEdit* box);

// Tells the screen reader that a row of a list has the keyboard focus, so
// that it reads that row now. Behind a seam, so that tests see every
// announcement the dialog makes (CFileList decides when).
class IRowAnnouncer {
 public:
  virtual ~IRowAnnouncer() = default;
  virtual void AnnounceRow(QTreeWidget* list, int row) = 0;
};

// Raises the accessibility focus event on the row's item.
class CScreenReaderAnnouncer final : public IRowAnnouncer {
 public:
  void AnnounceRow(QTreeWidget* list, int row) override;
};

// The process-wide announcer: the screen reader's unless another is
// installed.
IRowAnnouncer& RowAnnouncer();
void SetRowAnnouncer(IRowAnnouncer* announcer);  // nullptr restores the default

// Installs an announcer for the lifetime of a scope (tests).
class CScopedRowAnnouncer {
 public:
  explicit CScopedRowAnnouncer(IRowAnnouncer& announcer) { SetRowAnnouncer(&announcer); }
  ~CScopedRowAnnouncer() { SetRowAnnouncer(nullptr); }
  CScopedRowAnnouncer(const CScopedRowAnnouncer&) = delete;
  CScopedRowAnnouncer& operator=(const CScopedRowAnnouncer&) = delete;
};
