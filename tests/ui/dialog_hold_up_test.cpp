// SPDX-License-Identifier: GPL-3.0-or-later
// The window's transfers with the worker held up in the middle of a file
// (a busy machine, Ctrl+Z): held once, the file is sent or fetched again and
// the window says it went; held at every try, the window says why it did not
// and what the display may hold, and leaves the PC's side as it was.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <string>
#include <vector>

#include "link/command_codes.h"
#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/verbose_log.h"
#include "worker/device_thread.h"

namespace dialog_test {
namespace {

using dotlink::Ms;
using dotlink::sim::HoldUp;

constexpr std::size_t kSize = 30'000;
// A paste's request: code, length byte, "\HOLDUP.TXT", then the content.
constexpr std::uint64_t kPasteBytes = 3 + 1 + 11 + kSize;
// A copy's reply: the acknowledgement, then the content.
constexpr std::uint64_t kReplyBytes = 3 + kSize;

class CHoldUpTest : public CTransferTest {
 protected:
  CHoldUpTest() {
    for (std::size_t i = 0; i < kSize; ++i) m_content.push_back(static_cast<char>(i * 7 % 251));
    SetVerboseSink([this](const std::string& line) { m_log.push_back(line); });
  }
  ~CHoldUpTest() override { SetVerboseSink(nullptr); }
  bool Logged(const std::string& line) const {
    return std::find(m_log.begin(), m_log.end(), line) != m_log.end();
  }
  // Connected, in \U Disk\, which holds HOLDUP.TXT when `onDisplay`.
  CDotlinkDlg& Browse(bool onDisplay) {
    AddTransferDisplay();
    if (onDisplay) m_uDisk->AddFile("\\HOLDUP.TXT", m_content);
    CDotlinkDlg& dlg = StartBrowsing();
    Open("U Disk");
    return dlg;
  }
  void Hold(int pair, bool inReply, std::uint64_t atByte, dotlink::TimeNs length, int times) {
    HoldUp hold;
    hold.pair = pair;
    hold.inReply = inReply;
    hold.atByte = atByte;
    hold.length = length;
    hold.times = times;
    m_bridges.Bridge(0).SetHoldUp(hold);
  }
  void CopyFileToClipboard(const QString& file) {
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/uri-list"),
                  QUrl::fromLocalFile(m_folder.filePath(file)).toEncoded() + "\r\n");
    QGuiApplication::clipboard()->setMimeData(mime);
  }

  std::string m_content;
  std::vector<std::string> m_log;  // the window's --verbose lines
};

// Ctrl+V of a file whose last piece waits 45 ms: the line falls silent
// long enough for the display to take the part it has as the file.
TEST_F(CHoldUpTest, CtrlVHeldBeforeTheLastPiece) {
  const struct {
    int times;
    const char* text;
    const char* caption;
  } cases[] = {
      {1, "Paste file successfully!", "successful"},
      {kHeldUpTries,
       "The computer held Dotlink up too long; the display may hold an incomplete HOLDUP.TXT. "
       "Paste it again.",
       "error"},
  };
  WriteLocal(m_folder.filePath(QStringLiteral("HOLDUP.TXT")), m_content);
  CDotlinkDlg& dlg = Browse(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.times);
    m_boxes.asked.clear();
    m_boxes.answer = IDYES;  // the name is there after the first case
    Hold(CMD_WRITE_UDISK, false, kPasteBytes - 10, Ms(45), c.times);
    CopyFileToClipboard(QStringLiteral("HOLDUP.TXT"));
    Port(dlg).PasteFromClipboard();
    ASSERT_TRUE(PumpUntil(
        [&] { return !m_boxes.asked.empty() && m_boxes.asked.back().caption != "please choice"; }));
    EXPECT_EQ(m_boxes.asked.back().text, c.text);
    EXPECT_EQ(m_boxes.asked.back().caption, c.caption);
    const std::string stored = DisplayFile("HOLDUP.TXT");
    if (c.times == 1) {
      EXPECT_TRUE(stored == m_content) << "reported pasted, but the display holds another file";
    } else {
      EXPECT_LT(stored.size(), m_content.size()) << "the message tells of a cut file";
    }
    ASSERT_TRUE(Settle());
    const Rows_t rows = Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "file|HOLDUP.TXT"), rows.end())
        << "the listing came back";
  }
}

// Ctrl+C and Copy To PC of a file whose reply is left unread 100 ms: the
// system's queue drops a part of it.
TEST_F(CHoldUpTest, CtrlCAndCopyToPcHeldInTheMiddleOfTheReply) {
  CDotlinkDlg& dlg = Browse(true);
  const QString saved = m_folder.filePath(QStringLiteral("SAVED.TXT"));
  for (const int times : {1, kHeldUpTries}) {
    SCOPED_TRACE(times);
    const bool whole = times == 1;
    m_boxes.asked.clear();
    WriteLocal(saved, "the file as it was");
    Hold(CMD_UDISK_READ_RESULT, true, kReplyBytes / 2, Ms(100), times);
    m_files.savePath = saved;
    Select("HOLDUP.TXT");
    Port(dlg).CopyToPcButton()->click();
    ASSERT_TRUE(UntilAsked(1));
    EXPECT_EQ(m_boxes.asked[0].text,
              whole ? "Copy file successfully!"
                    : "The computer held Dotlink up too long; HOLDUP.TXT was not copied. Copy it "
                      "again.");
    EXPECT_TRUE(ReadLocal(saved) == (whole ? m_content : "the file as it was"));
    // --verbose tells a slow or failed copy's hold-ups.
    EXPECT_TRUE(Logged(whole ? "copy to PC: done, result 30003 (tries cut by a hold-up: 1)"
                             : "copy to PC: held up, no try went through whole (tries cut by a "
                               "hold-up: 3)"));
    ASSERT_TRUE(Settle());

    m_boxes.asked.clear();
    QGuiApplication::clipboard()->clear();
    Hold(CMD_UDISK_READ_RESULT, true, kReplyBytes / 2, Ms(100), times);
    Select("HOLDUP.TXT");
    Port(dlg).CopyToClipboard();
    ASSERT_TRUE(UntilAsked(1));
    EXPECT_EQ(m_boxes.asked[0].text,
              whole ? "Copy to clipboard successfully!"
                    : "The computer held Dotlink up too long; HOLDUP.TXT was not copied. Copy it "
                      "again.");
    const QString kept = QDir(ClipboardFolder()).filePath(QStringLiteral("HOLDUP.TXT"));
    if (whole) {
      EXPECT_TRUE(ReadLocal(kept) == m_content);
    } else {
      const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
      EXPECT_TRUE(mime == nullptr || !mime->hasUrls()) << "nothing put on the clipboard";
    }
    ASSERT_TRUE(Settle());
  }
}

}  // namespace
}  // namespace dialog_test
