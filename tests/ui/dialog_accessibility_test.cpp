// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds and hears: the list as a tree of named rows,
// the row objects across changes, when a row is announced, the pace of
// progress, and the message boxes' names.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/dialog_fixture.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/progress_pace.h"

namespace dialog_test {
namespace {

QAccessibleInterface* ListInterface(const CDotlinkDlg& dlg) {
  return QAccessible::queryAccessibleInterface(Port(dlg).List());
}

// The rows as a screen reader reads them: the names of the list's items.
std::vector<std::string> ItemNames(const CDotlinkDlg& dlg) {
  std::vector<std::string> names;
  QAccessibleInterface* list = ListInterface(dlg);
  for (int i = 0; list != nullptr && i < list->childCount(); ++i) {
    QAccessibleInterface* item = list->child(i);
    names.push_back(item != nullptr ? item->text(QAccessible::Name).toStdString() : "<none>");
  }
  return names;
}

using Names = std::vector<std::string>;

// ---------------------------------------------------------------------------
// The list: one named item per row, never a table of cells, whose cells a
// screen reader would read after the row and so say every name twice.

TEST_F(CDialogTest, ListIsATreeOfRowsNamedWithTheirWholeText) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  QAccessibleInterface* list = ListInterface(dlg);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::Tree);
  EXPECT_EQ(list->text(QAccessible::Name), "Files");
  EXPECT_EQ(list->tableInterface(), nullptr);
  EXPECT_EQ(ItemNames(dlg), (Names{"directory U Disk", "directory SD Card"}));
  for (int i = 0; i < list->childCount(); ++i) {
    EXPECT_EQ(list->child(i)->role(), QAccessible::ListItem);
    EXPECT_EQ(list->child(i)->parent(), list);
    EXPECT_EQ(list->indexOfChild(list->child(i)), i);
  }
  EXPECT_EQ(list->child(2), nullptr);

  Open("U Disk");
  EXPECT_EQ(ItemNames(dlg), (Names{"directory BOOKS", "file README.TXT"}));
  // A status row has no name column: its status alone.
  Port(dlg).OnBnClickedClose();
  EXPECT_EQ(ItemNames(dlg), (Names{"Closed!"}));
}

// The list's controls all keep a role and a name.
TEST_F(CDialogTest, EveryShownControlHasARoleAndAName) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  for (QWidget* control :
       {static_cast<QWidget*>(Port(dlg).ConnectButton()),
        static_cast<QWidget*>(Port(dlg).PathEdit()), static_cast<QWidget*>(Port(dlg).List())}) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_NE(accessible->role(), QAccessible::NoRole);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
  }
}

// A change of rows gives the rows new objects; the objects of the rows shown
// before stay alive with the text they had (a screen reader that still holds
// one neither finds it dead nor mistakes it for the new row 0).
TEST_F(CDialogTest, RowsShownBeforeStayReadableWithTheirText) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  QAccessibleInterface* list = ListInterface(dlg);
  const QAccessible::Id first = QAccessible::uniqueId(list->child(0));

  Open("U Disk");
  QAccessibleInterface* left = QAccessible::accessibleInterface(first);
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(left->isValid());
  EXPECT_EQ(left->text(QAccessible::Name), "directory U Disk");
  EXPECT_EQ(left->parent(), list);
  EXPECT_EQ(list->indexOfChild(left), -1);
  EXPECT_NE(list->child(0), left);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), "directory BOOKS");
  EXPECT_FALSE(left->state().focused);

  // The next change lets the first set of objects go: two sets at most.
  const QAccessible::Id second = QAccessible::uniqueId(list->child(0));
  Port(dlg).RefreshList();
  EXPECT_EQ(QAccessible::accessibleInterface(first), nullptr);
  ASSERT_NE(QAccessible::accessibleInterface(second), nullptr);
  EXPECT_EQ(QAccessible::accessibleInterface(second)->text(QAccessible::Name), "directory BOOKS");
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), "Opening...");
  ASSERT_TRUE(Settle());
}

// The current row carries the focus, not the list, so a screen reader
// started later that looks for the focused object finds the row.
TEST_F(CDialogTest, TheCurrentRowCarriesTheFocus) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Activate(dlg);
  Select("SD Card");
  QAccessibleInterface* list = ListInterface(dlg);
  EXPECT_TRUE(list->state().focusable);
  EXPECT_FALSE(list->state().focused);
  EXPECT_FALSE(list->child(0)->state().focused);
  EXPECT_TRUE(list->child(1)->state().focused);
  EXPECT_EQ(list->focusChild(), list->child(1));
  Port(dlg).PathEdit()->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(list->child(1)->state().focused);
  EXPECT_EQ(list->focusChild(), nullptr);
}

// Tab into the path box leaves its text unselected, so a screen reader does
// not read the path once as a selection and again with the box; a plain line
// edit would select it.
TEST_F(CDialogTest, TabIntoThePathBoxSelectsNothing) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Activate(dlg);
  QLineEdit plain(&dlg);
  plain.setText(QStringLiteral("\\"));
  plain.show();
  for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason}) {
    Port(dlg).List()->setFocus(Qt::OtherFocusReason);
    Port(dlg).PathEdit()->setFocus(reason);
    EXPECT_TRUE(Port(dlg).PathEdit()->hasFocus());
    EXPECT_FALSE(Port(dlg).PathEdit()->hasSelectedText());
    plain.setFocus(reason);
    EXPECT_TRUE(plain.hasSelectedText());  // what Qt does by itself
  }
}

// ---------------------------------------------------------------------------
// Announcements: each change of the rows once, after Qt's own focus events
// (the announcement is queued), and whenever the list gets the focus of the
// active window back.

TEST_F(CDialogTest, TheRowIsAnnouncedOnceWhenTheWindowComesUp) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();  // listed before the window exists
  Drain();
  EXPECT_TRUE(m_announcer.announced.empty());
  Activate(dlg);
  Drain();
  EXPECT_EQ(m_announcer.announced, Names{"directory U Disk"});
}

TEST_F(CDialogTest, NotOpenIsAnnouncedWithWhyWhenNoDisplayAnswers) {
  CDotlinkDlg& dlg = Start();  // no bridge at all
  Activate(dlg);
  Drain();
  EXPECT_EQ(m_announcer.announced,
            Names{"Not Open! No bridge found: no USB device with id 10c4:ea80 is plugged in. "
                  "Check the display's cable and that the display is switched on."});
  // The reason on its own, when the user moves down to it.
  QTest::keyClick(Port(dlg).List(), Qt::Key_Down);
  Drain();
  EXPECT_EQ(m_announcer.announced.back(),
            "No bridge found: no USB device with id 10c4:ea80 is plugged in. Check the display's "
            "cable and that the display is switched on.");
}

TEST_F(CDialogTest, EveryChangeOfTheRowsIsAnnouncedOnce) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Activate(dlg);
  Drain();
  struct Case {
    const char* name;
    std::function<void()> act;
    Names heard;
  };
  const Case cases[] = {
      {"Enter on a directory", [&] { Open("U Disk"); }, {"Opening...", "directory BOOKS"}},
      {"a refresh lands on row 0 again",
       [&] {
         Port(dlg).RefreshList();
         ASSERT_TRUE(Settle());
       },
       {"Opening...", "directory BOOKS"}},
      {"F5 lists anew",
       [&] {
         QTest::keyClick(Port(dlg).List(), Qt::Key_F5);
         ASSERT_TRUE(Settle());
       },
       {"Opening...", "directory BOOKS"}},
      // A listing shown before comes inside the key's own handling; it is
      // heard once, as the listing itself is after "Opening...".
      {"Backspace to a listing shown before",
       [&] { QTest::keyClick(Port(dlg).List(), Qt::Key_Backspace); },
       {"directory U Disk"}},
      {"Down", [&] { QTest::keyClick(Port(dlg).List(), Qt::Key_Down); }, {"directory SD Card"}},
      {"Up", [&] { QTest::keyClick(Port(dlg).List(), Qt::Key_Up); }, {"directory U Disk"}},
      {"Enter on a directory shown before",
       [&] { QTest::keyClick(Port(dlg).List(), Qt::Key_Return); },
       {"directory BOOKS"}},
      {"Close", [&] { Port(dlg).OnBnClickedClose(); }, {"Closed!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_announcer.announced.clear();
    c.act();
    Drain();
    EXPECT_EQ(m_announcer.announced, c.heard);
  }
}

// The selection keys: the row first where the key moves, then what became
// of its selection; a change of directory leaves nothing selected but the
// row the focus lands on, and says nothing about it.
TEST_F(CDialogTest, SelectionKeysTellWhatIsSelected) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Activate(dlg);
  Drain();
  QTreeWidget* list = Port(dlg).List();
  const auto key = [list](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [list, k, modifiers] { QTest::keyClick(list, k, modifiers); };
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    Names heard;
    std::size_t selected;
  };
  const Case cases[] = {
      {"Shift+Down", key(Qt::Key_Down, Qt::ShiftModifier), {"directory SD Card, selected"}, 2},
      {"Shift+Up back", key(Qt::Key_Up, Qt::ShiftModifier), {"directory U Disk, selected"}, 1},
      {"Shift+Up at the top moves nothing", key(Qt::Key_Up, Qt::ShiftModifier), {}, 1},
      {"Ctrl+Space takes the row out",
       key(Qt::Key_Space, Qt::ControlModifier),
       {"directory U Disk, not selected"},
       0},
      {"Ctrl+Space puts it back",
       key(Qt::Key_Space, Qt::ControlModifier),
       {"directory U Disk, selected"},
       1},
      {"Ctrl+A", key(Qt::Key_A, Qt::ControlModifier), {"directory U Disk, 2 selected"}, 2},
      {"a plain arrow: the row alone", key(Qt::Key_Down), {"directory SD Card"}, 1},
      {"Up, Enter on a directory",
       [&] {
         QTest::keyClick(list, Qt::Key_Up);
         QTest::keyClick(list, Qt::Key_Return);
         ASSERT_TRUE(Settle());
       },
       {"Opening...", "directory BOOKS"},
       1},
      {"Ctrl+A there", key(Qt::Key_A, Qt::ControlModifier), {"directory BOOKS, 2 selected"}, 2},
      {"into BOOKS: \"..\" is current, nothing selected",
       [&] {
         QTest::keyClick(list, Qt::Key_Return);
         ASSERT_TRUE(Settle());
       },
       {"Opening...", "directory .."},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_announcer.announced.clear();
    c.act();
    Drain();
    EXPECT_EQ(m_announcer.announced, c.heard);
    EXPECT_EQ(Port(dlg).SelectedRows().size(), c.selected);
  }
}

// The news is part of the row's name, on an object of its own, while the
// focus stays on the row: a screen reader that comes back to the row reads
// it as it is.
TEST_F(CDialogTest, SelectionNewsStaysWithTheRowUntilTheFocusLeaves) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Activate(dlg);
  Drain();
  QAccessibleInterface* list = ListInterface(dlg);
  QAccessibleInterface* before = list->child(0);
  QTest::keyClick(Port(dlg).List(), Qt::Key_Space, Qt::ControlModifier);
  Drain();
  EXPECT_EQ(ItemNames(dlg), (Names{"directory U Disk, not selected", "directory SD Card"}));
  EXPECT_NE(list->child(0), before);
  EXPECT_EQ(before->text(QAccessible::Name), "directory U Disk");
  m_announcer.announced.clear();
  Port(dlg).PathEdit()->setFocus(Qt::TabFocusReason);
  Port(dlg).List()->setFocus(Qt::BacktabFocusReason);
  Drain();
  EXPECT_EQ(m_announcer.announced, Names{"directory U Disk"});
  EXPECT_EQ(ItemNames(dlg), (Names{"directory U Disk", "directory SD Card"}));
}

TEST_F(CDialogTest, TheCurrentRowIsAnnouncedWheneverTheListGetsTheFocusBack) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Activate(dlg);
  Select("SD Card");
  Drain();
  struct Case {
    const char* name;
    std::function<void()> away;
    std::function<void()> back;
  };
  QWidget other;
  const Case cases[] = {
      {"Tab and Shift+Tab", [&] { Port(dlg).PathEdit()->setFocus(Qt::TabFocusReason); },
       [&] { Port(dlg).List()->setFocus(Qt::BacktabFocusReason); }},
      {"another window and back", [&] { Activate(other); }, [&] { Activate(dlg); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_announcer.announced.clear();
    c.away();
    Drain();
    EXPECT_TRUE(m_announcer.announced.empty());
    c.back();
    Drain();
    EXPECT_EQ(m_announcer.announced, Names{"directory SD Card"});
  }
}

TEST_F(CDialogTest, NothingIsAnnouncedWhileAnotherWindowIsActive) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Activate(dlg);
  QWidget other;
  Activate(other);
  ASSERT_FALSE(dlg.isActiveWindow());
  m_announcer.announced.clear();
  Open("U Disk");
  Port(dlg).OnBnClickedClose();
  Drain();
  EXPECT_TRUE(m_announcer.announced.empty());
}

// ---------------------------------------------------------------------------
// Progress: read at every 25 points or every 10 s, whichever comes later.

TEST(ProgressPace, ReadsAtTwentyFivePointsAndTenSecondsWhicheverComesLater) {
  struct Tick {
    int percent;
    dotlink::TimeNs at;
    bool due;
  };
  const Tick ticks[] = {
      {20, dotlink::Ms(12000), false},  // time enough, too few points
      {25, dotlink::Ms(9999), false},   // points enough, too early
      {25, dotlink::Ms(10000), true},   // both: read, and counted from here
      {45, dotlink::Ms(30000), false},  // 20 points since
      {50, dotlink::Ms(19000), false},  // 25 points, 9 s since
      {90, dotlink::Ms(20000), true},
  };
  CProgressPace pace;
  pace.Start(0);
  for (const Tick& tick : ticks) {
    SCOPED_TRACE(tick.percent);
    EXPECT_EQ(pace.Due(tick.percent, tick.at), tick.due);
  }
  pace.Start(dotlink::Ms(20000));  // a new transfer starts from 0 % and now
  EXPECT_FALSE(pace.Due(30, dotlink::Ms(29000)));
  EXPECT_TRUE(pace.Due(30, dotlink::Ms(30000)));
}

TEST_F(CDialogTest, ProgressIsAnnouncedAtACalmPaceWithoutMovingTheFocus) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Activate(dlg);
  Open("U Disk");
  m_announcer.announced.clear();
  StartSingle(ETransferKind::ClipCopy);
  Drain();
  // The timer's ticks, 1.5 s apart in virtual time, to where it stops.
  for (int tick = 0; tick < 21; ++tick) {
    m_clock.Advance(dotlink::Ms(kProgressPeriodMs));
    Port(dlg).OnTimer(kClipCopyTimer);
    Drain();
  }
  EXPECT_EQ(m_announcer.announced, (Names{"Copying to Clipboard...", "Copying to Clipboard...30%",
                                          "Copying to Clipboard...65%"}));
  EXPECT_EQ(Port(dlg).List()->topLevelItem(0)->text(0), "Copying to Clipboard...90%");
  EXPECT_TRUE(Port(dlg).List()->hasFocus());
  EXPECT_EQ(Port(dlg).SelectionMark(), 0);
  // The row read is the row shown.
  EXPECT_EQ(ItemNames(dlg), Names{"Copying to Clipboard...90%"});
}

// ---------------------------------------------------------------------------
// Message boxes: braille shows a box by its name, so the name carries the
// message; the title, the text and the buttons stay as they are.

TEST(MessageBoxes, TheNameCarriesTheTitleAndTheMessage) {
  struct Case {
    const char* text;
    const char* caption;
    unsigned buttons;
    const char* name;
    QStringList buttonTexts;
  };
  const Case cases[] = {
      {kClipCopySucceeded,
       kCaptionSuccessful,
       MB_OK,
       "successful: Copy to clipboard successfully!",
       {"OK"}},
      {kExitQuestion,
       kExitCaption,
       MB_YESNO,
       "Please choice: Are you sure to exit?",
       {"&Yes", "&No"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QString name, title, text;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      name = box->accessibleName();
      title = box->windowTitle();
      text = box->text();
      for (QAbstractButton* button : box->buttons()) buttons.append(button->text());
      box->done(0);
    });
    CQtMessageBoxes boxes;
    boxes.Ask(nullptr, QString::fromLatin1(c.text), QString::fromLatin1(c.caption), c.buttons);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(name, MessageBoxAccessibleName(QString::fromLatin1(c.text),
                                             QString::fromLatin1(c.caption)));
    EXPECT_EQ(title, c.caption);
    EXPECT_EQ(text, c.text);
    buttons.sort();
    QStringList expected = c.buttonTexts;
    expected.sort();
    EXPECT_EQ(buttons, expected);
  }
}

}  // namespace
}  // namespace dialog_test
