// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/accessibility.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtGlobal>

#include "ui/dialog/file_list_accessible.h"

namespace {

IRowAnnouncer* g_pRowAnnouncer = nullptr;

// Hands a line edit a focus-in from Tab as a focus-in for another reason.
class CUnselectedTabFocus final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::FocusIn) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return false;
    QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(watched, &plain);
    return true;
  }
};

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
  InstallFileListAccessibility();
  // Asking builds the bridge now, while the variable holds, rather than at
  // some later first use.
  QAccessible::isActive();
}

void KeepTextUnselectedOnTab(QLineEdit* box) {
  box->installEventFilter(new CUnselectedTabFocus(box));
}

void CScreenReaderAnnouncer::AnnounceRow(QTreeWidget* list, int row) {
  if (list == nullptr || !QAccessible::isActive()) return;
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
  if (view == nullptr) return;
  QAccessibleInterface* item = view->child(row);
  QAccessibleEvent event(item != nullptr ? item : view, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

IRowAnnouncer& RowAnnouncer() {
  static CScreenReaderAnnouncer screenReader;
  return g_pRowAnnouncer != nullptr ? *g_pRowAnnouncer : screenReader;
}

void SetRowAnnouncer(IRowAnnouncer* announcer) { g_pRowAnnouncer = announcer; }
