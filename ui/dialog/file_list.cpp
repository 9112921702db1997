// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/file_list.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>

#include "base/translation.h"
#include "ui/dialog/accessibility.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/file_list_accessible.h"
#include "ui/dialog/translated.h"

namespace {

bool IsReasonRow(const QTreeWidgetItem* item) {
  return item != nullptr && item->data(0, kReasonRowRole).toBool();
}

}  // namespace

QString RowAccessibleText(const QTreeWidget* list, int row) {
  const QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
  if (item == nullptr) return QString();
  const QString kind = item->text(0);
  const QString name = item->text(1);
  QString text = name.isEmpty() ? kind : kind.isEmpty() ? name : kind + QLatin1Char(' ') + name;
  if (IsReasonRow(item)) return text;
  for (int next = row + 1; IsReasonRow(list->topLevelItem(next)); ++next) {
    text += QLatin1Char(' ') + list->topLevelItem(next)->text(0);
  }
  const auto* files = qobject_cast<const CFileList*>(list);
  if (files == nullptr || files->NewsRow() != row) return text;
  // TRANSLATORS: a row of the list, then what became of its selection:
  // "file NOTES.TXT, selected", "directory BOOKS, 5 selected".
  return QString::fromUtf8(dotlink::Format(dotlink::Tr("%s, %s"), text.toUtf8().constData(),
                                           files->News().toUtf8().constData())
                               .c_str());
}

CFileList::CFileList(QWidget* parent) : QTreeWidget(parent) {
  // Rows removed or added make new objects for the rows. Clearing the list
  // resets the model; a reset is announced before the rows go, so the old
  // objects keep the text they showed.
  QAbstractItemModel* rows = model();
  // News about a row's selection belongs to the rows it was said of.
  const auto changing = [this] {
    RenewRowObjects();
    m_nNewsRow = -1;
    m_strNews.clear();
  };
  connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, changing);
  connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
  connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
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

void CFileList::AnnounceSelection(const QString& news) {
  if (currentItem() == nullptr) return;
  // A new object for the row, named with the news: a screen reader reads a
  // focused object only when it is new to it.
  RenewRowObjects();
  m_nNewsRow = indexOfTopLevelItem(currentItem());
  m_strNews = news;
  AnnounceCurrentRow();
}

void CFileList::DropNews() {
  if (m_nNewsRow == -1) return;
  RenewRowObjects();
  m_nNewsRow = -1;
  m_strNews.clear();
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
  // Shift+Up and Shift+Down give the row they move to news of its own, on
  // one new object: objects renewed twice in a row would let go of the one
  // the screen reader is on.
  if (current.row() != m_nNewsRow && !m_bExtending) DropNews();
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

void CFileList::keyPressEvent(QKeyEvent* e) {
  const QTreeWidgetItem* before = currentItem();
  const bool extends = (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) &&
                       (e->modifiers() & Qt::ShiftModifier) != 0;
  m_bExtending = extends;
  QTreeWidget::keyPressEvent(e);
  m_bExtending = false;
  QTreeWidgetItem* now = currentItem();
  if (!extends || now == nullptr || now == before) return;
  AnnounceSelection(QTr(now->isSelected() ? kNewsSelected : kNewsNotSelected));
}

void CFileList::focusOutEvent(QFocusEvent* e) {
  QTreeWidget::focusOutEvent(e);
  // Back in the list, the row is read as it is.
  DropNews();
}

void CFileList::focusInEvent(QFocusEvent* e) {
  QTreeWidget::focusInEvent(e);
  // Back from a file dialog or a message box, Tab, the window activated: Qt
  // reports the list, and the row must follow.
  AnnounceCurrentRow();
}
