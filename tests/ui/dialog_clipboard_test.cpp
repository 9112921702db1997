// SPDX-License-Identifier: GPL-3.0-or-later
// Copies to and pastes from the clipboard, on Qt's own clipboard of the
// offscreen platform (the formats other programs read are the clipboard
// helpers' tests): the private folder's file, the display's name as a file
// name, and which copied file a paste takes.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/dialog_resources.h"

namespace dialog_test {
namespace {

class CClipboardTest : public CTransferTest {
 protected:
  // Puts `files` (in the test folder) on the clipboard as a uri-list.
  void CopyFiles(const std::vector<QString>& files) {
    QByteArray list;
    for (const QString& file : files) {
      list += QUrl::fromLocalFile(m_folder.filePath(file)).toEncoded() + "\r\n";
    }
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/uri-list"), list);
    QGuiApplication::clipboard()->setMimeData(mime);
  }
  void MakeFile(const QString& name, std::size_t size) {
    WriteLocal(m_folder.filePath(name), std::string(size, 'x'));
  }
  QStringList ClipboardUris() const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QStringList uris;
    if (mime == nullptr) return uris;
    for (const QUrl& url : mime->urls()) uris.append(url.toLocalFile());
    return uris;
  }
};

// A copy to the clipboard keeps the display file in the private folder
// under the display's name, publishes it and counts to 90%.
TEST_F(CClipboardTest, CopyLeavesTheFileAndPublishesIt) {
  CDotlinkDlg& dlg = BrowseUDisk();
  Select("BOOK.TXT");
  Port(dlg).CopyToClipboard();
  EXPECT_EQ(Port(dlg).RequestPath(), "\\U Disk\\BOOK.TXT");
  ASSERT_TRUE(Port(dlg).IsTimerRunning(kClipCopyTimer));
  for (int tick = 0; tick < 19; ++tick) Port(dlg).OnTimer(kClipCopyTimer);
  EXPECT_EQ(Port(dlg).RowKind(0), "Copying to Clipboard...90%");
  Port(dlg).OnTimer(kClipCopyTimer);
  EXPECT_FALSE(Port(dlg).IsTimerRunning(kClipCopyTimer));
  ASSERT_TRUE(UntilAsked(1));
  EXPECT_EQ(m_boxes.asked[0].text, "Copy to clipboard successfully!");
  EXPECT_EQ(m_boxes.asked[0].caption, "successful");
  EXPECT_EQ(m_boxes.asked[0].row0, "Copying to Clipboard...100%");
  const QString kept = QDir(ClipboardFolder()).filePath(QStringLiteral("BOOK.TXT"));
  EXPECT_EQ(ReadLocal(kept), "a book");
  EXPECT_EQ(ClipboardUris(), QStringList{kept});
  ASSERT_TRUE(Settle());
  // The file stays for whoever pastes it.
  EXPECT_TRUE(QFileInfo::exists(kept));
}

// The copy does nothing while disconnected. (A directory row is copied with
// all it holds: CBatchTest.)
TEST_F(CClipboardTest, CopyNeedsAConnectionAndAFileRow) {
  CDotlinkDlg& dlg = BrowseUDisk();
  Select("BOOK.TXT");
  Port(dlg).OnBnClickedClose();
  Port(dlg).CopyToClipboard();
  EXPECT_FALSE(Port(dlg).IsBusy());
  EXPECT_FALSE(Port(dlg).IsTimerRunning(kClipCopyTimer));
}

// The name comes from the display: only one plain file name is written,
// into the private folder and nowhere else.
TEST_F(CClipboardTest, CopyTakesOnlyASafeNameFromTheDisplay) {
  struct Case {
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {"GOOD.TXT", true}, {"..", false},      {".", false},
      {"", false},        {"A/B.TXT", false}, {"../../ESCAPE.TXT", false},
  };
  BrowseUDisk();
  const std::uint8_t reply[] = {0xFF, 0xFF, 0x00, 'o', 'k'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_boxes.asked.clear();
    StartSingle(ETransferKind::ClipCopy, c.name);
    PostResult(WM_DEV_COPIED, reply, sizeof reply);
    ASSERT_TRUE(UntilAsked(1));
    EXPECT_EQ(m_boxes.asked[0].text,
              c.accepted ? "Copy to clipboard successfully!" : "Copy to Clipboard error!");
    ASSERT_TRUE(Settle());
  }
  // Nothing was written outside the private folder, which holds only the
  // accepted file.
  EXPECT_EQ(FolderEntries(m_runtime.path()), (Rows_t{"dotlink"}));
  EXPECT_EQ(FolderEntries(ClipboardFolder()), (Rows_t{"GOOD.TXT"}));
}

// A paste takes the first copied file that opens and is below 1 MiB, and
// refuses a name that does not fit 8.3.
TEST_F(CClipboardTest, PasteTakesTheFirstUsableFile) {
  struct Case {
    const char* name;
    std::vector<QString> files;  // on the clipboard, in order
    const char* message;
    const char* pasted;  // the display's file afterwards, or null
  };
  const Case cases[] = {
      {"2 MiB first, 10 KiB second: a batch",
       {"BIG.TXT", "SMALL.TXT"},
       "1 file pasted, 1 failed: BIG.TXT (too large).",
       "SMALL.TXT"},
      {"exactly 1 MiB", {"MIB.TXT"}, "Can't find file or file too large.", nullptr},
      {"a file that is gone", {"GONE.TXT"}, "Can't find file or file too large.", nullptr},
      {"a name of 12 characters", {"ABCDEFGH.TXT"}, "Paste file successfully!", "ABCDEFGH.TXT"},
      {"a name of 13 characters", {"ABCDEFGHI.TXT"}, "Can't paste this file.", nullptr},
      {"9 characters before the dot", {"NINECHARS.T"}, "Can't paste this file.", nullptr},
      {"a 4-character extension", {"NOTES.TEXT"}, "Can't paste this file.", nullptr},
  };
  MakeFile(QStringLiteral("BIG.TXT"), 2 * 1024 * 1024);
  MakeFile(QStringLiteral("SMALL.TXT"), 10 * 1024);
  MakeFile(QStringLiteral("MIB.TXT"), 0x100000);
  MakeFile(QStringLiteral("ABCDEFGH.TXT"), 12);
  MakeFile(QStringLiteral("ABCDEFGHI.TXT"), 13);
  MakeFile(QStringLiteral("NINECHARS.T"), 11);
  MakeFile(QStringLiteral("NOTES.TEXT"), 10);
  CDotlinkDlg& dlg = BrowseUDisk();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_boxes.asked.clear();
    CopyFiles(c.files);
    Port(dlg).PasteFromClipboard();
    ASSERT_TRUE(UntilAsked(1));
    EXPECT_EQ(m_boxes.asked[0].text, c.message);
    if (c.pasted != nullptr) {
      std::ifstream in(m_folder.filePath(c.pasted).toStdString(), std::ios::binary);
      const std::string local((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      EXPECT_TRUE(DisplayFile(c.pasted) == local);  // not printed: up to 1 MiB
    }
    ASSERT_TRUE(Settle());
  }
  // Nothing was stored under a cut name.
  for (const char* cut : {"NINECHAR.T", "NOTES.TEX"}) {
    EXPECT_EQ(DisplayFile(cut), "<missing>") << cut;
  }
  // The sources were only read.
  for (const char* file : {"BIG.TXT", "SMALL.TXT", "ABCDEFGH.TXT"}) {
    EXPECT_TRUE(QFileInfo::exists(m_folder.filePath(file))) << file;
  }
}

// A paste does nothing with text alone on the clipboard, at the top level,
// while a request is out, or disconnected.
TEST_F(CClipboardTest, PasteNeedsFilesAndAShownDirectory) {
  enum class State { TextOnly, TopLevel, Busy, Disconnected };
  const State states[] = {State::TextOnly, State::TopLevel, State::Busy, State::Disconnected};
  MakeFile(QStringLiteral("A.TXT"), 1);
  AddTransferDisplay();
  for (const State state : states) {
    SCOPED_TRACE(static_cast<int>(state));
    m_boxes.asked.clear();
    CDotlinkDlg& dlg = StartBrowsing();
    if (state != State::TopLevel) Open("U Disk");
    if (state == State::TextOnly) {
      QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    } else {
      CopyFiles({QStringLiteral("A.TXT")});
    }
    if (state == State::Busy) Port(dlg).RefreshList();
    if (state == State::Disconnected) Port(dlg).OnBnClickedClose();
    const Rows_t before = Rows();
    Port(dlg).PasteFromClipboard();
    EXPECT_EQ(Rows(), before);
    EXPECT_FALSE(Port(dlg).IsTimerRunning(kPasteTimer));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_boxes.asked.empty());
    EXPECT_EQ(DisplayFile("A.TXT"), "<missing>");
  }
}

}  // namespace
}  // namespace dialog_test
