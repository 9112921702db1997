// SPDX-License-Identifier: GPL-3.0-or-later
// The questions and reports the dialogs put to the user, behind one small
// seam: the program asks through MessageBoxes(), the default answers with a
// modal Qt message box, and tests install one that answers at once.
#pragma once

#include <QString>

#include "ui/dialog/dialog_resources.h"

class QWidget;

// Button sets.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // Shows `text` under `caption` with the buttons of `buttons` (MB_OK,
  // MB_YESNO), modal to `parent`. Returns the button chosen: IDOK, IDYES or
  // IDNO.
  virtual int Ask(QWidget* parent, const QString& text, const QString& caption,
                  unsigned buttons) = 0;
};

// The name a message box gives a screen reader: its title, then its
// message. Braille shows a message box by its name and its focused button,
// so the message reaches braille; a screen reader leaves out of its speech
// the text a name already holds, so the message is spoken once.
QString MessageBoxAccessibleName(const QString& text, const QString& caption);

// Modal QMessageBox windows.
class CQtMessageBoxes final : public IMessageBoxes {
 public:
  int Ask(QWidget* parent, const QString& text, const QString& caption, unsigned buttons) override;
};

// The process-wide message boxes: Qt's unless another set is installed.
IMessageBoxes& MessageBoxes();
void SetMessageBoxes(IMessageBoxes* boxes);  // nullptr restores Qt's

// Installs message boxes for the lifetime of a scope (tests).
class CScopedMessageBoxes {
 public:
  explicit CScopedMessageBoxes(IMessageBoxes& boxes) { SetMessageBoxes(&boxes); }
  ~CScopedMessageBoxes() { SetMessageBoxes(nullptr); }
  CScopedMessageBoxes(const CScopedMessageBoxes&) = delete;
  CScopedMessageBoxes& operator=(const CScopedMessageBoxes&) = delete;
};
