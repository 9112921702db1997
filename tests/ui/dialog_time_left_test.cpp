// SPDX-License-Identifier: GPL-3.0-or-later
// A transfer expected to take more than 10 s tells its time left with its
// progress, counted down on the program's clock from the display's pace: to
// the second for a paste, as a lower bound for copies. Shorter transfers
// read as before.
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "link/estimate.h"
#include "tests/ui/dialog_transfer_fixture.h"
#include "tests/worker/gated_backend.h"
#include "ui/dialog/dialog_resources.h"

namespace dialog_test {
namespace {

using Names = std::vector<std::string>;

// Whole seconds, cut, as the row shows them.
long long Seconds(dotlink::TimeNs time) { return static_cast<long long>(time / dotlink::Ms(1000)); }

class CTimeLeftTest : public CTransferTest {
 protected:
  ~CTimeLeftTest() override { m_dlg.reset(); }  // before the gate goes

  // A local file of `size` bytes called `name`.
  std::string LocalFile(const char* name, std::size_t size) {
    const QString path = m_folder.filePath(QString::fromLatin1(name));
    WriteLocal(path, std::string(size, 'x'));
    return path.toStdString();
  }
  // One tick of the progress timer `timer`, 1.5 s later.
  void Tick(int timer) {
    m_clock.Advance(dotlink::Ms(kProgressPeriodMs));
    Port(*m_dlg).OnTimer(timer);
    Drain();
  }
  QString Row0() const { return Port(*m_dlg).List()->topLevelItem(0)->text(0); }

  device_test::CGatedBackend m_gated{m_bridges};
  CScopedBackend m_useGated{m_gated};
};

// One file: started as its command starts it (no request goes out here), then
// the progress timer's ticks. The paste of 400,000 bytes is expected to take
// about 19.6 s, 100,000 bytes about 6.6 s; a copy's floor, whatever its size,
// is its fixed part of about 2.3 s.
TEST_F(CTimeLeftTest, OneFileTellsItsTimeLeftWhenItTakesLong) {
  struct Case {
    const char* name;
    std::size_t pasteSize;  // 0: a copy to the clipboard
    bool told;
  };
  const Case cases[] = {
      {"paste of 400,000 bytes", 400'000, true},
      {"paste of 100,000 bytes", 100'000, false},
      {"copy to the clipboard", 0, false},
  };
  CDotlinkDlg& dlg = BrowseUDisk();
  Activate(dlg);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool paste = c.pasteSize != 0;
    const char* busy = paste ? kStatusPasting : kStatusClipCopying;
    const int timer = paste ? kPasteTimer : kClipCopyTimer;
    dotlink::TimeNs floor = 0;
    std::string file = "BOOK.TXT";
    if (paste) {
      file = LocalFile("BIG.TXT", c.pasteSize);
      floor = dotlink::PasteFileFloor("BIG.TXT", "\\U Disk\\", c.pasteSize);
    } else {
      floor = dotlink::CopyFileFloor("\\U Disk\\BOOK.TXT");
    }
    EXPECT_EQ(floor > dotlink::Ms(10000), c.told) << floor;
    Drain();
    m_announcer.announced.clear();
    const dotlink::TimeNs start = m_clock.Now();
    StartSingle(paste ? ETransferKind::Paste : ETransferKind::ClipCopy, file);
    Drain();
    for (int tick = 1; tick <= 16; ++tick) {
      Tick(timer);
      const dotlink::TimeNs spent = m_clock.Now() - start;
      std::string expected = busy;
      if (c.told) {
        // Known time: the percentage follows the clock, the time left counts
        // down to the last whole second.
        const auto percent = std::min<long long>(spent * 100 / floor / 5 * 5, 90);
        expected += std::to_string(percent) + "%";
        if (floor - spent >= dotlink::Ms(1000))
          expected += ", about " + std::to_string(Seconds(floor - spent)) + " s left";
      } else {
        expected += std::to_string(std::min(5 * (tick - 1), paste ? 90 : 95)) + "%";
      }
      ASSERT_EQ(Row0().toStdString(), expected) << "tick " << tick;
    }
    if (c.told) {
      // Heard at the calm pace, with the time left: first at 10.5 s, the
      // first tick 10 s after the start.
      const dotlink::TimeNs heard = dotlink::Ms(10500);
      ASSERT_GE(m_announcer.announced.size(), 2u);
      EXPECT_EQ(m_announcer.announced[0], busy);
      EXPECT_EQ(m_announcer.announced[1],
                std::string(busy) + std::to_string(heard * 100 / floor / 5 * 5) + "%, about " +
                    std::to_string(Seconds(floor - heard)) + " s left");
    }
  }
}

// A batch: the time of the files not yet done, told from the first file's
// row on when the whole is expected to take more than 10 s. Pastes know it;
// copies only have their floor, so "at least".
TEST_F(CTimeLeftTest, ABatchTellsTheTimeOfTheFilesLeft) {
  CDotlinkDlg& dlg = BrowseUDisk();
  Activate(dlg);
  const std::vector<std::string> files = {LocalFile("A.TXT", 150'000), LocalFile("B.TXT", 150'000),
                                          LocalFile("C.TXT", 150'000)};
  dotlink::TimeNs each = dotlink::PasteFileFloor("A.TXT", "\\U Disk\\", 150'000);
  // The worker stops at its first write: the clock moves only here.
  m_gated.ArmWrite();
  const dotlink::TimeNs start = m_clock.Now();
  Port(dlg).PasteFiles(files);
  ASSERT_TRUE(m_gated.WaitUntilBlocked());
  EXPECT_EQ(Row0().toStdString(),
            "Pasting 1 of 3: A.TXT 0%, about " + std::to_string(Seconds(3 * each)) + " s left");
  for (int tick = 0; tick < 4; ++tick) Tick(kPasteTimer);
  const dotlink::TimeNs spent = m_clock.Now() - start;
  const auto percent = spent * 100 / each / 5 * 5;
  EXPECT_EQ(Row0().toStdString(), "Pasting 1 of 3: A.TXT " + std::to_string(percent) + "%, about " +
                                      std::to_string(Seconds(3 * each - spent)) + " s left");
  m_gated.Release();
  ASSERT_TRUE(UntilAsked(1));
  ASSERT_TRUE(Settle());

  // Five files to copy: at least five fixed parts.
  for (const char* name : {"\\C1.TXT", "\\C2.TXT", "\\C3.TXT"}) m_uDisk->AddFile(name, "c");
  Port(dlg).RefreshList();
  ASSERT_TRUE(Settle());
  QTest::keyClick(Port(dlg).List(), Qt::Key_A, Qt::ControlModifier);
  Port(dlg).List()->topLevelItem(0)->setSelected(false);  // BOOKS
  std::vector<std::string> copied;
  for (const int row : Port(dlg).SelectedRows())
    copied.push_back(Port(dlg).CurrentDirectory() + Port(dlg).RowName(row));
  ASSERT_EQ(copied.size(), 8u);  // A.TXT, B.TXT, BOOK.TXT, C.TXT, C1-C3.TXT, EMPTY.TXT
  const std::string first = Port(dlg).RowName(Port(dlg).SelectedRows().front());
  dotlink::TimeNs all = 0;
  for (const std::string& file : copied) all += dotlink::CopyFileFloor(file);
  m_boxes.asked.clear();
  m_gated.ArmWrite();
  Port(dlg).CopyToClipboard();
  ASSERT_TRUE(m_gated.WaitUntilBlocked());
  EXPECT_EQ(Row0().toStdString(), "Copying 1 of 8: " + first + " 0%, at least " +
                                      std::to_string(Seconds(all)) + " s left");
  m_gated.Release();
  ASSERT_TRUE(UntilAsked(1));
  ASSERT_TRUE(Settle());
}

}  // namespace
}  // namespace dialog_test
