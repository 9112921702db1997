// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/file_list_accessible.h"

#include <QAccessible>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "ui/dialog/file_list.h"

namespace {

// The list has the keyboard focus of its window, whether or not the window
// is the active one.
bool HasWindowFocus(const QTreeWidget* list) { return list->window()->focusWidget() == list; }

// One row to a screen reader: a list item named with the row's text. Once
// renewed it keeps the text it had and no longer belongs to the list's
// items, though it still names the list as its parent.
class CRowAccessible final : public QAccessibleInterface {
 public:
  // The list is held by a QPointer, so once the list is destroyed every query answers empty or
  // null instead of touching it. m_row is fixed at creation, so the object always speaks for that
  // index.
  CRowAccessible(QTreeWidget* list, int row) : m_list(list), m_row(row) {}

  // The name is captured before m_bLeft is set, because text() returns m_text once the object has
  // left. Setting the flag first would capture the still-empty m_text.
  void Leave() {
    m_text = text(QAccessible::Name);
    m_bLeft = true;
  }

  bool isValid() const override { return !m_list.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return m_list.isNull() ? nullptr : m_list->window()->windowHandle();
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return m_list.isNull() ? nullptr : QAccessible::queryAccessibleInterface(m_list.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  // Only the Name is answered. A live row recomputes it from the list on each call, so the name
  // follows changes to the row and its news; a left row repeats its frozen text.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || m_list.isNull()) return QString();
    return m_bLeft ? m_text : RowAccessibleText(m_list.data(), m_row);
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    // A left row has no rectangle, since its index may now hold another row or none.
    if (m_bLeft || m_list.isNull()) return QRect();
    const QTreeWidgetItem* item = m_list->topLevelItem(m_row);
    if (item == nullptr) return QRect();
    QRect area = m_list->visualItemRect(item);
    // The whole row, both columns.
    area.setLeft(0);
    // The rectangle is widened across the whole viewport and mapped to screen coordinates, as
    // accessibility rectangles are global.
    area.setWidth(m_list->viewport()->width());
    return QRect(m_list->viewport()->mapToGlobal(area.topLeft()), area.size());
  }

  QAccessible::Role role() const override { return QAccessible::ListItem; }

  // selectable and focusable are set even for a left or missing row. selected and focused come
  // only from a live row that exists. Focus needs the list to be its window's focus widget, so it
  // holds in an inactive window too.
  QAccessible::State state() const override {
    QAccessible::State state;
    if (m_list.isNull()) return state;
    state.selectable = true;
    state.focusable = true;
    if (m_bLeft) return state;
    const QTreeWidgetItem* item = m_list->topLevelItem(m_row);
    if (item == nullptr) return state;
    state.selected = item->isSelected();
    state.focused = HasWindowFocus(m_list.data()) && m_list->currentItem() == item;
    if (!m_list->isVisible()) state.invisible = true;
    return state;
  }

 private:
  QPointer<QTreeWidget> m_list;
  int m_row;
  bool m_bLeft = false;
  QString m_text;
};

QAccessibleInterface* FileListFactory(const QString& className, QObject* object) {
  // Only the exact CFileList class name is answered; null lets Qt fall back to its other
  // factories.
  if (className != QLatin1String(CFileList::staticMetaObject.className())) return nullptr;
  auto* list = qobject_cast<CFileList*>(object);
  return list != nullptr ? new CFileListAccessible(list) : nullptr;
}

void DeleteRows(const std::vector<unsigned>& ids) {
  for (const unsigned id : ids) {
    // An id of 0 marks an index never handed out and is skipped.
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }
}

}  // namespace

CFileListAccessible::CFileListAccessible(QTreeWidget* list)
    : QAccessibleWidget(list, QAccessible::Tree) {}

// Both the live and the left objects are registered with Qt by id, so they are deleted here
// explicitly.
CFileListAccessible::~CFileListAccessible() {
  DeleteRows(m_rowIds);
  DeleteRows(m_leftIds);
}

QTreeWidget* CFileListAccessible::List() const { return static_cast<QTreeWidget*>(widget()); }

int CFileListAccessible::childCount() const { return List()->topLevelItemCount(); }

// Row objects are made lazily on first request. The vector grows with zeros, so asking for child 3
// of an empty vector gives {0,0,0,id}. Later calls return the same object through its id until
// RenewRows clears the vector.
QAccessibleInterface* CFileListAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  if (m_rowIds.size() <= static_cast<std::size_t>(index)) m_rowIds.resize(index + 1, 0);
  unsigned& id = m_rowIds[index];
  if (id == 0) id = QAccessible::registerAccessibleInterface(new CRowAccessible(List(), index));
  return QAccessible::accessibleInterface(id);
}

// Only live rows are searched, so a left object answers -1. So does an index past the current row
// count, for rows removed since.
int CFileListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  const unsigned id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
  const auto found = std::find(m_rowIds.begin(), m_rowIds.end(), id);
  if (id == 0 || found == m_rowIds.end()) return -1;
  const int index = static_cast<int>(found - m_rowIds.begin());
  return index < childCount() ? index : -1;
}

QAccessibleInterface* CFileListAccessible::childAt(int x, int y) const {
  QTreeWidget* list = List();
  const QPoint local = list->viewport()->mapFromGlobal(QPoint(x, y));
  QTreeWidgetItem* item = list->itemAt(local);
  return item != nullptr ? child(list->indexOfTopLevelItem(item)) : nullptr;
}

QAccessibleInterface* CFileListAccessible::focusChild() const {
  QTreeWidget* list = List();
  // With no window focus or no current row, null is returned and the list itself stays the focus.
  if (!HasWindowFocus(list) || list->currentItem() == nullptr) return nullptr;
  return child(list->indexOfTopLevelItem(list->currentItem()));
}

QAccessible::State CFileListAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  // The list gives up `focused` while it has a current row, so that only the row claims it.
  if (List()->currentItem() != nullptr) state.focused = false;
  return state;
}

void CFileListAccessible::RenewRows() {
  const bool anyRow =
      std::any_of(m_rowIds.begin(), m_rowIds.end(), [](unsigned id) { return id != 0; });
  // Nothing was handed out since the last renewal: the objects left before
  // may still be what the screen reader holds.
  if (!anyRow) return;
  // The set left at the previous renewal is deleted before the current one leaves, which keeps at
  // most two sets alive.
  DeleteRows(m_leftIds);
  m_leftIds.clear();
  // Each nonzero id here came from child() and so names a CRowAccessible. An id that no longer
  // resolves gives null and is skipped.
  for (const unsigned id : m_rowIds) {
    auto* row =
        id != 0 ? static_cast<CRowAccessible*>(QAccessible::accessibleInterface(id)) : nullptr;
    if (row == nullptr) continue;
    row->Leave();
    m_leftIds.push_back(id);
  }
  // With the ids gone, child() builds fresh objects with new ids on the next request.
  m_rowIds.clear();
}

CFileListAccessible* CFileListAccessible::Of(QTreeWidget* list) {
  // dynamic_cast yields null when the list's interface is of another kind, as before the factory
  // is installed.
  return dynamic_cast<CFileListAccessible*>(QAccessible::queryAccessibleInterface(list));
}

void InstallFileListAccessibility() {
  static bool s_bInstalled = false;
  // The flag turns every call after the first into a no-op.
  if (s_bInstalled) return;
  s_bInstalled = true;
  QAccessible::installFactory(FileListFactory);
}
