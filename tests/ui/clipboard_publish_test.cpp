// SPDX-License-Identifier: GPL-3.0-or-later
// What PutFileOnClipboard publishes and ClipboardFiles reads back, on the
// application's own clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <string>
#include <vector>

#include "ui/clipboard/clipboard_files.h"

namespace {

// Reads one format of what the application's clipboard holds now. With no mime data at all it
// returns an empty array, so an empty clipboard and a missing format compare the same.
QByteArray Published(const char* format) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data ? data->data(format) : QByteArray();
}

// The values expected for a copy (copy true) or a move: the gnome operation line put before the
// URI, the KDE cut flag as text, and the four drop-effect bytes.
struct EffectCase {
  bool copy;
  const char* gnome;
  const char* kde;
  QByteArray effect;
};

class PutFileOnClipboardTest : public testing::TestWithParam<EffectCase> {};

TEST_P(PutFileOnClipboardTest, PublishesEveryFormatForTheOneFile) {
  const EffectCase& c = GetParam();
  const std::string path = "/run/user/1000/dotlink/MY BOOK.TXT";
  // The space in the path must come out as %20 in every URI form.
  ASSERT_TRUE(PutFileOnClipboard(path, path.size(), c.copy));
  const QByteArray uri = "file:///run/user/1000/dotlink/MY%20BOOK.TXT";
  // The uri-list ends its line with CRLF, but the gnome form has no newline after its one URI.
  EXPECT_EQ(Published(kUriListMime), uri + "\r\n");
  EXPECT_EQ(Published(kGnomeCopiedFilesMime), c.gnome + uri);
  EXPECT_EQ(Published(kKdeCutSelectionMime), c.kde);
  EXPECT_EQ(Published(kDropEffectName), c.effect);
  // The same four bytes appear under both drop-effect names, with a first byte of 1 for a copy and
  // 2 for a move.
  EXPECT_EQ(Published(kQtDropEffectMime), c.effect);
  EXPECT_EQ(ClipboardFiles(), std::vector<std::string>{path});
}

INSTANTIATE_TEST_SUITE_P(CopyAndMove, PutFileOnClipboardTest,
                         testing::Values(EffectCase{true, "copy\n", "0", QByteArray("\1\0\0\0", 4)},
                                         EffectCase{false, "cut\n", "1",
                                                    QByteArray("\2\0\0\0", 4)}));

TEST(PutFileOnClipboardTest, PublishesOnlyTheGivenLength) {
  const std::string path = "/tmp/A.TXT\0garbage";
  // Only the first 10 characters, exactly "/tmp/A.TXT", are published.
  ASSERT_TRUE(PutFileOnClipboard(path, 10, true));
  EXPECT_EQ(ClipboardFiles(), std::vector<std::string>{"/tmp/A.TXT"});
}

TEST(PutFileOnClipboardTest, RefusesWhatIsNotAnAbsolutePathAndKeepsTheClipboard) {
  QGuiApplication::clipboard()->setText("kept");
  const std::string relative = "A.TXT";
  EXPECT_FALSE(PutFileOnClipboard(relative, relative.size(), true));
  EXPECT_FALSE(PutFileOnClipboard("", 0, true));
  const std::string path = "/tmp/A.TXT";
  // A length one past the string's end is refused, and after every refusal the clipboard still
  // holds "kept".
  EXPECT_FALSE(PutFileOnClipboard(path, path.size() + 1, true)) << "length beyond the string";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST(ClipboardFilesTest, ReadsTheFormatsInTurn) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, QByteArray>> formats;
    std::vector<std::string> files;
  };
  // The uri-list is read first, and the gnome form is read only when the uri-list names no local
  // file. The mate form is read as well, while plain text gives no files even when it looks like a
  // file URI.
  const Case cases[] = {
      {"uri-list first",
       {{kUriListMime, "file:///u1\r\n"}, {kGnomeCopiedFilesMime, "copy\nfile:///g"}},
       {"/u1"}},
      {"gnome when the uri-list has no local file",
       {{kUriListMime, "https://example.org/x\r\n"}, {kGnomeCopiedFilesMime, "cut\nfile:///g"}},
       {"/g"}},
      {"mate", {{kMateCopiedFilesMime, "copy\nfile:///m1\nfile:///m2"}}, {"/m1", "/m2"}},
      {"text alone", {{"text/plain", "file:///looks/like/a/file"}}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    // QClipboard::setMimeData takes ownership of the object, so each pass needs a fresh one.
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : c.formats) data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(ClipboardFiles(), c.files) << c.what;
  }
}

}  // namespace
