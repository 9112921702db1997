// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers the dialog's parts (dotlink_dlg_*.cpp) share. Private to the
// dialog: nothing outside ui/dialog includes it.
#pragma once

#include <QFile>
#include <QString>
#include <QWidget>
#include <string>

#include "ui/dialog/message_boxes.h"

namespace dialog_parts {

// A message box with one OK button, through the seam tests answer. A reason
// after the text comes from the C library in the locale's encoding.
inline void Tell(QWidget* parent, const char* text, const char* caption) {
  MessageBoxes().Ask(parent, QString::fromLocal8Bit(text), QString::fromLocal8Bit(caption), MB_OK);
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
