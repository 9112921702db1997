// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's list of rows (control 1006): two columns on screen, one list
// of named items for a screen reader.
#pragma once

#include <QString>
#include <QTreeWidget>

class QFocusEvent;
class QKeyEvent;

// Marks a row that tells why the status row above it holds (below "Not
// Open!", the reason no display answered): one line of text across both
// columns.
constexpr int kReasonRowRole = Qt::UserRole + 2;

// The text a screen reader reads for a row: its kind or status, then its
// name when it has one ("file NOTES.TXT", "Not Open!"). A status row is read
// with the reason rows that follow it, so the user hears why with it, and
// the current row with the news about its selection ("file NOTES.TXT,
// selected") until the focus leaves it. Empty for a row that does not exist.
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
  // The current row is read again, as a new row, with `news` about its
  // selection after its text. The news stays with the row until the focus
  // leaves it or the rows change.
  void AnnounceSelection(const QString& news);
  // The row read with news, -1 for none, and the news.
  int NewsRow() const { return m_nNewsRow; }
  const QString& News() const { return m_strNews; }

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Shift+Up and Shift+Down: the row they move to is heard with whether it
  // is selected.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void AnnounceNow();
  // What a screen reader holds of the rows shown so far stays readable; the
  // rows shown next are new objects to it.
  void RenewRowObjects();
  // The row reads as before; the screen reader's object of it keeps the
  // news it read.
  void DropNews();

  bool m_bAnnouncePending = false;
  bool m_bExtending = false;  // Shift+Up or Shift+Down under way
  int m_nNewsRow = -1;
  QString m_strNews;
};
