// SPDX-License-Identifier: GPL-3.0-or-later
// How the list of rows looks to a screen reader: a list whose items are the
// rows, each named with its whole text ("file NOTES.TXT"), rather than a
// table of cells, where a screen reader reads the row and then its cells and
// so says every name twice.
//
// Every change of the rows makes them new objects to the screen reader,
// while the objects of the rows shown before stay alive and keep their text.
// A screen reader that lands on row 0 again then hears a new row, not its
// old focus landing again; and the object it was on has not died, so it
// does not read the window again from the top.
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <QString>
#include <vector>

class QTreeWidget;

class CFileListAccessible final : public QAccessibleWidget {
 public:
  explicit CFileListAccessible(QTreeWidget* list);
  ~CFileListAccessible() override;
  CFileListAccessible(const CFileListAccessible&) = delete;
  CFileListAccessible& operator=(const CFileListAccessible&) = delete;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  // The current row carries the focus, not the list: a screen reader that
  // looks for the focused object finds the row.
  QAccessible::State state() const override;

  // The objects of the rows shown so far keep the text they have now and
  // leave the list; the rows get new objects. The objects of the renewal
  // before are deleted, so at most two sets of rows live at a time.
  void RenewRows();

  // The list's interface, when the list has one of this kind.
  static CFileListAccessible* Of(QTreeWidget* list);

 private:
  QTreeWidget* List() const;

  mutable std::vector<unsigned> m_rowIds;  // the rows' objects by row; 0 where none yet
  std::vector<unsigned> m_leftIds;         // the objects of the rows shown before
};

// Makes Qt build a CFileListAccessible for every CFileList. Call it before
// the first list asks for its interface.
void InstallFileListAccessibility();
