// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/file_dialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "ui/dialog/translated.h"

namespace {

// The installed set of dialogs, null while Qt's own dialogs answer. SetFileDialogs writes it and
// FileDialogs reads it; neither takes ownership.
IFileDialogs* g_pFileDialogs = nullptr;

// Applies the shared filter, shows the dialog modally and takes the first selected path.
// Cancelling, or accepting with nothing selected, returns false and leaves `*path` as it was.
bool RunDialog(QFileDialog& dialog, QString* path) {
  dialog.setNameFilter(QTr(kFileFilter));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  *path = chosen.front();
  return true;
}

}  // namespace

bool CQtFileDialogs::AskSavePath(QWidget* parent, const QString& proposedName,
                                 const QString& defaultExtension, QString* path) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Asking before overwriting is QFileDialog's default for saving; said
  // here so that nobody turns it off by accident.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  // QFileDialog appends the suffix only to a name typed without one: "NOTES" with "txt" becomes
  // "NOTES.txt". An empty suffix adds nothing.
  dialog.setDefaultSuffix(defaultExtension);
  dialog.selectFile(proposedName);
  return RunDialog(dialog, path);
}

bool CQtFileDialogs::AskOpenPath(QWidget* parent, QString* path) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return RunDialog(dialog, path);
}

// This does not go through RunDialog, because it hands back every selected file. An accepted
// dialog with no file still counts as cancelled, although `*paths` has been overwritten by then.
bool CQtFileDialogs::AskOpenPaths(QWidget* parent, QStringList* paths) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilter(QTr(kFileFilter));
  if (dialog.exec() != QDialog::Accepted) return false;
  *paths = dialog.selectedFiles();
  return !paths->isEmpty();
}

bool CQtFileDialogs::AskFolder(QWidget* parent, QString* path) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  // No name filter is set here; ShowDirsOnly leaves only folders to pick.
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  *path = chosen.front();
  return true;
}

// Qt's set is a function-local static, built on the first call. An installed set takes its place
// until SetFileDialogs(nullptr).
IFileDialogs& FileDialogs() {
  static CQtFileDialogs qtDialogs;
  return g_pFileDialogs != nullptr ? *g_pFileDialogs : qtDialogs;
}

void SetFileDialogs(IFileDialogs* dialogs) { g_pFileDialogs = dialogs; }
