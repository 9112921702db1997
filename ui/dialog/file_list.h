// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's list of rows (control 1006): two columns on screen, one list
// of named items for a screen reader.
#pragma once

#include <QString>
#include <QTreeWidget>

class QFocusEvent;

// The text a screen reader reads for a row: its kind or status, then its
// name when it has one ("file NOTES.TXT", "Not Open!"). Empty for a row that
// does not exist.
QString RowAccessibleText(const QTreeWidget* list, int row);

class CFileList final : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CFileList(QWidget* parent);
  ~CFileList() override;
  CFileList(const CFileList&) = delete;
  CFileList& operator=(const CFileList&) = delete;

  // Has the screen reader read the current row, once the focus changes that
  // Qt makes on its own in this turn of the event loop are out. Requests in
  // one turn become one announcement. Nothing is read while the list does
  // not have the focus of the active window.
  void AnnounceCurrentRow();
  // The current row changed in place (progress): it is read as a new row.
  void AnnounceChangedRow();

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  void AnnounceNow();
  // What a screen reader holds of the rows shown so far stays readable; the
  // rows shown next are new objects to it.
  void RenewRowObjects();

  bool m_bAnnouncePending = false;
};
