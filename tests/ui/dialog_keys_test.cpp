// SPDX-License-Identifier: GPL-3.0-or-later
// The keys the program is run with, sent as key events to the controls:
// chords of Ctrl or Space with C or V, Enter, Backspace and Escape, and
// auto-repeats.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <string>
#include <vector>

#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/dialog_resources.h"

namespace dialog_test {
namespace {

enum class Act { Down, Up, RepeatDown, RepeatUp };
enum class Where { List, Viewport, Connect, PathBox };

struct Key {
  Act act;
  Qt::Key key;
  Where where = Where::List;
};

class CKeysTest : public CTransferTest {
 protected:
  QWidget* Target(Where where) const {
    switch (where) {
      case Where::List:
        return Port(*m_dlg).List();
      case Where::Viewport:
        return Port(*m_dlg).List()->viewport();
      case Where::Connect:
        return Port(*m_dlg).ConnectButton();
      case Where::PathBox:
        return Port(*m_dlg).PathEdit();
    }
    return nullptr;
  }
  // One key event as the window system delivers it, with Ctrl reported as
  // held while it is down.
  void Send(const Key& k) {
    const bool press = k.act == Act::Down || k.act == Act::RepeatDown;
    const bool repeat = k.act == Act::RepeatDown || k.act == Act::RepeatUp;
    if (k.key == Qt::Key_Control && !repeat) m_ctrlHeld = press;
    const Qt::KeyboardModifiers held = m_ctrlHeld ? Qt::ControlModifier : Qt::NoModifier;
    QTest::simulateEvent(Target(k.where), press, k.key, held, QString(), repeat);
  }
  void Send(const std::vector<Key>& keys) {
    for (const Key& k : keys) Send(k);
  }

  bool m_ctrlHeld = false;
};

// Ctrl+C copies once per chord, on the release of C; an auto-repeat never
// starts or ends a chord.
TEST_F(CKeysTest, CtrlCCopiesOncePerChord) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::vector<int> copiedAt;  // the steps whose event started a copy
  };
  const Case cases[] = {
      {"Ctrl held, C pressed and released",
       {{Act::Down, Qt::Key_Control},
        {Act::Down, Qt::Key_C},
        {Act::Up, Qt::Key_C},
        {Act::Up, Qt::Key_Control}},
       {2}},
      {"C again while Ctrl is still held",
       {{Act::Down, Qt::Key_Control},
        {Act::Down, Qt::Key_C},
        {Act::Up, Qt::Key_C},
        {Act::RepeatDown, Qt::Key_Control},
        {Act::Down, Qt::Key_C},
        {Act::Up, Qt::Key_C},
        {Act::Up, Qt::Key_Control}},
       {2}},
      {"Ctrl released and pressed again",
       {{Act::Down, Qt::Key_Control},
        {Act::Down, Qt::Key_C},
        {Act::Up, Qt::Key_C},
        {Act::Up, Qt::Key_Control},
        {Act::Down, Qt::Key_Control},
        {Act::Down, Qt::Key_C},
        {Act::Up, Qt::Key_C},
        {Act::Up, Qt::Key_Control}},
       {2, 6}},
      {"Ctrl down, C down, Ctrl up, C up",
       {{Act::Down, Qt::Key_Control},
        {Act::Down, Qt::Key_C},
        {Act::Up, Qt::Key_Control},
        {Act::Up, Qt::Key_C}},
       {3}},
      {"C held with auto-repeat",
       {{Act::Down, Qt::Key_Control},
        {Act::Down, Qt::Key_C},
        {Act::RepeatUp, Qt::Key_C},
        {Act::RepeatDown, Qt::Key_C},
        {Act::RepeatUp, Qt::Key_C},
        {Act::RepeatDown, Qt::Key_C},
        {Act::Up, Qt::Key_C},
        {Act::Up, Qt::Key_Control}},
       {6}},
      {"C alone", {{Act::Down, Qt::Key_C}, {Act::Up, Qt::Key_C}}, {}},
      {"Ctrl went down on the Connect button",
       {{Act::Down, Qt::Key_Control, Where::Connect},
        {Act::Down, Qt::Key_C},
        {Act::Up, Qt::Key_C},
        {Act::Up, Qt::Key_Control}},
       {}},
      {"an auto-repeated Ctrl is no Ctrl",
       {{Act::RepeatDown, Qt::Key_Control}, {Act::Down, Qt::Key_C}, {Act::Up, Qt::Key_C}},
       {}},
  };
  AddTransferDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_boxes.asked.clear();
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    std::vector<int> copiedAt;
    for (int step = 0; step < static_cast<int>(c.keys.size()); ++step) {
      Select("BOOK.TXT");
      Send(c.keys[step]);
      if (Port(dlg).IsBusy()) copiedAt.push_back(step);
      // A copy that started runs to its end before the next key.
      ASSERT_TRUE(Settle());
    }
    EXPECT_EQ(copiedAt, c.copiedAt);
    EXPECT_EQ(m_boxes.asked.size(), c.copiedAt.size());
    for (const CAnsweringBoxes::Question& q : m_boxes.asked) {
      EXPECT_EQ(q.text, "Copy to clipboard successfully!");
    }
    // The list's own Ctrl+C (its cell as text) never ran.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    if (clip != nullptr) {
      EXPECT_NE(clip->text(), "file");
    }
  }
}

// Ctrl+V in the list pastes the clipboard's file; V without Ctrl does not.
TEST_F(CKeysTest, CtrlVPastesFromTheClipboard) {
  CDotlinkDlg& dlg = BrowseUDisk();
  const QString file = m_folder.filePath(QStringLiteral("KEYS.TXT"));
  WriteLocal(file, "by keys");
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(file).toEncoded() + "\r\n");
  QGuiApplication::clipboard()->setMimeData(mime);

  Send({{Act::Down, Qt::Key_V}, {Act::Up, Qt::Key_V}});
  EXPECT_FALSE(Port(dlg).IsBusy());
  Send({{Act::Down, Qt::Key_Control}, {Act::Down, Qt::Key_V}, {Act::Up, Qt::Key_V}});
  EXPECT_EQ(Port(dlg).RowKind(0), "pasting...");
  Send({Act::Up, Qt::Key_Control});
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text, "Paste file successfully!");
  EXPECT_EQ(DisplayFile("KEYS.TXT"), "by keys");
  ASSERT_TRUE(Settle());
}

// Space+C runs Copy To PC and Space+V Paste From PC, each only while its
// button is enabled (connected).
TEST_F(CKeysTest, SpaceChordsRunTheFileDialogCommands) {
  struct Case {
    const char* name;
    bool connected;
    Qt::Key letter;
    int saveAsked;
    int openAsked;
  };
  const Case cases[] = {
      {"Space+C connected", true, Qt::Key_C, 1, 0},
      {"Space+V connected", true, Qt::Key_V, 0, 1},
      {"Space+C disconnected", false, Qt::Key_C, 0, 0},
      {"Space+V disconnected", false, Qt::Key_V, 0, 0},
  };
  AddTransferDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_files.saveAsked = m_files.openAsked = 0;  // both answer Cancel
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    Select("BOOK.TXT");
    if (!c.connected) {
      Port(dlg).OnBnClickedClose();
      // Still a directory shown, so only the button's state stops V.
      ASSERT_GE(Port(dlg).CurrentDirectory().size(), 2u);
    }
    Send({{Act::Down, Qt::Key_Space},
          {Act::Down, c.letter},
          {Act::Up, c.letter},
          {Act::Up, Qt::Key_Space}});
    EXPECT_EQ(m_files.saveAsked, c.saveAsked);
    EXPECT_EQ(m_files.openAsked, c.openAsked);
    // Space made no clipboard chord of it.
    EXPECT_FALSE(Port(dlg).IsBusy());
  }
}

// Enter opens the selected directory only when it went down and came up in
// the list; released on the Connect button it connects, wherever it went
// down.
TEST_F(CKeysTest, EnterOpensInTheListAndConnectsOnConnect) {
  struct Case {
    const char* name;
    bool connected;
    const char* selected;
    Where down;
    Where up;
    const char* directoryAfter;  // connected afterwards, in this directory
  };
  const Case cases[] = {
      {"in the list, on a directory", true, "BOOKS", Where::List, Where::List, "\\U Disk\\BOOKS\\"},
      {"in the list's rows, on a directory", true, "BOOKS", Where::Viewport, Where::Viewport,
       "\\U Disk\\BOOKS\\"},
      {"in the list, on a file", true, "BOOK.TXT", Where::List, Where::List, "\\U Disk\\"},
      {"down elsewhere, up in the list", true, "BOOKS", Where::PathBox, Where::List, "\\U Disk\\"},
      {"down in the list, up elsewhere", true, "BOOKS", Where::List, Where::PathBox, "\\U Disk\\"},
      {"on the Connect button", false, nullptr, Where::Connect, Where::Connect, "\\"},
      {"down in the list, up on Connect", false, nullptr, Where::List, Where::Connect, "\\"},
  };
  AddTransferDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    if (c.connected) {
      Select(c.selected);
    } else {
      Port(dlg).OnBnClickedClose();
    }
    Send({{Act::Down, Qt::Key_Return, c.down}, {Act::Up, Qt::Key_Return, c.up}});
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Port(dlg).ConnectButton()->isEnabled());
    EXPECT_EQ(Port(dlg).CurrentDirectory(), c.directoryAfter);
    EXPECT_EQ(dlg.result(), 0);  // never closed
  }
}

// Backspace goes to the parent directory from anywhere in the dialog while
// connected, and does nothing while disconnected; Escape never does
// anything.
TEST_F(CKeysTest, BackspaceGoesUpOnlyWhileConnected) {
  struct Case {
    const char* name;
    Qt::Key key;
    bool connected;
    Where where;
    const char* directoryAfter;
  };
  const Case cases[] = {
      {"Backspace in the list", Qt::Key_Backspace, true, Where::List, "\\U Disk\\"},
      {"Backspace in the path box", Qt::Key_Backspace, true, Where::PathBox, "\\U Disk\\"},
      {"Backspace disconnected", Qt::Key_Backspace, false, Where::List, "\\U Disk\\BOOKS\\"},
      {"Escape in the list", Qt::Key_Escape, true, Where::List, "\\U Disk\\BOOKS\\"},
      {"Escape on Connect", Qt::Key_Escape, false, Where::Connect, "\\U Disk\\BOOKS\\"},
  };
  AddTransferDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDotlinkDlg& dlg = StartBrowsing();
    dlg.show();
    Open("U Disk");
    Open("BOOKS");
    if (!c.connected) Port(dlg).OnBnClickedClose();
    const Rows_t before = Rows();
    Send({{Act::Down, c.key, c.where}, {Act::Up, c.key, c.where}});
    if (!c.connected || c.key == Qt::Key_Escape) {
      EXPECT_FALSE(Port(dlg).IsBusy());
      EXPECT_EQ(Rows(), before);
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Port(dlg).CurrentDirectory(), c.directoryAfter);
    EXPECT_TRUE(dlg.isVisible());
  }
}

// Space on the Connect button is the button's own: it presses it.
TEST_F(CKeysTest, SpaceOnConnectPressesTheButton) {
  AddTransferDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Port(dlg).OnBnClickedClose();
  QSignalSpy clicked(Port(dlg).ConnectButton(), &QPushButton::clicked);
  Send({{Act::Down, Qt::Key_Space, Where::Connect}, {Act::Up, Qt::Key_Space, Where::Connect}});
  EXPECT_EQ(clicked.count(), 1);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Port(dlg).ConnectButton()->isEnabled());
}

// Auto-repeated key-downs set no flag, and auto-repeated releases clear
// none.
TEST_F(CKeysTest, AutoRepeatsLeaveTheFlags) {
  struct Case {
    Qt::Key key;
    bool* flag;
  };
  const Case cases[] = {
      {Qt::Key_Return, &g_bEnterDown}, {Qt::Key_Space, &g_bSpaceDown},
      {Qt::Key_Control, &g_bCtrlDown}, {Qt::Key_C, &g_bLetterDown},
      {Qt::Key_V, &g_bLetterDown},
  };
  AddTransferDisplay();
  StartBrowsing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    g_bEnterDown = g_bSpaceDown = g_bCtrlDown = g_bLetterDown = false;
    Send({Act::RepeatDown, c.key});
    EXPECT_FALSE(*c.flag);
    Send({Act::Down, c.key});
    EXPECT_TRUE(*c.flag);
    g_bSpaceDown = g_bCtrlDown = g_bLetterDown = g_bEnterDown = true;
    Send({{Act::RepeatUp, c.key}, {Act::RepeatDown, c.key}});
    EXPECT_TRUE(g_bEnterDown && g_bSpaceDown && g_bCtrlDown && g_bLetterDown);
    g_bEnterDown = g_bSpaceDown = g_bCtrlDown = g_bLetterDown = false;
    ASSERT_TRUE(Settle());
  }
}

}  // namespace
}  // namespace dialog_test
