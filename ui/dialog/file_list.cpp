// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/file_list.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QFocusEvent>
#include <QMetaObject>

#include "ui/dialog/accessibility.h"
#include "ui/dialog/file_list_accessible.h"

QString RowAccessibleText(const QTreeWidget* list, int row) {
  const QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
  if (item == nullptr) return QString();
  const QString kind = item->text(0);
  const QString name = item->text(1);
  if (name.isEmpty()) return kind;
  if (kind.isEmpty()) return name;
  return kind + QLatin1Char(' ') + name;
}

CFileList::CFileList(QWidget* parent) : QTreeWidget(parent) {
  // Rows removed or added make new objects for the rows. Clearing the list
  // resets the model; a reset is announced before the rows go, so the old
  // objects keep the text they showed.
  QAbstractItemModel* rows = model();
  connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { RenewRowObjects(); });
  connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { RenewRowObjects(); });
  connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { RenewRowObjects(); });
}

CFileList::~CFileList() { disconnect(model(), nullptr, this, nullptr); }

void CFileList::AnnounceCurrentRow() {
  if (m_bAnnouncePending) return;
  m_bAnnouncePending = true;
  // Queued behind whatever is posted already, and run after the call that
  // moved the focus has sent Qt's own focus event for the list: a screen
  // reader drops a focus event that a later one follows within
  // milliseconds, so the row must be the later one.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_bAnnouncePending = false;
        AnnounceNow();
      },
      Qt::QueuedConnection);
}

void CFileList::AnnounceChangedRow() {
  RenewRowObjects();
  AnnounceCurrentRow();
}

void CFileList::AnnounceNow() {
  if (!hasFocus() || !isActiveWindow()) return;
  QTreeWidgetItem* current = currentItem();
  if (current == nullptr) return;
  RowAnnouncer().AnnounceRow(this, indexOfTopLevelItem(current));
}

void CFileList::RenewRowObjects() {
  if (CFileListAccessible* accessible = CFileListAccessible::Of(this)) accessible->RenewRows();
}

void CFileList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The tree view would report the new current cell as focused, by its
  // index in a table; this list speaks of rows, so it reports the row.
  QAbstractItemView::currentChanged(current, previous);
  viewport()->update();
  if (current.isValid()) AnnounceCurrentRow();
}

void CFileList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  // Without the tree view's selection events, which name cells by their
  // index in a table: the rows' own selected state changes instead.
  QAbstractItemView::selectionChanged(selected, deselected);
  if (!QAccessible::isActive()) return;
  // An arrow key moves one selected row with the current one, which the
  // row's focus already tells; only several rows, or a row taken out of
  // the selection, are news.
  const bool several = selectionModel()->selectedRows().size() > 1;
  const bool takenOut = selected.isEmpty() && !deselected.isEmpty();
  if (!several && !takenOut) return;
  CFileListAccessible* accessible = CFileListAccessible::Of(this);
  if (accessible == nullptr) return;
  QAccessible::State changed;
  changed.selected = true;
  for (const QItemSelection* part : {&selected, &deselected}) {
    for (const QModelIndex& index : part->indexes()) {
      if (index.column() != 0) continue;
      if (QAccessibleInterface* row = accessible->child(index.row())) {
        QAccessibleStateChangeEvent event(row, changed);
        QAccessible::updateAccessibility(&event);
      }
    }
  }
}

void CFileList::focusInEvent(QFocusEvent* e) {
  QTreeWidget::focusInEvent(e);
  // Back from a file dialog or a message box, Tab, the window activated: Qt
  // reports the list, and the row must follow.
  AnnounceCurrentRow();
}
