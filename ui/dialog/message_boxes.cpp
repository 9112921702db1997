// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/dialog/translated.h"

namespace {

// The installed set of boxes, null while Qt's boxes answer. It is not owned.
IMessageBoxes* g_pMessageBoxes = nullptr;

}  // namespace

// Caption "Save" and text "Done" give "Save: Done".
QString MessageBoxAccessibleName(const QString& text, const QString& caption) {
  return caption + QStringLiteral(": ") + text;
}

int CQtMessageBoxes::Ask(QWidget* parent, const QString& text, const QString& caption,
                         unsigned buttons) {
  // Any other value of `buttons` shows a single OK, and that path returns IDOK however the box is
  // closed.
  if (buttons == MB_YESNO) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setAccessibleName(MessageBoxAccessibleName(text, caption));
    // Anything but Yes, closing the box included, counts as No.
    return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
  }
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.setAccessibleName(MessageBoxAccessibleName(text, caption));
  box.exec();
  return IDOK;
}

int CQtMessageBoxes::AskReplace(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, parent);
  const struct {
    const char* label;
    int answer;
  } answers[] = {{dotlink::kReplaceAnswer, IDREPLACE},
                 {dotlink::kSkipAnswer, IDSKIP},
                 {dotlink::kReplaceAllAnswer, IDREPLACEALL},
                 {dotlink::kSkipAllAnswer, IDSKIPALL}};
  QAbstractButton* buttons[4] = {};
  for (int i = 0; i < 4; ++i) {
    buttons[i] = box.addButton(QTr(answers[i].label), QMessageBox::ActionRole);
  }
  // Enter chooses Skip, and Escape chooses Skip All.
  box.setDefaultButton(static_cast<QPushButton*>(buttons[1]));
  box.setEscapeButton(buttons[3]);
  box.setAccessibleName(MessageBoxAccessibleName(text, caption));
  box.exec();
  // The clicked button is matched against the four. If none matches, the answer falls back to Skip
  // All.
  for (int i = 0; i < 4; ++i) {
    if (box.clickedButton() == buttons[i]) return answers[i].answer;
  }
  return IDSKIPALL;
}

// Qt's set is a function-local static; an installed set takes its place until
// SetMessageBoxes(nullptr).
IMessageBoxes& MessageBoxes() {
  static CQtMessageBoxes qtBoxes;
  return g_pMessageBoxes != nullptr ? *g_pMessageBoxes : qtBoxes;
}

void SetMessageBoxes(IMessageBoxes* boxes) { g_pMessageBoxes = boxes; }
