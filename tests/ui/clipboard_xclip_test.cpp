// SPDX-License-Identifier: GPL-3.0-or-later
// Interop with another X11 program, xclip, standing in for a file manager:
// what Dotlink publishes xclip reads, and what xclip holds Dotlink reads.
// Runs on the xcb platform inside Xvfb (run_clipboard_xclip_test.sh).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/pump_events.h"
#include "ui/clipboard/clipboard_file.h"
#include "ui/clipboard/clipboard_files.h"
#include "ui/clipboard/file_uri.h"
#include "ui/clipboard/private_temp_dir.h"

namespace {

// xclip is a separate process: the time it takes is real time, not the
// program's clock.
constexpr int kPatienceMs = 10000;

// Keeps the event loop running while xclip works: Qt answers xclip's
// selection requests from it.
void PumpUntil(const std::function<bool()>& done) {
  test_support::PumpUntil(done, std::chrono::milliseconds(kPatienceMs));
}

// xclip -o of one target of the clipboard.
QByteArray XclipRead(const char* target) {
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-t", target, "-o"});
  if (!xclip.waitForStarted(kPatienceMs)) return "(xclip did not start)";
  PumpUntil([&xclip] { return xclip.state() == QProcess::NotRunning; });
  return xclip.readAllStandardOutput();
}

// xclip -i holding `bytes` as the X11 `target` on the clipboard until the
// test ends; `mime` is the name Qt gives that target.
class CXclipOwner {
 public:
  CXclipOwner(const char* target, const QByteArray& bytes, const char* mime) {
    // Own the clipboard first, so that what is read afterwards is xclip's and
    // not an earlier owner's.
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* sentinel = new QMimeData;
    sentinel->setData("application/x-dotlink-test", "mine");
    clipboard->setMimeData(sentinel);
    m_process.start("xclip", {"-quiet", "-selection", "clipboard", "-t", target, "-i"});
    m_process.waitForStarted(kPatienceMs);
    m_process.write(bytes);
    m_process.closeWriteChannel();
    PumpUntil([clipboard, mime] {
      const QMimeData* data = clipboard->mimeData();
      return !clipboard->ownsClipboard() && data != nullptr && data->hasFormat(mime);
    });
  }
  ~CXclipOwner() {
    m_process.kill();
    m_process.waitForFinished(kPatienceMs);
  }

 private:
  QProcess m_process;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ClipboardXclipTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dotlink-xclip-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  std::string m_root;
};

TEST_F(ClipboardXclipTest, AnotherProgramReadsTheCopiedFile) {
  std::string dir;
  ASSERT_TRUE(PrivateTempDir(&dir));
  const std::string bytes("\x01\x02 display file \xE9\r\n", 20);
  std::string path;
  ASSERT_TRUE(WriteClipboardFile(dir, "MY BOOK.TXT",
                                 reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                 &path));
  ASSERT_TRUE(PutFileOnClipboard(path, path.size(), true));

  const QByteArray uri_list = XclipRead(kUriListMime);
  ASSERT_TRUE(uri_list.endsWith("\r\n")) << uri_list.toStdString();
  const std::vector<std::string> named = ParseUriList(uri_list);
  ASSERT_EQ(named, std::vector<std::string>{path});
  EXPECT_EQ(ReadAll(named[0]), bytes);
  EXPECT_EQ(XclipRead(kGnomeCopiedFilesMime), QByteArray("copy\n") + FileUriFromPath(path).c_str());
  EXPECT_EQ(XclipRead(kKdeCutSelectionMime), "0");
  EXPECT_EQ(XclipRead(kDropEffectName), QByteArray("\1\0\0\0", 4));
  ASSERT_TRUE(std::filesystem::remove(path));
}

TEST_F(ClipboardXclipTest, FilesAnotherProgramCopiedAreReadInOrder) {
  const std::string second = m_root + "/second file.txt";
  const std::string first = m_root + "/caf\xC3\xA9.brl";
  struct Case {
    const char* target;
    QByteArray data;
  };
  const std::string a = FileUriFromPath(second);
  const std::string b = FileUriFromPath(first);
  const Case cases[] = {
      {kUriListMime, QByteArray(("# two files\r\n" + a + "\r\n" + b + "\r\n").c_str())},
      {kGnomeCopiedFilesMime, QByteArray(("copy\n" + a + "\n" + b).c_str())},
      {kMateCopiedFilesMime, QByteArray(("cut\n" + a + "\n" + b + "\n").c_str())},
  };
  for (const Case& c : cases) {
    CXclipOwner owner(c.target, c.data, c.target);
    EXPECT_EQ(ClipboardFiles(), (std::vector<std::string>{second, first})) << c.target;
  }
}

TEST_F(ClipboardXclipTest, TextAloneGivesNoFiles) {
  CXclipOwner owner("UTF8_STRING", "file:///etc/passwd", "text/plain");
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasText());
  EXPECT_TRUE(ClipboardFiles().empty());
}

}  // namespace
