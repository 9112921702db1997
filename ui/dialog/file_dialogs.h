// SPDX-License-Identifier: GPL-3.0-or-later
// The save and open file dialogs of the transfers, behind a seam like the
// message boxes': the dialog asks through FileDialogs(), the default shows
// a modal QFileDialog, and tests install one that answers at once.
//
// Both dialogs offer the same two filters, hide no read-only choice (there
// is none to hide here) and ask before a chosen file would be overwritten.
#pragma once

#include <QString>
#include <QStringList>

#include "base/translation.h"

class QWidget;

// The filters both dialogs offer, in the order shown.
// TRANSLATORS: two filters apart by ";;"; the patterns in parentheses
// stay as they are.
constexpr const char* kFileFilter = N_("text file (*.txt);;braille file (*.brl)");

class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // Save As, modal to `parent`, proposing `proposedName`; `defaultExtension`
  // (possibly empty) is added to a name typed without one. On OK returns
  // true and sets `path` to the full path chosen.
  virtual bool AskSavePath(QWidget* parent, const QString& proposedName,
                           const QString& defaultExtension, QString* path) = 0;
  // Open, modal to `parent`, for one existing file. On OK returns true and
  // sets `path` to the full path chosen.
  virtual bool AskOpenPath(QWidget* parent, QString* path) = 0;
  // Open, modal to `parent`, for one or more existing files. On OK returns
  // true and sets `paths` to the files chosen, in the dialog's order. A set
  // that chooses one file only answers with it.
  virtual bool AskOpenPaths(QWidget* parent, QStringList* paths) {
    QString path;
    if (!AskOpenPath(parent, &path)) return false;
    *paths = QStringList{path};
    return true;
  }
  // A folder to copy into, modal to `parent`. On OK returns true and sets
  // `path` to the folder chosen. A set without folders cancels.
  virtual bool AskFolder(QWidget* /*parent*/, QString* /*path*/) { return false; }
};

// Modal QFileDialog windows.
class CQtFileDialogs final : public IFileDialogs {
 public:
  bool AskSavePath(QWidget* parent, const QString& proposedName, const QString& defaultExtension,
                   QString* path) override;
  bool AskOpenPath(QWidget* parent, QString* path) override;
  bool AskOpenPaths(QWidget* parent, QStringList* paths) override;
  bool AskFolder(QWidget* parent, QString* path) override;
};

// The process-wide file dialogs: Qt's unless another set is installed.
IFileDialogs& FileDialogs();
void SetFileDialogs(IFileDialogs* dialogs);  // nullptr restores Qt's

// Installs file dialogs for the lifetime of a scope (tests).
class CScopedFileDialogs {
 public:
  explicit CScopedFileDialogs(IFileDialogs& dialogs) { SetFileDialogs(&dialogs); }
  ~CScopedFileDialogs() { SetFileDialogs(nullptr); }
  CScopedFileDialogs(const CScopedFileDialogs&) = delete;
  CScopedFileDialogs& operator=(const CScopedFileDialogs&) = delete;
};
