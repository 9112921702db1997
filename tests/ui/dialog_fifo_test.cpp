// SPDX-License-Identifier: GPL-3.0-or-later
// Paste From PC of a FIFO chosen in the file dialog: the worker opens local
// files without blocking and takes regular files only, so the paste fails
// with its message, and the window still closes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/dialog_resources.h"

namespace dialog_test {
namespace {

TEST_F(CTransferTest, PasteFromPcOfAFifoFailsAndTheWindowStillCloses) {
  CDotlinkDlg& dlg = BrowseUDisk();
  m_files.openPath = m_folder.filePath(QStringLiteral("PIPE.TXT"));
  const std::string fifo = m_files.openPath.toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Port(dlg).OnBnClickedPasteFromPc();
  EXPECT_EQ(m_files.openAsked, 1);
  const bool told = UntilAsked(1);
  if (!told) {
    // A worker stuck in open() waits for a writer: give it one, so the
    // failure shows here rather than as a test that never ends.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  ASSERT_TRUE(told) << "the worker is held by the FIFO";
  EXPECT_EQ(m_boxes.asked[0].text, kPasteError);
  EXPECT_EQ(m_boxes.asked[0].caption, kCaptionError);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(DisplayFile("PIPE.TXT"), "<missing>");
  // Alt+F4 and Yes: the dialog ends, and with it the worker.
  m_boxes.answer = IDYES;
  EXPECT_TRUE(Port(dlg).OnClose());
  m_dlg.reset();
}

}  // namespace
}  // namespace dialog_test
