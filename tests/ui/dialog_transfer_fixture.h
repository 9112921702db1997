// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer tests' fixture: a display with files to copy, a folder of
// the test's own for local files, and a private temporary folder under it
// for the clipboard's files.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ui/dialog_fixture.h"

namespace dialog_test {

using Rows_t = std::vector<std::string>;

inline std::string ReadLocal(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteLocal(const QString& path, const std::string& bytes) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  out << bytes;
}

inline std::vector<std::string> FolderEntries(const QString& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.toStdString())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class CTransferTest : public CDialogTest {
 protected:
  CTransferTest() : m_runtimeBefore(qgetenv("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
  }
  ~CTransferTest() override {
    if (m_runtimeBefore.isNull()) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else {
      qputenv("XDG_RUNTIME_DIR", m_runtimeBefore);
    }
  }
  // Where a copy to the clipboard leaves its files.
  QString ClipboardFolder() const { return m_runtime.filePath(QStringLiteral("dotlink")); }

  // A display whose U Disk holds BOOKS and the files below.
  void AddTransferDisplay() {
    dotlink::sim::CEmulatedBridge& display = m_bridges.AddBridge();
    m_uDisk = &display.UseMemoryStorage(dotlink::sim::StorageId::UDisk);
    m_uDisk->AddFile("\\BOOKS\\STORY.BRL", "story");
    m_uDisk->AddFile("\\BOOK.TXT", "a book");
    m_uDisk->AddFile("\\EMPTY.TXT", "");
  }
  // Connected, in \U Disk\.
  CDotlinkDlg& BrowseUDisk() {
    AddTransferDisplay();
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    return dlg;
  }
  std::string DisplayFile(const std::string& name) const {
    std::vector<std::uint8_t> content;
    if (!m_uDisk->ReadFile({name}, &content)) return "<missing>";
    return std::string(content.begin(), content.end());
  }
  // Runs the event loop until `count` messages were shown.
  bool UntilAsked(std::size_t count) {
    return PumpUntil([&] { return m_boxes.asked.size() >= count; });
  }

  QTemporaryDir m_folder;
  QTemporaryDir m_runtime;  // made 0700
  QByteArray m_runtimeBefore;
  dotlink::sim::CMemoryStorage* m_uDisk = nullptr;
};

}  // namespace dialog_test
