// SPDX-License-Identifier: GPL-3.0-or-later
// Opening for reading, the name check, the checks before a write, making
// folders, and the words for a reason.
#include "base/local_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Runs `check` as the user nobody when the tests run as root (root may
// write anything), as the user itself otherwise; true when it held.
bool AsOrdinaryUser(const std::function<bool()>& check) {
  // A non-root run checks in this process.
  if (::geteuid() != 0) return check();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group is changed before the user, since after setuid the child can no longer change its
    // group. Exit code 2 marks a failed switch and counts as not held.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Only a normal exit with status 0 counts as held.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class LocalFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dotlink-local-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // The folder is opened to everyone so the nobody child can create and write in it.
    fs::permissions(m_dir, fs::perms::all);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Make(const std::string& name, const std::string& content = "x") {
    const std::string path = m_dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string m_dir;
};

TEST(IsSafeFileNameTest, AcceptsOnlyOneComponent) {
  using namespace std::string_view_literals;
  for (const std::string_view bad :
       {""sv, "/"sv, "a/b"sv, "/abs"sv, "dir/"sv, "."sv, ".."sv, "a\0b"sv, "\0"sv}) {
    EXPECT_FALSE(dotlink::IsSafeFileName(bad)) << "[" << bad << "] size " << bad.size();
  }
  for (const std::string_view good : {"BOOK.TXT"sv, "a"sv, "..."sv, ".hidden"sv, "a..b"sv,
                                      "LONGNAME.brl"sv, "my book"sv, "\xE9t\xE9"sv, "a\\b"sv}) {
    EXPECT_TRUE(dotlink::IsSafeFileName(good)) << good;
  }
}

TEST_F(LocalFileTest, OpensOnlyAFreeRegularFileAndNeverBlocks) {
  const std::string file = Make("A.TXT");
  const std::string fifo = m_dir + "/PIPE";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string held = Make("HELD.TXT");
  const dotlink::CFileDescriptor holder(::open(held.c_str(), O_RDONLY));
  // The lock is taken through a separate opening, so OpenForReading must find HELD.TXT in use.
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  struct Case {
    std::string path;
    int error;  // 0: opens
  };
  const Case cases[] = {
      {file, 0},
      {m_dir + "/MISSING", ENOENT},
      {m_dir, EISDIR},
      {fifo, dotlink::kErrorNotRegularFile},  // without a writer: would block
      {"/dev/null", dotlink::kErrorNotRegularFile},
      {held, dotlink::kErrorFileInUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int error = 0;
    const dotlink::CFileDescriptor opened = dotlink::OpenForReading(c.path, &error);
    EXPECT_EQ(opened.IsOpen(), c.error == 0);
    EXPECT_EQ(error, c.error);
  }
  // Open, it holds the lock: a second opening is refused until it closes.
  {
    // While `first` is open it holds the file. Once the block closes it, the file opens again.
    const dotlink::CFileDescriptor first = dotlink::OpenForReading(file);
    EXPECT_FALSE(dotlink::OpenForReading(file).IsOpen());
  }
  EXPECT_TRUE(dotlink::OpenForReading(file).IsOpen());
}

TEST_F(LocalFileTest, AFileMayBeWrittenOnlyWhereTheUserMayWrite) {
  const std::string file = Make("A.TXT");
  const std::string locked = Make("LOCKED.TXT");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(file, fs::perms::all);
  const std::string closed = m_dir + "/closed";
  fs::create_directory(closed);
  // Readable and searchable, but not writable, so a new file inside is refused with EACCES.
  fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  // A dangling link. The LINK case expects it to count as writable because it is replaced, never
  // followed.
  fs::create_symlink("/nowhere/at/all", m_dir + "/LINK");
  struct Case {
    std::string target;
    int error;  // 0: may be written
  };
  const Case cases[] = {
      {file, 0},
      {m_dir + "/NEW.TXT", 0},
      {m_dir + "/LINK", 0},  // replaced, never followed
      {locked, EACCES},
      {closed + "/NEW.TXT", EACCES},
      {m_dir, EISDIR},
      {m_dir + "/missing/NEW.TXT", ENOENT},
      {file + "/NEW.TXT", ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Each case runs as an ordinary user. It holds only if both the answer and the reason match.
    EXPECT_TRUE(AsOrdinaryUser([&] {
      int error = 0;
      return dotlink::CanWriteFile(c.target, &error) == (c.error == 0) && error == c.error;
    }));
  }
}

TEST_F(LocalFileTest, MakesFoldersButFollowsALinkOnlyWhereTheUserNamedIt) {
  const std::string outside = m_dir + "/outside";
  fs::create_directory(outside);
  fs::create_directory_symlink(outside, m_dir + "/link");
  Make("file");
  struct Case {
    std::string path;
    bool followLink;
    int error;  // 0: made, or there already
  };
  const Case cases[] = {
      {m_dir + "/new", false, 0},
      {m_dir + "/new", false, 0},  // there already
      {m_dir + "/a/b/c", true, 0},
      {m_dir + "/link", true, 0},
      {m_dir + "/link", false, dotlink::kErrorSymbolicLink},
      {m_dir + "/file", false, ENOTDIR},
      {m_dir + "/file", true, ENOTDIR},
      {m_dir + "/x/y", false, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.followLink ? " named" : ""));
    int error = 0;
    EXPECT_EQ(dotlink::MakeFolder(c.path, c.followLink, &error), c.error == 0);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_TRUE(fs::is_directory(m_dir + "/a/b/c"));
  // The outside folder stays empty: nothing was made through the link.
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST(ErrorTextTest, TheSystemsWordsAndOurOwn) {
  EXPECT_EQ(dotlink::ErrorText(ENOSPC), "No space left on device");
  EXPECT_EQ(dotlink::ErrorText(EACCES), "Permission denied");
  EXPECT_EQ(dotlink::ErrorText(EROFS), "Read-only file system");
  EXPECT_EQ(dotlink::ErrorText(dotlink::kErrorNotRegularFile), "Not a regular file");
  EXPECT_EQ(dotlink::ErrorText(dotlink::kErrorFileInUse), "In use by another program");
  EXPECT_EQ(dotlink::ErrorText(dotlink::kErrorSymbolicLink), "A symbolic link, not followed");
}

TEST(FolderOfTest, TheFolderAFileIsWrittenInto) {
  // A bare name's folder is ".", and a name directly under root gives "/".
  EXPECT_EQ(dotlink::FolderOf("A.TXT"), ".");
  EXPECT_EQ(dotlink::FolderOf("/A.TXT"), "/");
  EXPECT_EQ(dotlink::FolderOf("a/b/A.TXT"), "a/b");
}

}  // namespace
