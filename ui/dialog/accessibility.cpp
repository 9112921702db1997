// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/accessibility.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAccessibleInterface>
#include <QTreeWidget>
#include <QtGlobal>

namespace {

IRowAnnouncer* g_pRowAnnouncer = nullptr;

}  // namespace

void EnableActiveAccessibility() {
  // Qt's AT-SPI bridge reads this variable once, when it first looks for the
  // accessibility bus; with it set, the bridge serves clients whatever the
  // desktop setting says. The application sets it before Qt starts; setting
  // it here as well covers a start that did not, as long as nothing has
  // asked for accessibility yet.
  if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  }
  // Asking builds the bridge now, while the variable holds, rather than at
  // some later first use.
  QAccessible::isActive();
}

void CScreenReaderAnnouncer::AnnounceRow(QTreeWidget* list, int row) {
  if (list == nullptr || !QAccessible::isActive()) return;
  // The accessible table reads its rows from the view's layout, which the
  // view brings up to date lazily.
  list->doItemsLayout();
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
  QAccessibleTableInterface* table = view != nullptr ? view->tableInterface() : nullptr;
  QAccessibleInterface* cell =
      table != nullptr && row >= 0 && row < table->rowCount() ? table->cellAt(row, 0) : nullptr;
  if (cell == nullptr) {
    QAccessibleEvent event(list, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
    return;
  }
  QAccessibleEvent event(cell, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

IRowAnnouncer& RowAnnouncer() {
  static CScreenReaderAnnouncer screenReader;
  return g_pRowAnnouncer != nullptr ? *g_pRowAnnouncer : screenReader;
}

void SetRowAnnouncer(IRowAnnouncer* announcer) { g_pRowAnnouncer = announcer; }
