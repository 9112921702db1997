// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog as a whole: its controls, the connection states, results
// that arrive late, closing, the keys that must not close it, the screen
// and the About box.
#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/ui/dialog_fixture.h"
#include "ui/automation/dlg_proxy.h"
#include "ui/dialog/about_dlg.h"
#include "ui/dialog/dialog_units.h"
#include "ui/dialog/verbose_log.h"

namespace dialog_test {
namespace {

// ---------------------------------------------------------------------------
// The controls of dialog 102.

TEST_F(CDialogTest, ControlsCarryTheirIdsTextsAndVisibility) {
  // Each row pairs a control's id, which the dialog uses as the control's object name in decimal,
  // with its expected button text and whether it shows at start; a null text means the control is
  // not checked as a button.
  struct Control {
    int id;
    const char* text;  // buttons only
    bool shown;
  };
  // At start only Connect, the path box and the list are expected to be visible; the browsing
  // controls, Close, the progress bar and Cancel stay hidden until a connection exists.
  const Control controls[] = {
      {IDC_CONNECT, "Connect", true},      {IDC_GOBACK, "Go Back", false},
      {IDC_COPYTOPC, "Copy To PC", false}, {IDC_PASTEFROMPC, "Paste From PC", false},
      {IDC_CURDIR, nullptr, true},         {IDC_LISTFILES, nullptr, true},
      {IDC_CLOSE, "Close", false},         {IDC_PROGRESS, nullptr, false},
      {IDC_CANCEL, "Cancel", false},
  };
  CDotlinkDlg& dlg = Start();
  // Without show() every widget would report isVisible() false, so the visible column of the table
  // could not be checked.
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Dotlink v1.0");
  std::vector<QWidget*> visible;
  for (const Control& control : controls) {
    SCOPED_TRACE(control.id);
    // The lookup goes by the number as text, for example IDC_CONNECT turned into its decimal
    // string, so a renamed object fails here rather than later.
    auto* widget = dlg.findChild<QWidget*>(QString::number(control.id));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->isVisible(), control.shown);
    // Every control, shown or not, must carry an accessible name for screen readers.
    EXPECT_FALSE(widget->accessibleName().isEmpty());
    if (control.text != nullptr) {
      auto* button = qobject_cast<QAbstractButton*>(widget);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), control.text);
    }
    // Only visible controls join the layout check, because hidden ones may share space with
    // visible ones.
    if (control.shown) visible.push_back(widget);
  }
  // The visible window: each control inside the client area, none on top of
  // another.
  for (std::size_t i = 0; i < visible.size(); ++i) {
    // Each visible control's geometry must lie within the dialog's own rectangle, which starts at
    // 0,0.
    EXPECT_TRUE(dlg.rect().contains(visible[i]->geometry()))
        << visible[i]->objectName().toStdString();
    // Starting j at i + 1 checks each pair once; with the three visible controls that is three
    // pairs.
    for (std::size_t j = i + 1; j < visible.size(); ++j) {
      EXPECT_FALSE(visible[i]->geometry().intersects(visible[j]->geometry()))
          << visible[i]->objectName().toStdString() << " "
          << visible[j]->objectName().toStdString();
    }
  }
  // The path box only shows the current directory; typing into it must not be possible.
  EXPECT_TRUE(Port(dlg).PathEdit()->isReadOnly());
  EXPECT_EQ(Port(dlg).PathEdit()->accessibleName(), "Current directory");
  EXPECT_EQ(Port(dlg).List()->accessibleName(), "Files");
  // A range of 0 to 100 lets a percentage such as 35 be set as the bar's value directly.
  EXPECT_EQ(Port(dlg).ProgressBar()->minimum(), 0);
  EXPECT_EQ(Port(dlg).ProgressBar()->maximum(), 100);
}

TEST_F(CDialogTest, ListHasTwoColumnsAndSelectsOneWholeRow) {
  CDotlinkDlg& dlg = Start();
  QTreeWidget* list = Port(dlg).List();
  ASSERT_EQ(list->columnCount(), 2);
  EXPECT_EQ(list->headerItem()->text(0), "describe");
  EXPECT_EQ(list->headerItem()->text(1), "name");
  // Masking with AlignHorizontal_Mask drops any vertical flags, so only the horizontal centring of
  // the first header is compared.
  EXPECT_EQ(list->headerItem()->textAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(list->columnWidth(0), 180);
  EXPECT_EQ(list->columnWidth(1), 250);
  // Extended selection lets Shift and Ctrl pick several rows, and SelectRows makes a click take
  // the whole row, both columns.
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  // With no root decoration the rows start at the left edge, without the indentation kept for
  // expand arrows.
  EXPECT_FALSE(list->rootIsDecorated());
}

TEST(DialogUnits, MapToPixelsWithRounding) {
  struct Case {
    DialogBaseUnits units;
    QRect dialogUnits;
    QRect pixels;
  };
  // The corners are mapped, not the size: x times base width over 4 and y times base height over
  // 8, rounded half up. In the first case the right edge 7+360=367 gives 550.5, rounded to 551, so
  // the width is 551-11=540; the bottom 26+191=217 gives 352.625, rounded to 353, so the height is
  // 353-42=311.
  const Case cases[] = {
      // 10.5 -> 11, 42.25 -> 42, 550.5 -> 551, 352.625 -> 353
      {{6, 13}, QRect(7, 26, 360, 191), QRect(11, 42, 540, 311)},
      {{8, 16}, QRect(7, 7, 48, 16), QRect(14, 14, 96, 32)},
      {{7, 14}, QRect(0, 0, 374, 224), QRect(0, 0, 655, 392)},  // 654.5 -> 655
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapDialogRect(c.units, c.dialogUnits.x(), c.dialogUnits.y(), c.dialogUnits.width(),
                            c.dialogUnits.height()),
              c.pixels);
  }
}

// ---------------------------------------------------------------------------
// Connection states: what the list shows and which controls work.

enum class Display { None, Silent, Answering };
// What the test does after Start: nothing, which catches the dialog while it connects; wait until
// it settles; or settle and then press Close.
enum class Then { Nothing, Settle, SettleAndClose };

struct StateCase {
  const char* name;
  Display display;
  Then then;
  // RowKind(0) is compared, so for Browsing only the kind "directory" of the first row is checked,
  // not its name.
  const char* row0;  // column 0 of the first row
  bool connectEnabled;
  bool othersEnabled;
  // Judged by a nonzero thread id of the dialog's worker.
  bool workerRuns;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const StateCase& state, std::ostream* os) { *os << state.name; }

class CStateTest : public CDialogTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(CStateTest, ListAndControlsMatchTheState) {
  const StateCase& state = GetParam();
  if (state.display != Display::None) {
    dotlink::sim::BridgeOptions options;
    // A silent display keeps the bridge present but leaves the probe unanswered.
    options.faults.silent = state.display == Display::Silent;
    AddDisplay(options);
  }
  CDotlinkDlg& dlg = Start();
  if (state.then != Then::Nothing) {
    ASSERT_TRUE(Settle());
  }
  // Close is pressed only after settling, so the dialog is closed from the browsing state.
  if (state.then == Then::SettleAndClose) Port(dlg).OnBnClickedClose();

  EXPECT_EQ(Port(dlg).RowKind(0), state.row0);
  EXPECT_EQ(Port(dlg).ConnectButton()->isEnabled(), state.connectEnabled);
  // Each pointer is cast to QWidget* so the braced list has a single element type for the
  // range-for.
  for (QWidget* other : {static_cast<QWidget*>(Port(dlg).CloseButton()),
                         static_cast<QWidget*>(Port(dlg).GoBackButton()),
                         static_cast<QWidget*>(Port(dlg).CopyToPcButton()),
                         static_cast<QWidget*>(Port(dlg).PasteFromPcButton()),
                         static_cast<QWidget*>(Port(dlg).PathEdit()),
                         static_cast<QWidget*>(Port(dlg).CancelButton())}) {
    EXPECT_EQ(other->isEnabled(), state.othersEnabled) << other->objectName().toStdString();
  }
  // A thread id of 0 means no worker thread is running, as after a failed open or a close.
  EXPECT_EQ(Port(dlg).Worker().GetThreadId() != 0, state.workerRuns);
}

INSTANTIATE_TEST_SUITE_P(
    States, CStateTest,
    ::testing::Values(StateCase{"NoBridgeIsNotOpen", Display::None, Then::Settle, "Not Open!", true,
                                false, false},
                      // The bridge is there but no display answers the probe: the open
                      // result -1 shuts the worker down.
                      StateCase{"SilentDisplayIsNotOpen", Display::Silent, Then::Settle,
                                "Not Open!", true, false, false},
                      StateCase{"Connecting", Display::Answering, Then::Nothing, "Opening...",
                                false, false, true},
                      StateCase{"Browsing", Display::Answering, Then::Settle, "directory", false,
                                true, true},
                      StateCase{"ClosedIsDisconnected", Display::Answering, Then::SettleAndClose,
                                "Closed!", true, false, false}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// --verbose: the window keeps its "Not Open!" and says on standard error
// which obstacle held.
class CVerboseTest : public CDialogTest {
 protected:
  // Every verbose line goes into m_lines; the destructor sets the sink back to nullptr so no later
  // output reaches a fixture that no longer exists.
  CVerboseTest() {
    SetVerboseSink([this](const std::string& line) { m_lines.push_back(line); });
  }
  ~CVerboseTest() override { SetVerboseSink(nullptr); }
  // A substring search, so a case names only the telling words, not the whole line.
  bool Logged(const char* words) const {
    for (const std::string& line : m_lines)
      if (line.find(words) != std::string::npos) return true;
    return false;
  }
  // All lines joined one per line, printed when a check fails so the whole log can be read.
  std::string All() const {
    std::string all;
    for (const std::string& line : m_lines) all += line + "\n";
    return all;
  }
  std::vector<std::string> m_lines;
};

struct VerboseCase {
  const char* name;
  // With bridge false no display is added, and openError and silent are not used.
  bool bridge;
  dotlink::HidOpenError openError;
  bool silent;
  const char* words;
};
void PrintTo(const VerboseCase& c, std::ostream* os) { *os << c.name; }

class CVerboseCaseTest : public CVerboseTest, public ::testing::WithParamInterface<VerboseCase> {};

// Each obstacle leaves the same "Not Open!" row; only the logged words tell which one held.
TEST_P(CVerboseCaseTest, NamesWhyNoDisplayAnswered) {
  const VerboseCase& c = GetParam();
  if (c.bridge) {
    dotlink::sim::BridgeOptions options;
    options.faults.openError = c.openError;
    options.faults.silent = c.silent;
    AddDisplay(options);
  }
  CDotlinkDlg& dlg = Start();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Port(dlg).RowKind(0), "Not Open!");
  EXPECT_TRUE(Logged(c.words)) << All();
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, CVerboseCaseTest,
    ::testing::Values(VerboseCase{"NoBridge", false, dotlink::HidOpenError::None, false,
                                  "No bridge found"},
                      VerboseCase{"Permission", true, dotlink::HidOpenError::AccessDenied, false,
                                  "70-dotlink-bridge.rules"},
                      VerboseCase{"Held", true, dotlink::HidOpenError::Busy, false,
                                  "another program holds it open"},
                      VerboseCase{"SilentDisplay", true, dotlink::HidOpenError::None, true,
                                  "no display answered"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CVerboseTest, ReportsEachResultAndALostConnection) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  EXPECT_TRUE(Logged("connect: a display answered")) << All();
  // Whatever RealtimeKit said (the words are the worker's tests' business).
  EXPECT_TRUE(Logged("realtime: ")) << All();
  // The result is logged after the top-level listing that StartBrowsing waits for.
  EXPECT_TRUE(Logged("list: done, result 3")) << All();
  Open("U Disk");
  Port(dlg).OnBnClickedClose();
  // After the close, a listing result of -1 posted by hand stands for one the worker sent just
  // before the connection went, and it must be logged as a lost connection.
  PostResult(WM_DEV_LISTED, nullptr, -1);
  Drain();
  EXPECT_TRUE(Logged("list: the connection to the display is lost")) << All();
}

TEST_F(CDialogTest, ConnectAfterClosingListsTheTopLevelAgain) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  // The bar is set to 40 first, so the check below shows that closing resets it to 0.
  Port(dlg).ProgressBar()->setValue(40);
  Port(dlg).CloseButton()->click();  // the hidden button's command
  EXPECT_EQ(Rows(), std::vector<std::string>{"Closed!|"});
  EXPECT_EQ(Port(dlg).ProgressBar()->value(), 0);

  Port(dlg).ConnectButton()->click();
  EXPECT_EQ(Port(dlg).RowKind(0), "Opening...");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"directory|U Disk", "directory|SD Card"}));
  EXPECT_EQ(PathBox(), "\\");
  EXPECT_FALSE(Port(dlg).ConnectButton()->isEnabled());
}

// A result the worker posted just before the connection was closed is still
// handled when it arrives.
TEST_F(CDialogTest, LateLostListingAfterClosingShowsNotOpen) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  Port(dlg).OnBnClickedClose();
  // The -1 result is handled after the close and turns the "Closed!" row into "Not Open!".
  PostResult(WM_DEV_LISTED, nullptr, -1);
  Drain();
  EXPECT_EQ(Rows(), std::vector<std::string>{"Not Open!|"});
  EXPECT_TRUE(Port(dlg).ConnectButton()->isEnabled());
  EXPECT_FALSE(Port(dlg).GoBackButton()->isEnabled());
  EXPECT_EQ(PathBox(), "\\U Disk\\");  // a lost connection leaves the path alone
}

TEST_F(CDialogTest, LateEmptyListingAfterClosingNeverLeavesABusyRowBehind) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  Open("U Disk");
  Port(dlg).OnBnClickedClose();
  // A result of 0 is an empty listing, shown as the row "no content".
  PostResult(WM_DEV_LISTED, nullptr, 0);
  Drain();
  EXPECT_EQ(Port(dlg).RowKind(0), "no content");
  // Going back now needs a worker that is gone: the dialog must end up
  // disconnected, with Connect usable, not waiting for ever.
  Port(dlg).GoBack();
  Drain();
  EXPECT_EQ(Rows(), std::vector<std::string>{"Not Open!|"});
  EXPECT_FALSE(Port(dlg).IsBusy());
  EXPECT_TRUE(Port(dlg).ConnectButton()->isEnabled());
}

TEST_F(CDialogTest, ResultNumbersWithoutHandlerAreDropped) {
  AddDisplay();
  CDotlinkDlg& dlg = StartBrowsing();
  const std::vector<std::string> before = Rows();
  // The list mixes the first result number, numbers with no meaning to the dialog and request ids;
  // when posted as results none has a handler, so the rows and the connected state stay as they
  // were.
  for (const UINT message :
       std::initializer_list<UINT>{kFirstResultMessage, 1237, WM_DEV_OPEN, 1240, 1241, WM_DEV_LIST,
                                   WM_DEV_COPY, WM_DEV_PASTE, WM_DEV_CLIPCOPY}) {
    PostResult(message, nullptr, -1);
  }
  Drain();
  EXPECT_EQ(Rows(), before);
  // Connect stays disabled, so the connection was not dropped by any of these messages.
  EXPECT_FALSE(Port(dlg).ConnectButton()->isEnabled());
}

// ---------------------------------------------------------------------------
// Closing.

struct CloseCase {
  const char* name;
  // The canned reply, IDYES or IDNO, that the message-box stub gives to the exit question.
  int answer;
  // Whether an automation proxy holds the dialog, which keeps the program alive after Yes.
  bool proxyHeld;
  bool closed;   // the close was accepted and the modal dialog ended
  bool visible;  // the window afterwards
};

void PrintTo(const CloseCase& close, std::ostream* os) { *os << close.name; }

class CCloseTest : public CDialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CCloseTest, AsksAndEndsOnlyWhenNoClientHoldsTheProgram) {
  const CloseCase& c = GetParam();
  CDotlinkDlg& dlg = Start();
  CDotlinkDlgAutoProxy proxy;
  if (c.proxyHeld) {
    // The link is set both ways: the dialog points to the proxy and the proxy's m_pDialog points
    // back to the dialog.
    Port(dlg).AutoProxy() = &proxy;
    proxy.m_pDialog = &dlg;
  }
  dlg.show();
  m_boxes.answer = c.answer;

  // close() returns whether the close event was accepted.
  EXPECT_EQ(dlg.close(), c.closed);

  ASSERT_EQ(m_boxes.asked.size(), 1u);
  EXPECT_EQ(m_boxes.asked[0].text, "Are you sure to exit?");
  EXPECT_EQ(m_boxes.asked[0].caption, "Please choice");
  EXPECT_EQ(m_boxes.asked[0].buttons, MB_YESNO);
  EXPECT_EQ(dlg.isVisible(), c.visible);
  // An ended dialog reports IDCANCEL as its result; a dialog kept or only hidden still reports 0.
  EXPECT_EQ(dlg.result(), c.closed ? IDCANCEL : 0);
}

// With a proxy, Yes hides the window but does not end the dialog, so both closed and visible are
// false.
INSTANTIATE_TEST_SUITE_P(
    Closing, CCloseTest,
    ::testing::Values(CloseCase{"NoKeepsTheWindow", IDNO, false, false, true},
                      CloseCase{"YesEndsTheDialog", IDYES, false, true, false},
                      CloseCase{"YesWithAProxyOnlyHides", IDYES, true, false, false},
                      CloseCase{"NoWithAProxyKeepsTheWindow", IDNO, true, false, true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(CDialogTest, EscapeAndEnterNeverCloseTheDialog) {
  CDotlinkDlg& dlg = Start();
  dlg.show();
  // Three focus targets times three keys gives nine presses, each of which must leave the dialog
  // open.
  for (QWidget* focus :
       {static_cast<QWidget*>(Port(dlg).List()), static_cast<QWidget*>(Port(dlg).ConnectButton()),
        static_cast<QWidget*>(Port(dlg).PathEdit())}) {
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
      SCOPED_TRACE(focus->objectName().toStdString() + " key " + std::to_string(key));
      QTest::keyClick(focus, key);
      Drain();
      EXPECT_TRUE(dlg.isVisible());
      EXPECT_EQ(dlg.result(), 0);
    }
  }
  // No exit question was asked, so none of the keys reached the close handling at all.
  EXPECT_TRUE(m_boxes.asked.empty());
}

// ---------------------------------------------------------------------------
// The window menu and the About box.

TEST_F(CDialogTest, WindowMenuOpensTheAboutBox) {
  CDotlinkDlg& dlg = Start();
  // The unique_ptr owns the menu that CreateWindowMenu returns and deletes it at the end of the
  // test.
  std::unique_ptr<QMenu> menu(Port(dlg).CreateWindowMenu(&dlg));
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0]->text(), "&About Dotlink...");

  // The box is modal: answer it from inside its own loop, as soon as it is
  // up.
  QString caption;
  QStringList texts;
  // trigger() blocks inside the box's own modal loop, so a timer firing every millisecond polls
  // from within that loop and skips ticks until the box is up and visible.
  QTimer closer;
  closer.setInterval(1);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
    if (about == nullptr || !about->isVisible()) return;
    // Stopped first, so later ticks cannot click a second time while the box closes.
    closer.stop();
    caption = about->windowTitle();
    for (const QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
    texts << about->m_pOk->text();
    // Clicking OK ends the modal loop and lets trigger() return.
    about->m_pOk->click();
  });
  closer.start();
  actions[0]->trigger();  // returns once the box is closed

  EXPECT_EQ(caption, "About Dotlink");
  EXPECT_TRUE(texts.contains("Dotlink Version 1.0"));
  EXPECT_TRUE(texts.contains("OK"));
}

// Right click and Shift+F10 bring up the window menu over the list.
TEST_F(CDialogTest, WindowMenuOpensFromTheMouseAndTheKeyboard) {
  CDotlinkDlg& dlg = Start();
  Activate(dlg);
  QTreeWidget* list = Port(dlg).List();
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"right click",
       [&] {
         // The click lands in the middle of the viewport, and the event carries both local and
         // global positions as a real mouse event does.
         const QPoint at = list->viewport()->rect().center();
         QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
         QApplication::sendEvent(list->viewport(), &click);
       }},
      {"Shift+F10", [&] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList items;
    // The same polling as for the About box, but through the active popup, since the menu runs its
    // own loop until closed.
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      closer.stop();
      for (const QAction* action : menu->actions()) items << action->text();
      // Closing the popup ends its loop, so c.open() returns.
      menu->close();
    });
    closer.start();
    c.open();  // returns once the menu is closed
    // Stopped again in case no menu came up, so the timer of this case cannot act during the next
    // one.
    closer.stop();
    EXPECT_EQ(items, QStringList{"&About Dotlink..."});
  }
}

}  // namespace
}  // namespace dialog_test
