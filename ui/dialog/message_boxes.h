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

// The answers to the question about a name that exists already where a
// file of a batch goes. Escape (or closing the question) answers Skip all:
// nothing is replaced without a yes, and the files without a clash go on.
constexpr int IDREPLACE = 100;
constexpr int IDSKIP = 101;
constexpr int IDREPLACEALL = 102;
constexpr int IDSKIPALL = 103;

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // Shows `text` under `caption` with the buttons of `buttons` (MB_OK,
  // MB_YESNO), modal to `parent`. Returns the button chosen: IDOK, IDYES or
  // IDNO.
  virtual int Ask(QWidget* parent, const QString& text, const QString& caption,
                  unsigned buttons) = 0;
  // Asks whether a name that exists is replaced: Replace, Skip, Replace
  // all, Skip all. Returns IDREPLACE, IDSKIP, IDREPLACEALL or IDSKIPALL.
  // A set that only answers yes or no answers Replace or Skip.
  virtual int AskReplace(QWidget* parent, const QString& text, const QString& caption) {
    return Ask(parent, text, caption, MB_YESNO) == IDYES ? IDREPLACE : IDSKIP;
  }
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
  int AskReplace(QWidget* parent, const QString& text, const QString& caption) override;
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
