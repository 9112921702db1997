// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog on an emulated display, in virtual time.
//
// CDialogTest installs a virtual clock, a backend of emulated bridges, a
// set of message boxes that answer at once and an announcer that records,
// then builds the dialog on demand; it destroys the dialog first, so the
// worker has stopped before its bridge goes. Results reach the dialog as
// posted Qt events: PumpUntil runs the event loop until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "hiduart/hid_device.h"
#include "sim/emulated_bridges.h"
#include "tests/ui/dialog_test_port.h"
#include "tests/ui/pump_events.h"
#include "ui/clipboard/private_temp_dir.h"
#include "ui/dialog/accessibility.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/file_dialogs.h"
#include "ui/dialog/file_list.h"
#include "ui/dialog/key_flags.h"
#include "ui/dialog/message_boxes.h"
#include "worker/device_messages.h"

namespace dialog_test {

// Answers every question with `answer` and keeps what was asked, with what
// row 0 of `list` (when set) read while the question was up.
class CAnsweringBoxes final : public IMessageBoxes {
 public:
  struct Question {
    QString text;
    QString caption;
    unsigned buttons;
    QString row0;
  };
  int Ask(QWidget*, const QString& text, const QString& caption, unsigned buttons) override {
    const QTreeWidgetItem* first = list != nullptr ? list->topLevelItem(0) : nullptr;
    asked.push_back({text, caption, buttons, first != nullptr ? first->text(0) : QString()});
    return answer;
  }
  // The replace question of a batch: answered from `replaceAnswers` in
  // turn, then Skip all (as Escape answers it); kept with the questions.
  int AskReplace(QWidget*, const QString& text, const QString& caption) override {
    const QTreeWidgetItem* first = list != nullptr ? list->topLevelItem(0) : nullptr;
    asked.push_back({text, caption, 0, first != nullptr ? first->text(0) : QString()});
    const std::size_t turn = replaceAsked++;
    return turn < replaceAnswers.size() ? replaceAnswers[turn] : IDSKIPALL;
  }
  int answer = IDYES;
  std::vector<int> replaceAnswers;
  std::size_t replaceAsked = 0;
  const QTreeWidget* list = nullptr;
  std::vector<Question> asked;
};

// Answers the file dialogs with the paths set (an empty path: Cancel) and
// keeps what the save dialog proposed.
class CAnsweringFileDialogs final : public IFileDialogs {
 public:
  bool AskSavePath(QWidget*, const QString& proposedName, const QString& defaultExtension,
                   QString* path) override {
    ++saveAsked;
    proposed = proposedName;
    extension = defaultExtension;
    *path = savePath;
    return !savePath.isEmpty();
  }
  bool AskOpenPath(QWidget*, QString* path) override {
    ++openAsked;
    *path = openPath;
    return !openPath.isEmpty();
  }
  // Several files chosen: `openPaths` when set, else `openPath` alone.
  bool AskOpenPaths(QWidget*, QStringList* paths) override {
    ++openAsked;
    *paths = openPaths.isEmpty() ? QStringList{openPath} : openPaths;
    return !openPaths.isEmpty() || !openPath.isEmpty();
  }
  bool AskFolder(QWidget*, QString* path) override {
    ++folderAsked;
    *path = folderPath;
    return !folderPath.isEmpty();
  }
  QString savePath;
  QString openPath;
  QStringList openPaths;
  QString folderPath;
  int folderAsked = 0;
  int saveAsked = 0;
  int openAsked = 0;
  QString proposed;
  QString extension;
};

// Keeps the rows announced, each as the text a screen reader reads for it.
class CRecordingAnnouncer final : public IRowAnnouncer {
 public:
  void AnnounceRow(QTreeWidget* list, int row) override {
    announced.push_back(RowAccessibleText(list, row).toStdString());
  }
  std::vector<std::string> announced;
};

// Shows `window` and waits until it is the active window.
inline void Activate(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The backend installed for the life of the fixture.
class CScopedBackend {
 public:
  explicit CScopedBackend(dotlink::IHidBackend& backend) { dotlink::SetHidBackend(&backend); }
  ~CScopedBackend() { dotlink::SetHidBackend(nullptr); }
  CScopedBackend(const CScopedBackend&) = delete;
  CScopedBackend& operator=(const CScopedBackend&) = delete;
};

// A listing reply: the three acknowledgement bytes, then `records`.
inline std::vector<std::uint8_t> ListingReply(std::string_view records) {
  std::vector<std::uint8_t> reply = {0xFF, 0xFF, 0x00};
  reply.insert(reply.end(), records.begin(), records.end());
  return reply;
}

// One listing record: type, length byte, name.
inline std::string Record(std::uint8_t type, std::string_view name) {
  std::string record;
  record.push_back(static_cast<char>(type));
  record.push_back(static_cast<char>(name.size()));
  record.append(name);
  return record;
}

class CDialogTest : public ::testing::Test {
 protected:
  // The key flags live as long as the program; every test starts with no
  // key held.
  CDialogTest() { g_bEnterDown = g_bSpaceDown = g_bCtrlDown = g_bLetterDown = false; }

  // A display with both storages; the U Disk holds BOOKS (with two files)
  // and README.TXT, the SD Card holds LETTER.TXT.
  dotlink::sim::CEmulatedBridge& AddDisplay(
      const dotlink::sim::BridgeOptions& options = dotlink::sim::BridgeOptions()) {
    dotlink::sim::CEmulatedBridge& display = m_bridges.AddBridge(options);
    dotlink::sim::CMemoryStorage& uDisk = display.UseMemoryStorage(dotlink::sim::StorageId::UDisk);
    uDisk.AddFile("\\BOOKS\\STORY.BRL", "story");
    uDisk.AddFile("\\BOOKS\\CHAPTER1.TXT", "chapter");
    uDisk.AddFile("\\README.TXT", "read me");
    display.UseMemoryStorage(dotlink::sim::StorageId::SdCard).AddFile("\\LETTER.TXT", "letter");
    return display;
  }

  // Builds the dialog and runs its start (which connects at once).
  CDotlinkDlg& Start() {
    m_dlg = std::make_unique<CDotlinkDlg>();
    // Listing ahead rides on a timer of its own: only its own tests, which
    // drive that timer, have it.
    Port(*m_dlg).SetListAhead(m_bListAhead);
    m_boxes.list = Port(*m_dlg).List();
    Port(*m_dlg).OnInitDialog();
    return *m_dlg;
  }

  // Runs the event loop until `condition` holds; false after a generous
  // real-time bound.
  template <class Condition>
  bool PumpUntil(Condition condition,
                 std::chrono::milliseconds patience = std::chrono::seconds(20)) {
    return test_support::PumpUntil(condition, patience);
  }
  // Until no request is outstanding.
  bool Settle() {
    return PumpUntil([this] { return !Port(*m_dlg).IsBusy(); });
  }
  // Handles everything already posted, without waiting for more.
  void Drain() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

  // Starts on the display and waits for the top level.
  CDotlinkDlg& StartBrowsing() {
    CDotlinkDlg& dlg = Start();
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Port(dlg).RowKind(0), "directory");
    return dlg;
  }
  // Opens the directory row called `name` and waits for its listing.
  void Open(const std::string& name) {
    for (int row = 0; row < Port(*m_dlg).List()->topLevelItemCount(); ++row) {
      if (Port(*m_dlg).RowName(row) == name) {
        Port(*m_dlg).OpenRow(row);
        ASSERT_TRUE(Settle());
        return;
      }
    }
    FAIL() << "no row " << name;
  }
  // Puts the list's focus (and selection mark) on the row called `name`.
  void Select(const std::string& name) {
    for (int row = 0; row < Port(*m_dlg).List()->topLevelItemCount(); ++row) {
      if (Port(*m_dlg).RowName(row) == name) {
        Port(*m_dlg).List()->setCurrentItem(Port(*m_dlg).List()->topLevelItem(row));
        return;
      }
    }
    FAIL() << "no row " << name;
  }
  // Posts a result to the dialog as the worker would.
  void PostResult(UINT message, const void* buffer, LPARAM value) {
    ASSERT_TRUE(
        PostMessageA(Port(*m_dlg).Window(), message, reinterpret_cast<WPARAM>(buffer), value));
  }

  // A transfer of one file as its command starts it, but without its
  // request: the test posts the result. A copy takes the file `name` of the
  // directory shown (to the PC: into the system's temporary folder); a paste
  // the local file `name`.
  void StartSingle(ETransferKind kind, const std::string& name = "BOOK.TXT") {
    CDotlinkDlgTestPort port = Port(*m_dlg);
    const std::string directory = port.CurrentDirectory();
    switch (kind) {
      case ETransferKind::CopyToPc:
        port.StartWithoutRequest(
            dotlink::CTransferBatch::CopyFile(
                directory + name,
                QDir::temp().filePath(QStringLiteral("dotlink_dialog_test_copy")).toStdString(),
                false),
            kind);
        break;
      case ETransferKind::ClipCopy: {
        std::string privateDir;
        ASSERT_TRUE(PrivateTempDir(&privateDir));
        port.StartWithoutRequest(
            dotlink::CTransferBatch::Copy({{name, false}}, directory, privateDir, false,
                                          dotlink::ENewFileMode::Private),
            kind);
        break;
      }
      case ETransferKind::Paste:
        port.StartWithoutRequest(dotlink::CTransferBatch::Paste({name}, directory, {}), kind);
        break;
    }
  }

  // The rows as "kind|name" (name as shown).
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < Port(*m_dlg).List()->topLevelItemCount(); ++row) {
      const QTreeWidgetItem* item = Port(*m_dlg).List()->topLevelItem(row);
      rows.push_back((item->text(0) + QLatin1Char('|') + item->text(1)).toStdString());
    }
    return rows;
  }
  QString PathBox() const { return Port(*m_dlg).PathEdit()->text(); }

  dotlink::CVirtualClock m_clock;
  dotlink::CScopedClock m_scopedClock{m_clock};
  dotlink::sim::CEmulatedBridges m_bridges;
  CScopedBackend m_backend{m_bridges};
  CAnsweringBoxes m_boxes;
  CScopedMessageBoxes m_scopedBoxes{m_boxes};
  CAnsweringFileDialogs m_files;
  CScopedFileDialogs m_scopedFiles{m_files};
  CRecordingAnnouncer m_announcer;
  CScopedRowAnnouncer m_scopedAnnouncer{m_announcer};
  bool m_bListAhead = false;
  std::unique_ptr<CDotlinkDlg> m_dlg;  // goes first
};

}  // namespace dialog_test
