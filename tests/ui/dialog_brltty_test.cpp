// SPDX-License-Identifier: GPL-3.0-or-later
// The window and BRLTTY sharing the display: what the user sees and hears
// while the window borrows the display BRLTTY holds, when BRLTTY will not
// lend it, and when it gives it back, or cannot take it back.
#include <QApplication>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/dialog_transfer_fixture.h"
#include "tests/worker/fake_brltty.h"
#include "ui/dialog/desktop_notifier.h"
#include "ui/dialog/dialog_resources.h"
#include "worker/braille_server.h"

namespace dialog_test {
namespace {

// Keeps the body of every notification.
class CNoteKeeper final : public INotifier {
 public:
  void Notify(const QString&, const QString& body) override {
    bodies.push_back(body.toStdString());
  }
  std::vector<std::string> bodies;
};

using Heard = std::vector<std::string>;

bool Says(const std::string& text, const char* words) {
  return text.find(words) != std::string::npos;
}

constexpr char kBorrowedNote[] =
    "The display is borrowed from BRLTTY: braille returns when Dotlink closes or disconnects.";
constexpr char kNotTakenBack[] = "BRLTTY could not take the display back";

// The display BRLTTY shows the screen on, reached over the USB transport
// (the one that can claim an interface BRLTTY left without a driver).
class CBrlttyWindowTest : public CTransferTest {
 protected:
  void Hold(fake_brltty::Options options = {}) {
    dotlink::sim::CEmulatedBridge& display = m_usb.AddBridge();
    display.UseMemoryStorage(dotlink::sim::StorageId::UDisk).AddFile("\\A.TXT", "a");
    m_brltty = std::make_unique<fake_brltty::CFakeBrltty>(&display, std::move(options));
    dotlink::SetBrailleServer(m_brltty.get());
  }
  CDotlinkDlg& StartWindow(bool mayBorrow = true) {
    m_dlg = std::make_unique<CDotlinkDlg>();
    Port(*m_dlg).Worker().SetMayBorrow(mayBorrow);
    m_boxes.list = Port(*m_dlg).List();
    Port(*m_dlg).OnInitDialog();
    Activate(*m_dlg);
    EXPECT_TRUE(Settle());
    Drain();
    return *m_dlg;
  }
  void TearDown() override {
    // The window goes before the BRLTTY and the bridges it was told of.
    m_dlg.reset();
    dotlink::SetBrailleServer(nullptr);
  }

  dotlink::sim::CEmulatedBridges m_usb{dotlink::ETransport::Usb};
  CScopedBackend m_usbBackend{m_usb};
  std::unique_ptr<fake_brltty::CFakeBrltty> m_brltty;
  CNoteKeeper m_notes;
  CScopedNotifier m_scopedNotes{m_notes};
};

// Connect while BRLTTY shows the screen on the display: the first row says
// it is being borrowed, then, once, that braille comes back when Dotlink
// closes, and the storages come as from any display; Close gives it back
// without a word.
TEST_F(CBrlttyWindowTest, BorrowsTheDisplayAndGivesItBackQuietly) {
  CDotlinkDlg& dlg = StartWindow();  // no display yet: the window is active
  ASSERT_EQ(Rows()[0], "Not Open!|");
  Hold();
  m_announcer.announced.clear();
  Port(dlg).ConnectButton()->click();
  ASSERT_TRUE(Settle());
  Drain();
  EXPECT_EQ(Rows(), (Rows_t{"directory|U Disk", "directory|SD Card"}));
  // The worker's two messages may come in one turn of the event loop, which
  // reads the last row only (a real BRLTTY takes longer than a turn).
  Heard heard = m_announcer.announced;
  std::erase(heard, std::string("Borrowing the display from BRLTTY..."));
  EXPECT_EQ(heard, (Heard{"Opening...", kBorrowedNote, "directory U Disk"}));
  EXPECT_LE(m_announcer.announced.size(), heard.size() + 1);
  EXPECT_TRUE(m_notes.bodies.empty());
  EXPECT_TRUE(m_brltty->Suspended());

  m_announcer.announced.clear();
  Port(dlg).OnBnClickedClose();
  Drain();
  EXPECT_EQ(Rows(), Rows_t{"Closed!|"});
  EXPECT_EQ(m_announcer.announced, Heard{"Closed!"});
  EXPECT_FALSE(m_brltty->Suspended());
  EXPECT_TRUE(m_brltty->Online());
  EXPECT_TRUE(m_notes.bodies.empty());
}

// What the row below "Not Open!" says when BRLTTY lends nothing, and that
// BRLTTY was left as it was.
TEST_F(CBrlttyWindowTest, SaysWhyBrlttyLentNothing) {
  const struct {
    const char* name;
    bool refuses;
    bool mayBorrow;
    const char* words;
  } kCases[] = {
      {"BrlApiRefusesThisUser", true, true, "would not lend it to this user"},
      {"NoBorrow", false, false, "usually BRLTTY"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fake_brltty::Options options;
    options.refuses = c.refuses;
    Hold(options);
    StartWindow(c.mayBorrow);
    const Rows_t rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Not Open!|");
    EXPECT_TRUE(Says(rows[1], c.words)) << rows[1];
    EXPECT_EQ(m_brltty->Suspends(), 0);
    EXPECT_TRUE(m_brltty->Online());
    EXPECT_TRUE(m_notes.bodies.empty());
    m_dlg.reset();
    m_announcer.announced.clear();
  }
}

// BRLTTY cannot open the display again at two resumes in a row: the row
// below "Closed!" says so, once, with what to do.
TEST_F(CBrlttyWindowTest, ADisplayBrlttyCouldNotTakeBackIsToldOnce) {
  fake_brltty::Options options;
  options.resumesThatFail = 2;
  Hold(options);
  CDotlinkDlg& dlg = StartWindow();
  ASSERT_EQ(Port(dlg).RowKind(0), "directory");
  m_announcer.announced.clear();
  Port(dlg).OnBnClickedClose();
  Drain();
  const Rows_t rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Closed!|");
  EXPECT_TRUE(Says(rows[1], kNotTakenBack)) << rows[1];
  EXPECT_EQ(m_announcer.announced.size(), 1u);
  // A late result after Close does not say it again.
  PostResult(WM_DEV_LISTED, nullptr, -1);
  Drain();
  EXPECT_EQ(Rows(), Rows_t{"Not Open!|"});
}

// Pulled out in the middle of a copy: the connection is lost, BRLTTY cannot
// have the display back, and both are said below "Closed!".
TEST_F(CBrlttyWindowTest, UnpluggedMidTransferSaysWhyAndThatBrailleIsOff) {
  Hold();
  CDotlinkDlg& dlg = StartWindow();
  ASSERT_EQ(Port(dlg).RowKind(0), "directory");
  Open("U Disk");
  m_usb.Bridge(0).SetFaults([] {
    dotlink::sim::BridgeFaults faults;
    faults.unplugAfterBytes = 0;
    return faults;
  }());
  Select("A.TXT");
  m_files.savePath = QDir::temp().filePath(QStringLiteral("dotlink-brltty-a.txt"));
  Port(dlg).OnBnClickedCopyToPc();
  ASSERT_TRUE(Settle());
  Drain();
  const std::string all = ::testing::PrintToString(Rows());
  EXPECT_TRUE(Says(all, "Closed!")) << all;
  EXPECT_TRUE(Says(all, kNotTakenBack)) << all;
}

}  // namespace
}  // namespace dialog_test
