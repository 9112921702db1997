// SPDX-License-Identifier: GPL-3.0-or-later
// The file lists other programs put on the clipboard, parsed without any
// clipboard: uri-lists and the gnome/mate copied-files form.
#include <gtest/gtest.h>

#include <QUrl>
#include <string>
#include <vector>

#include "ui/clipboard/file_uri.h"

namespace {

using Files = std::vector<std::string>;

// Builds the array from the view's pointer and size rather than as a C string, so that embedded
// and trailing NULs reach the parser; the "trailing NULs end the text" case depends on this, since
// its sv literal keeps both zero bytes in the view.
QByteArray Data(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// One table row shared by both parse suites: a label printed on failure, the clipboard bytes, and
// the local paths expected in the order the input gives them.
struct ParseCase {
  const char* what;
  std::string_view data;  // may hold NULs
  Files files;
};

class UriListTest : public testing::TestWithParam<ParseCase> {};

TEST_P(UriListTest, GivesTheLocalFilesInOrder) {
  // The whole vector must match, so order counts, and input holding no local file must give an
  // empty vector.
  EXPECT_EQ(ParseUriList(Data(GetParam().data)), GetParam().files) << GetParam().what;
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, UriListTest,
    testing::Values(
        ParseCase{"CRLF lines",
                  "file:///tmp/a.txt\r\nfile:///tmp/b.brl\r\n",
                  {"/tmp/a.txt", "/tmp/b.brl"}},
        ParseCase{"LF lines, last without end",
                  "file:///tmp/a.txt\nfile:///tmp/b.brl",
                  {"/tmp/a.txt", "/tmp/b.brl"}},
        ParseCase{"comments and blank lines skipped",
                  "# copied by a file manager\r\n\r\nfile:///home/u/x\r\n#file:///not/this\r\n",
                  {"/home/u/x"}},
        ParseCase{"non-file URIs skipped, order kept",
                  "https://example.org/a\r\nfile:///one\r\nsftp://host/two\r\nfile:///three\r\n",
                  {"/one", "/three"}},
        ParseCase{"another host is not local", "file://server/share/a\r\nfile:///b\r\n", {"/b"}},
        ParseCase{"localhost is local",
                  "file://localhost/srv/a\r\nFILE://LOCALHOST/b\r\n",
                  {"/srv/a", "/b"}},
        ParseCase{"short form without authority", "file:/x/y\r\n", {"/x/y"}},
        ParseCase{"escaped and literal spaces",
                  "file:///tmp/my%20book.txt\r\nfile:///tmp/a b\r\n",
                  {"/tmp/my book.txt", "/tmp/a b"}},
        ParseCase{"escapes decode to the file system's bytes, UTF-8 or not",
                  "file:///tmp/caf%C3%A9\r\nfile:///tmp/%e9t%E9\r\n",
                  {"/tmp/caf\xC3\xA9", "/tmp/\xE9t\xE9"}},
        ParseCase{"escaped '#' and '?' belong to the name; bare ones do not",
                  "file:///a%23b%3F\r\nfile:///c#frag\r\nfile:///d?q\r\n",
                  {"/a#b?", "/c", "/d"}},
        ParseCase{"broken escapes and NUL skipped",
                  "file:///a%2\r\nfile:///b%zz\r\nfile:///c%00d\r\nfile:///ok\r\n",
                  {"/ok"}},
        ParseCase{"trailing NULs end the text", "file:///a\r\n\0\0"sv, {"/a"}},
        ParseCase{"relative or empty paths skipped", "file:\r\nfile://\r\nfile:a\r\n", {}},
        ParseCase{"text is not a file list", "hello world\nthe quick brown fox", {}},
        ParseCase{"empty", "", {}}));

class CopiedFilesTest : public testing::TestWithParam<ParseCase> {};

TEST_P(CopiedFilesTest, SkipsTheOperationLine) {
  // Whatever word the first line holds, it never becomes a file, and a list without that line
  // still yields all of its URIs.
  EXPECT_EQ(ParseCopiedFiles(Data(GetParam().data)), GetParam().files) << GetParam().what;
}

// In the last case, "copy" on the second line is not taken as an operation; it is skipped like any
// line that is not a file URI, so only "/r" is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopiedFilesTest,
    testing::Values(
        ParseCase{"copy, one file, no trailing newline", "copy\nfile:///tmp/a.txt", {"/tmp/a.txt"}},
        ParseCase{"cut reads the same: the operation is never consulted",
                  "cut\nfile:///tmp/a.txt\nfile:///tmp/b",
                  {"/tmp/a.txt", "/tmp/b"}},
        ParseCase{"trailing newline and CRLF tolerated",
                  "copy\r\nfile:///x\r\nfile:///y\n",
                  {"/x", "/y"}},
        ParseCase{"non-file lines skipped", "copy\nsmb://nas/f\nfile:///z", {"/z"}},
        ParseCase{"escapes decoded", "copy\nfile:///tmp/two%20words", {"/tmp/two words"}},
        ParseCase{"no operation line: the URIs still count", "file:///p\nfile:///q", {"/p", "/q"}},
        ParseCase{"operation alone", "copy", {}},
        ParseCase{"'copy' after the first line is not an operation but no file either",
                  "cut\ncopy\nfile:///r",
                  {"/r"}}));

// A path and the exact URI FileUriFromPath must give for it; the test checks the conversion in
// both directions.
struct PathCase {
  const char* path;
  const char* uri;
};

class FileUriTest : public testing::TestWithParam<PathCase> {};

TEST_P(FileUriTest, EncodesEveryByteAndDecodesBack) {
  const std::string uri = FileUriFromPath(GetParam().path);
  EXPECT_EQ(uri, GetParam().uri);
  // LocalPathFromUri must undo the encoding byte for byte.
  EXPECT_EQ(LocalPathFromUri(uri), GetParam().path);
  // Other programs decode it the same way: Qt stands in for them here.
  const QByteArray path = QUrl::fromEncoded(QByteArray(uri.c_str())).toLocalFile().toUtf8();
  // QUrl::toLocalFile gives a QString, so Qt's result is compared only for paths whose bytes
  // survive a UTF-8 round trip. "/t/\xE9t\xE9" is not valid UTF-8, so for that path the check is
  // skipped.
  if (QString::fromUtf8(GetParam().path).toUtf8() == GetParam().path) {
    EXPECT_EQ(path.toStdString(), GetParam().path);
  }
}

// The third case shows what gets escaped: '%' becomes %25 so it is not read as an escape, '#' and
// '?' so they are not read as fragment or query, and & ; = + as well. Letters, digits, '/', '.'
// and '-' stay as they are, and hex digits are upper case, as in %E9.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileUriTest,
    testing::Values(PathCase{"/tmp/BOOK.TXT", "file:///tmp/BOOK.TXT"},
                    PathCase{"/run/user/1000/dotlink/a b.brl",
                             "file:///run/user/1000/dotlink/a%20b.brl"},
                    PathCase{"/t/100%#?&;=+", "file:///t/100%25%23%3F%26%3B%3D%2B"},
                    PathCase{"/t/caf\xC3\xA9", "file:///t/caf%C3%A9"},
                    PathCase{"/t/\xE9t\xE9", "file:///t/%E9t%E9"},  // Latin-1 bytes kept
                    PathCase{"/t/a\nb\r", "file:///t/a%0Ab%0D"}));  // cannot break a list

// An empty, relative or NUL-holding path names no local file, so the encoder returns an empty
// string instead of a URI.
TEST(FileUriTest, RefusesPathsThatNameNoLocalFile) {
  EXPECT_EQ(FileUriFromPath(""), "");
  EXPECT_EQ(FileUriFromPath("relative/a"), "");
  // The sv literal keeps the NUL inside the view; as a plain char pointer the path would stop at
  // it and test "/a" instead.
  EXPECT_EQ(FileUriFromPath("/a\0b"sv), "");
}

}  // namespace
