// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers the dialog's parts (dotlink_dlg_*.cpp) share. Private to the
// dialog: nothing outside ui/dialog includes it.
#pragma once

#include <QFile>
#include <QString>
#include <QWidget>
#include <string>

#include "ui/dialog/message_boxes.h"
#include "ui/dialog/translated.h"

namespace dialog_parts {

// Column 0 of a row keeps the English text it shows in the user's words
// (its kind, or its status with its percentage): what the row is does not
// depend on the language.
constexpr int kRowKeyRole = Qt::UserRole + 1;

// A message box with one OK button, through the seam tests answer: an
// outcome with its caption, both English texts shown in the user's words.
inline void Tell(QWidget* parent, const char* text, const char* caption) {
  MessageBoxes().Ask(parent, QTr(text), QTr(caption), MB_OK);
}
// A text composed in the user's words already (an outcome and its reason).
inline void Tell(QWidget* parent, const std::string& text, const char* caption) {
  MessageBoxes().Ask(parent, QString::fromUtf8(text.c_str()), QTr(caption), MB_OK);
}

// Bytes in the locale's encoding (display names, local paths) as text, and
// a chosen path back to the bytes the file system knows it by.
inline QString FromLocal(const std::string& bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string ToLocalBytes(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace dialog_parts
