// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/message_boxes.h"

#include <QMessageBox>

namespace {

IMessageBoxes* g_pMessageBoxes = nullptr;

}  // namespace

QString MessageBoxAccessibleName(const QString& text, const QString& caption) {
  return caption + QStringLiteral(": ") + text;
}

int CQtMessageBoxes::Ask(QWidget* parent, const QString& text, const QString& caption,
                         unsigned buttons) {
  if (buttons == MB_YESNO) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setAccessibleName(MessageBoxAccessibleName(text, caption));
    return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
  }
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.setAccessibleName(MessageBoxAccessibleName(text, caption));
  box.exec();
  return IDOK;
}

IMessageBoxes& MessageBoxes() {
  static CQtMessageBoxes qtBoxes;
  return g_pMessageBoxes != nullptr ? *g_pMessageBoxes : qtBoxes;
}

void SetMessageBoxes(IMessageBoxes* boxes) { g_pMessageBoxes = boxes; }
